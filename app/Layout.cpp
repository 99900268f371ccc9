/*
 * Holds both windows as constant tables and turns a table into live widgets. Build walks the rows:
 * the type of the member a row is bound to picks the Make overload, the new widget is stored in
 * that member, and then place, font, tooltip and accessible name are set. Tab order is linked
 * last, by name, once the widgets exist. Fonts come from FontFor and are condensed by FittedFont
 * where a caption is too wide. The compile-time checks keep each row's kind in agreement with its
 * member.
 */
#include "app/Layout.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <cstring>
#include <utility>

namespace velk::app {
namespace {

using K = ControlKind;
using F = FontRole;

// The arrowheads: left- and right-pointing triangles.
#define VELK_LEFT_ARROW "\u25C0"
// HasArrows tests these same two code points as numbers; change them together.
#define VELK_RIGHT_ARROW "\u25B6"

// Columns are name, kind, member, caption, left, top, width, height, then optionally font and
// tooltip. Measures are twips: the arrow button's 975 gives 975 / 15 = 65 pixels. The names are
// also the keys of the accessible names and the tab order, so a rename has to be made there too.
constexpr ControlEntry<MainControls> kMainControls[] = {
    // Lists, counts and arrow buttons.
    {"CarsInstLabel", K::Label, &MainControls::CarsInstLabel, "Cars Installed", 600, 0, 1815, 375, F::Heading},
    {"CarsInstNo", K::Label, &MainControls::CarsInstNo, "0", 2400, 0, 615, 375, F::Heading},
    {"CarsAvailableLabel", K::Label, &MainControls::CarsAvailableLabel, "Cars Available", 5160, 0, 1815, 375, F::Heading},
    {"CarsAvailNo", K::Label, &MainControls::CarsAvailNo, "0", 6960, 0, 615, 375, F::Heading},
    {"CarsInstalled", K::ListBox, &MainControls::CarsInstalled, "", 120, 360, 3255, 3180},
    {"CarsAvailable", K::ListBox, &MainControls::CarsAvailable, "", 4800, 360, 3135, 3180},
    {"AddCarButton", K::Button, &MainControls::AddCarButton, VELK_LEFT_ARROW, 3600, 720, 975, 975, F::Arrow,
     "Add Car to Carma"},
    {"DupAdd", K::Button, &MainControls::DupAdd, "Duplicate", 3600, 1680, 975, 195},
    {"RemoveCarButton", K::Button, &MainControls::RemoveCarButton, VELK_RIGHT_ARROW, 3600, 2400, 975, 975, F::Arrow,
     "Remove Car from Carma"},
    {"DupRemove", K::Button, &MainControls::DupRemove, "Duplicate", 3600, 3360, 975, 195},

    // The row of buttons under each list.
    {"InstToTopBut", K::Button, &MainControls::InstToTopBut, "Top", 120, 3600, 615, 375},
    {"InstUpBut", K::Button, &MainControls::InstUpBut, "Up", 720, 3600, 615, 375},
    {"InstDelBut", K::Button, &MainControls::InstDelBut, "Delete", 1320, 3600, 855, 375},
    {"InstDownBut", K::Button, &MainControls::InstDownBut, "Down", 2160, 3600, 615, 375},
    {"InstEndbut", K::Button, &MainControls::InstEndbut, "End", 2760, 3600, 615, 375},
    {"AvailTopBut", K::Button, &MainControls::AvailTopBut, "Top", 4800, 3600, 615, 375},
    {"AvailUpbut", K::Button, &MainControls::AvailUpbut, "Up", 5400, 3600, 615, 375},
    {"AvailDelBut", K::Button, &MainControls::AvailDelBut, "Delete", 6000, 3600, 735, 375},
    {"AvailDownBut", K::Button, &MainControls::AvailDownBut, "Down", 6720, 3600, 615, 375},
    {"AvailEndBut", K::Button, &MainControls::AvailEndBut, "End", 7320, 3600, 615, 375},

    // The details of the car selected last.
    {"CarNameLabel", K::Label, &MainControls::CarNameLabel, "Car Name:", 120, 4080, 855, 255},
    {"CarNameBox", K::LockedTextBox, &MainControls::CarNameBox, "", 1560, 4080, 1815, 285},
    {"DriverNameLabel", K::Label, &MainControls::DriverNameLabel, "Driver Name:", 120, 4440, 975, 255},
    {"DriverNameBox", K::TextBox, &MainControls::DriverNameBox, "", 1560, 4440, 1815, 285},
    {"ShortDriverNameLabel", K::Label, &MainControls::ShortDriverNameLabel, "Short Driver Name:", 120, 4800, 1455, 255},
    {"SDriverBox", K::TextBox, &MainControls::SDriverBox, "", 1560, 4800, 1815, 285},
    {"FileNameLabel", K::Label, &MainControls::FileNameLabel, "Filename:", 120, 5160, 855, 255},
    {"FileNameBox", K::LockedTextBox, &MainControls::FileNameBox, "", 1560, 5160, 1815, 285},
    {"StrengthLabel", K::Label, &MainControls::StrengthLabel, "Strength:", 4800, 4080, 735, 255, F::Default,
     "Determines which races this car appears in"},
    {"StrengthBox", K::TextBox, &MainControls::StrengthBox, "", 6000, 4080, 1935, 285, F::Default,
     "Determines which races this car appears in"},
    {"CostToBuyLabel", K::Label, &MainControls::CostToBuyLabel, "Cost To Buy:", 4800, 4440, 975, 255},
    {"CostToBuyBox", K::TextBox, &MainControls::CostToBuyBox, "", 6000, 4440, 1935, 285},
    {"NetAvailabilityLabel", K::Label, &MainControls::NetAvailabilityLabel, "Net Availability:", 4800, 4800, 1095, 255},
    {"NetAvailabilityBox", K::TextBox, &MainControls::NetAvailabilityBox, "", 6000, 4800, 1935, 285},

    // Commands and the status line.
    {"ExportButton", K::Button, &MainControls::ExportButton, "Export Cars to Carmageddon ", 120, 5520, 2655, 375,
     F::Default, "Output new Opponents file"},
    {"ResetButton", K::Button, &MainControls::ResetButton, "Restore Previous Data", 120, 6000, 2655, 375, F::Default,
     "Undo all changes"},
    {"AboutButton", K::Button, &MainControls::AboutButton, "About VELK", 120, 6480, 2655, 375},
    {"Image1", K::Picture, &MainControls::Image1, "", 2880, 5520, 2325, 1320},
    {"ImportButton", K::Button, &MainControls::ImportButton, "Create C2C file from TWT or TXT", 5400, 5520, 2535, 375,
     F::Default, "Import Twat/Text file"},
    {"ImportC2CFileBut", K::Button, &MainControls::ImportC2CFileBut, "Import C2C file", 5400, 6000, 2535, 375, F::Default,
     "Import Carma2 Car File"},
    {"QuitButton", K::Button, &MainControls::QuitButton, "Exit", 5400, 6480, 2535, 375, F::Default, "Go play Carma!"},
    {"StatusBar", K::Label, &MainControls::StatusBar, "", 120, 6960, 7815, 255},
};

// The names assistive technology reads for the controls whose caption does
// not say what they are; every other control is named by its caption.
constexpr std::pair<const char*, const char*> kAccessibleNames[] = {
    {"CarsInstNo", "Number of cars installed"},
    {"CarsAvailNo", "Number of cars available"},
    {"CarsInstalled", "Cars Installed"},
    {"CarsAvailable", "Cars Available"},
    {"AddCarButton", "Move to Cars Installed"},
    {"RemoveCarButton", "Move to Cars Available"},
    {"DupAdd", "Duplicate into Cars Installed"},
    {"DupRemove", "Duplicate into Cars Available"},
    {"InstToTopBut", "Installed car to the top"},
    {"InstUpBut", "Installed car up"},
    {"InstDelBut", "Delete installed car"},
    {"InstDownBut", "Installed car down"},
    {"InstEndbut", "Installed car to the end"},
    {"AvailTopBut", "Available car to the top"},
    {"AvailUpbut", "Available car up"},
    {"AvailDelBut", "Delete available car"},
    {"AvailDownBut", "Available car down"},
    {"AvailEndBut", "Available car to the end"},
    {"CarNameBox", "Car Name"},
    {"DriverNameBox", "Driver Name"},
    {"SDriverBox", "Short Driver Name"},
    {"FileNameBox", "Filename"},
    {"StrengthBox", "Strength"},
    {"CostToBuyBox", "Cost To Buy"},
    {"NetAvailabilityBox", "Net Availability"},
    {"Image1", "Title logo"},
    {"StatusBar", "Status"},
};

// A control without an entry in the table falls back to its caption, trimmed because a caption may
// end in a space, as the export button's does. A misspelt key in the table is not reported; the
// caption is simply used.
QString AccessibleName(const char* control, const QString& caption) {
  for (const auto& [name, accessible] : kAccessibleNames) {
    if (std::strcmp(name, control) == 0) return QString::fromUtf8(accessible);
  }
  return caption.trimmed();
}

// The order in which Tab visits the controls, which differs from the order of the rows above. Each
// string has to equal a row's name exactly, since Build looks the widgets up by it.
constexpr const char* kMainTabOrder[] = {
    "CarsInstalled",    "CarsAvailable", "AddCarButton",  "RemoveCarButton",
    "ExportButton",     "QuitButton",    "ResetButton",   "ImportButton",
    "ImportC2CFileBut", "AboutButton",   "CarNameBox",    "DriverNameBox",
    "SDriverBox",       "FileNameBox",   "StrengthBox",   "CostToBuyBox",
    "NetAvailabilityBox", "DupAdd",      "DupRemove",     "InstToTopBut",
    "InstEndbut",       "AvailUpbut",    "AvailDownBut",  "AvailTopBut",
    "InstUpBut",        "InstDownBut",   "AvailEndBut",   "InstDelBut",
    "AvailDelBut",
};

// The picture comes first so that it lies behind the labels.
constexpr ControlEntry<AboutControls> kAboutControls[] = {
    {"Image1", K::Picture, &AboutControls::Image1, "", 0, 0, 5805, 3240},
    {"DoneButton", K::Button, &AboutControls::DoneButton, "Done", 4680, 2760, 975, 375, F::Default,
     "Back to adding cars!"},
    {"VelkLabel", K::Label, &AboutControls::VelkLabel, "VELK", 120, 120, 855, 495, F::AboutRegular},
    {"VersionLabel", K::Label, &AboutControls::VersionLabel, " Version 1.00", 4080, 120, 1695, 495, F::AboutRegular},
    {"ContactLabel", K::Label, &AboutControls::ContactLabel, "Contact velk@example.invalid", 840, 1920, 4455, 375,
     F::AboutBold},
};

// A single name makes no pair, so Build sets no tab order for this window.
constexpr const char* kAboutTabOrder[] = {"DoneButton"};

// The spec refers to the tables through spans and copies nothing, so they must live as long as it
// does; all are static. 8100 by 7350 twips give a client area of 540 by 490 pixels.
const WindowSpec<MainControls> kMainView{"VELK - The Twat Manager", 8100, 7350, kMainControls,
                           kMainTabOrder};
const WindowSpec<AboutControls> kAboutForm{"About VELK", 5820, 3195, kAboutControls, kAboutTabOrder};

// Both glyphs must be present, so that the two arrow buttons are drawn from the same font.
bool HasArrows(const QFont& font) {
  const QFontMetrics metrics(font);
  return metrics.inFontUcs4(0x25C0) && metrics.inFontUcs4(0x25B6);
}

// The control of a row, of the class of the member it fills.
QLabel* Make(QLabel*, QWidget* parent, ControlKind kind, const QString& caption) {
  auto* label = new QLabel(parent);
  // Keeps labels and pictures out of the focus chain.
  label->setFocusPolicy(Qt::NoFocus);
  if (kind == K::Picture) {
    label->setPixmap(QPixmap(QStringLiteral(":/velk/logo.png")));
    label->setScaledContents(true);
  } else {
    // Text set later is shown literally as well, even if it looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
  }
  return label;
}

// In these overloads the unnamed first argument is never read; its type alone selects the
// function.
QListView* Make(QListView*, QWidget* parent, ControlKind, const QString&) {
  auto* list = new QListView(parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Lets the view measure one row and reuse the height for the others, which matters for a long
  // list. It holds because each row is one line of text in one font.
  list->setUniformItemSizes(true);
  list->setFocusPolicy(Qt::StrongFocus);
  return list;
}

QPushButton* Make(QPushButton*, QWidget* parent, ControlKind, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setAutoDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

QLineEdit* Make(QLineEdit*, QWidget* parent, ControlKind kind, const QString&) {
  auto* box = new QLineEdit(parent);
  // The two kinds of text box share a class and differ only here.
  box->setReadOnly(kind == K::LockedTextBox);
  box->setFocusPolicy(Qt::StrongFocus);
  return box;
}

// Each row's member holds a control of the kind the row names.
template <class Controls>
constexpr bool KindsMatch(std::span<const ControlEntry<Controls>> rows) {
  for (const auto& row : rows) {
    // The index follows the order of the types in ControlMember; reordering that variant means
    // changing the numbers below.
    const size_t type = row.member.index();  // label, list, button, line edit
    const bool ok = (row.kind == K::Label || row.kind == K::Picture) ? type == 0
                    : row.kind == K::ListBox                         ? type == 1
                    : row.kind == K::Button                          ? type == 2
                                                                     : type == 3;
    if (!ok) return false;
  }
  return true;
}
// Make is chosen by the member's type and not by the kind, so without these checks a row that
// names a ListBox but is bound to a button would quietly build a button.
static_assert(KindsMatch<MainControls>(kMainControls));
static_assert(KindsMatch<AboutControls>(kAboutControls));

// The room a caption has: a button's bevel and margins take some.
template <class Controls>
int CaptionRoom(const ControlEntry<Controls>& entry) {
  // Example: a button 855 twips wide is 57 pixels, which leaves 51 for its caption.
  const int width = entry.pixelRect().width();
  return entry.kind == K::Button ? width - 6 : width;
}

}  // namespace

QFont WindowFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSizeF(8);
  return font;
}

QFont FittedFont(const QFont& font, const QString& text, int width) {
  QFont fitted = font;
  // Tries 100, 95 and so on down to 70 percent, seven steps at most. If widths shrink in
  // proportion, a text of 100 pixels in a room of 80 is returned at 80. A text still too wide at
  // 70 is returned at 70 all the same.
  for (int stretch = 100; stretch >= 70; stretch -= 5) {
    fitted.setStretch(stretch);
    if (QFontMetrics(fitted).horizontalAdvance(text) <= width) return fitted;
  }
  return fitted;
}

const WindowSpec<MainControls>& MainViewLayout() { return kMainView; }
const WindowSpec<AboutControls>& AboutFormLayout() { return kAboutForm; }

QFont FontFor(FontRole role, const QFont& base) {
  QFont font = base;
  const QFont sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  switch (role) {
    case F::Default:
      // Returned untouched, so that Build finds it equal to the window's font.
      return base;
    case F::Heading:
      font = sans;
      font.setPointSizeF(12);
      font.setBold(true);
      return font;
    case F::AboutRegular:
    case F::AboutBold:
      font = sans;
      font.setPointSizeF(13.5);
      font.setBold(role == F::AboutBold);
      return font;
    case F::Arrow: {
      font = sans;
      font.setPointSizeF(48);
      font.setBold(true);
      if (HasArrows(font)) return font;
      for (const char* family : {"DejaVu Sans", "Noto Sans Symbols2", "FreeSans",
                                 "Liberation Sans", "Symbola"}) {
        // Qt substitutes another font for a family that is not installed, so HasArrows judges
        // whatever was really matched, not the name.
        QFont candidate(QString::fromLatin1(family));
        candidate.setPointSizeF(48);
        candidate.setBold(true);
        if (HasArrows(candidate)) return candidate;
      }
      return font;  // the font machinery falls back per glyph
    }
  }
  // Every role has returned by now; only a value outside the enum gets here.
  return font;
}

namespace {

template <class Controls>
Controls Build(QWidget* parent, const WindowSpec<Controls>& window) {
  parent->setWindowTitle(QString::fromUtf8(window.caption));
  // Has to come before the loop, which reads parent->font() as the base for each control.
  parent->setFont(WindowFont());
  parent->setFixedSize(Pixels(window.width), Pixels(window.height));
  // The braces set the members to null; the visitor below reads each one, as Make's type argument,
  // before it is filled.
  Controls controls{};
  QHash<QString, QWidget*> byName;
  for (const ControlEntry<Controls>& entry : window.controls) {
    const QString caption = QString::fromUtf8(entry.caption);
    // The lambda is instantiated once for each pointer type in the variant, so the widget is
    // stored with its exact class and handed back as a plain QWidget for the common steps.
    QWidget* control = std::visit(
        [&](auto member) -> QWidget* {
          auto* made = Make(controls.*member, parent, entry.kind, caption);
          controls.*member = made;
          return made;
        },
        entry.member);
    control->setObjectName(QString::fromLatin1(entry.name));
    control->setGeometry(entry.pixelRect());
    QFont font = FontFor(entry.font, parent->font());
    // Only the caption in the table is measured. Text put in later, such as a status message, is
    // not fitted again.
    if (!caption.isEmpty()) font = FittedFont(font, caption, CaptionRoom(entry));
    // A control given no font of its own goes on inheriting the window's.
    if (font != parent->font()) control->setFont(font);
    // Reads the first character, so a row's tooltip may be empty but never null.
    if (*entry.tooltip) control->setToolTip(QString::fromUtf8(entry.tooltip));
    control->setAccessibleName(AccessibleName(entry.name, caption));
    byName.insert(control->objectName(), control);
  }
  QWidget* previous = nullptr;
  for (const char* name : window.tabOrder) {
    QWidget* control = byName.value(QString::fromLatin1(name));
    // Links neighbours pair by pair: A, B, C gives A to B, then B to C. A name not found yields
    // null, and both pairs it belongs to are skipped, which breaks the chain at that point without
    // an error.
    if (previous && control) QWidget::setTabOrder(previous, control);
    previous = control;
  }
  // The struct carries plain pointers; the widgets belong to parent and die with it, so the caller
  // must not delete them or use them afterwards.
  return controls;
}

}  // namespace

// The template is local to this source, so these two overloads are how the windows reach it.
MainControls BuildWindow(QWidget* parent, const WindowSpec<MainControls>& window) {
  return Build(parent, window);
}

AboutControls BuildWindow(QWidget* parent, const WindowSpec<AboutControls>& window) {
  return Build(parent, window);
}

}  // namespace velk::app
