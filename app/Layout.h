// The surface of the two windows as data: every control with its name,
// kind, caption, place and size in twips (1440 to the inch, 15 to a pixel),
// font and tooltip. The windows build their controls from these tables.
#pragma once

#include <QRect>
#include <QString>

#include <span>

class QFont;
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

struct ControlEntry {
  const char* name;
  ControlKind kind;
  const char* caption;  // UTF-8; empty for none
  int left, top, width, height;  // twips
  FontRole font = FontRole::Default;
  const char* tooltip = "";

  QRect pixelRect() const {
    return QRect(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
  }
};

struct WindowSpec {
  const char* caption;
  int width, height;  // client area, twips
  std::span<const ControlEntry> controls;
  std::span<const char* const> tabOrder;  // focusable controls, focus starts at the first
};

const WindowSpec& MainViewLayout();
const WindowSpec& AboutFormLayout();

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
void BuildWindow(QWidget* parent, const WindowSpec& window);

}  // namespace velk::app
