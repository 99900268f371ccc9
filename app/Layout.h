// The surface of the two windows as data: every control with its name,
// kind, caption, place and size in twips (1440 to the inch, 15 to a pixel),
// font and tooltip. The windows build their controls from these tables.
#pragma once

#include <QRect>
#include <QString>

#include <span>
#include <variant>

class QFont;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QWidget;

namespace velk::app {

constexpr int kTwipsPerPixel = 15;

constexpr int Pixels(int twips) { return twips / kTwipsPerPixel; }

enum class ControlKind {
  Label,
  ListBox,
  Button,
  TextBox,        // editable, never read back
  LockedTextBox,  // read only, can be focused and its text selected
  Picture,        // the title logo, stretched to fill
};

enum class FontRole {
  Default,       // the window's font
  Heading,       // 12 pt bold
  Arrow,         // 48 pt bold, arrowhead glyphs
  AboutRegular,  // 13.5 pt regular
  AboutBold,     // 13.5 pt bold
};

// The window's controls as typed members: a layout table binds each of its
// rows to one member, and BuildWindow fills the member with the control it
// creates, so a control is reached by name at compile time.
struct MainControls {
  QLabel *CarsInstLabel, *CarsInstNo, *CarsAvailableLabel, *CarsAvailNo;
  QListView *CarsInstalled, *CarsAvailable;
  QPushButton *AddCarButton, *DupAdd, *RemoveCarButton, *DupRemove;
  QPushButton *InstToTopBut, *InstUpBut, *InstDelBut, *InstDownBut, *InstEndbut;
  QPushButton *AvailTopBut, *AvailUpbut, *AvailDelBut, *AvailDownBut, *AvailEndBut;
  QLabel *CarNameLabel, *DriverNameLabel, *ShortDriverNameLabel, *FileNameLabel;
  QLabel *StrengthLabel, *CostToBuyLabel, *NetAvailabilityLabel;
  QLineEdit *CarNameBox, *DriverNameBox, *SDriverBox, *FileNameBox;
  QLineEdit *StrengthBox, *CostToBuyBox, *NetAvailabilityBox;
  QPushButton *ExportButton, *ResetButton, *AboutButton;
  QLabel* Image1;
  QPushButton *ImportButton, *ImportC2CFileBut, *QuitButton;
  QLabel* StatusBar;
};

struct AboutControls {
  QLabel* Image1;
  QPushButton* DoneButton;
  QLabel *VelkLabel, *VersionLabel, *ContactLabel;
};

// The member a row fills; the member's type is the control's class.
template <class Controls>
using ControlMember = std::variant<QLabel* Controls::*, QListView* Controls::*,
                                   QPushButton* Controls::*, QLineEdit* Controls::*>;

template <class Controls>
struct ControlEntry {
  const char* name;
  ControlKind kind;
  ControlMember<Controls> member;
  const char* caption;  // UTF-8; empty for none
  int left, top, width, height;  // twips
  FontRole font = FontRole::Default;
  const char* tooltip = "";

  QRect pixelRect() const {
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
  }
};

template <class Controls>
struct WindowSpec {
  const char* caption;
  int width, height;  // client area, twips
  std::span<const ControlEntry<Controls>> controls;
  std::span<const char* const> tabOrder;  // focusable controls, focus starts at the first
};

const WindowSpec<MainControls>& MainViewLayout();
const WindowSpec<AboutControls>& AboutFormLayout();

// The desktop's sans-serif at the size and weight of the role; Arrow picks a
// font that holds the two triangles. Default is the window's own font: the
// desktop's sans-serif at 8 pt, the classic size the layout was drawn for.
QFont FontFor(FontRole role, const QFont& base);
QFont WindowFont();

// The font condensed, in steps, until text fits width pixels (size and
// weight stay). The desktop's sans-serif runs wider than the fonts the
// layout was drawn for.
QFont FittedFont(const QFont& font, const QString& text, int width);

// Creates every control of the window on parent, named, placed, captioned,
// with its font (fitted to the caption) and tooltip, and sets the window's
// font, fixed client size, caption and tab order. Pictures show the title
// logo.
// Fills every member of controls.
MainControls BuildWindow(QWidget* parent, const WindowSpec<MainControls>& window);
AboutControls BuildWindow(QWidget* parent, const WindowSpec<AboutControls>& window);

}  // namespace velk::app
