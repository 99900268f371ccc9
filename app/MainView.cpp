#include "app/MainView.h"

#include "app/AboutForm.h"
#include "app/Layout.h"
#include "session/GameStartUp.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialog.h"
#include "discovery/GameDiscovery.h"
#include "dialogs/MessageBox.h"
#include "files/Text.h"
#include "game/CarFiles.h"

#include <QCloseEvent>
#include <QDir>
#include <QProcessEnvironment>
#include <QGuiApplication>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

// The compiled-in pictures live in a static library; they are registered
// by hand (outside any namespace, as Qt requires).
static void InitVelkResources() { Q_INIT_RESOURCE(velk); }

namespace velk::app {

namespace {

// Sets a label whose name for assistive technology says what it shows (a
// count, the status): the name carries the text too, "Status: Cars loaded
// and parsed", so that a screen reader tells it, and a change of it is
// announced.
void SetNamedLabel(QLabel* label, const QString& text) {
  static const char kWhat[] = "velkAccessibleWhat";
  QString what = label->property(kWhat).toString();
  if (what.isEmpty()) {
    what = label->accessibleName();
    label->setProperty(kWhat, what);
  }
  label->setText(text);
  label->setAccessibleName(text.isEmpty() ? what : what + QStringLiteral(": ") + text);
}

}  // namespace

// What the session tells the window while it works: the status line, the
// list models' changes bracketed by the session's before/after calls, and
// the import's per-car messages (MainViewImport.cpp).
class MainView::Listener : public GameListener {
 public:
  explicit Listener(MainView& view) : view_(view) {}

  void StatusChanged(const QString& text) override { view_.SetStatus(text); }

  void CarAboutToBeAppended(Side side, int row) override {
    ListBox& box = view_.Box(side);
    box.changing = true;
    box.model->BeginAppend(row);
  }
  void CarAppended(Side side, int) override {
    ListBox& box = view_.Box(side);
    box.model->EndAppend();
    box.changing = false;
  }

  void CarAboutToBeRemoved(Side side, int row) override {
    ListBox& box = view_.Box(side);
    box.changing = true;
    box.removingSelected = view_.SelectedIndex(side) == row;
    box.model->BeginRemove(row);
  }
  void CarRemoved(Side side, int) override {
    ListBox& box = view_.Box(side);
    box.model->EndRemove();
    // Qt would make a neighbour current; a list whose selected entry went
    // has no selected and no current entry.
    if (box.removingSelected) box.view->selectionModel()->clear();
    box.removingSelected = false;
    box.changing = false;
  }

  void ListAboutToBeReloaded(Side side) override {
    ListBox& box = view_.Box(side);
    box.changing = true;
    box.model->BeginReload();
  }
  void ListReloaded(Side side) override {
    ListBox& box = view_.Box(side);
    box.model->EndReload();
    box.changing = false;
  }

  void WaitingForLock() override { view_.WaitingForLock(); }
  void LockWaitOver() override { view_.LockWaitOver(); }

  void CarAdded(const CarRecord&) override { view_.RefreshCounts(); }
  void CarFileExists(const CarRecord&, const QString&) override { view_.ShowCarFileExists(); }
  void CarFileNameRefused(const CarRecord& car) override { view_.ShowCarFileNameRefused(car); }
  // Told once after the run, from the report (ShowImportReport).
  void CarFileFailed(const CarRecord&, const host::FileError&) override {}

  // The write went on; the player reads why on the status line.
  void HistoryNotKept(const host::FileError& error) override {
    view_.SetStatus(QStringLiteral("The lists were not kept in the history: ") + error.message());
  }
  // Told while the lists are written, under the game's lock: the status
  // line, never a box.
  void HistorySetAside(const host::FileError& error) override {
    view_.SetStatus(QStringLiteral("The history was not one VELK can follow and a new one began "
                                   "beside it: ") +
                    error.message());
  }

 private:
  MainView& view_;
};

MainView::MainView(QWidget* parent) : QWidget(parent), listener_(new Listener(*this)) {
  InitVelkResources();
  setWindowIcon(QIcon(QStringLiteral(":/velk/icon.png")));
  ui_ = BuildWindow(this, MainViewLayout());

  installed_.view = ui_.CarsInstalled;
  available_.view = ui_.CarsAvailable;
  installed_.model = new CarListModel(game_, Side::Installed, this);
  available_.model = new CarListModel(game_, Side::Available, this);
  WireList(Side::Installed);
  WireList(Side::Available);
  game_.SetListener(listener_.get());

  const std::pair<QPushButton*, void (MainView::*)()> handlers[] = {
      {ui_.AddCarButton, &MainView::AddCarButton_Click},
      {ui_.RemoveCarButton, &MainView::RemoveCarButton_Click},
      {ui_.AvailDelBut, &MainView::AvailDelBut_Click},
      {ui_.InstDelBut, &MainView::InstDelBut_Click},
      {ui_.ExportButton, &MainView::ExportButton_Click},
      {ui_.ImportButton, &MainView::ImportButton_Click},
      {ui_.ImportC2CFileBut, &MainView::ImportC2CFileBut_Click},
      {ui_.AboutButton, &MainView::AboutButton_Click},
      {ui_.QuitButton, &MainView::QuitButton_Click},
      {ui_.InstToTopBut, &MainView::InstToTopBut_Click},
      {ui_.InstUpBut, &MainView::InstUpBut_Click},
      {ui_.InstDownBut, &MainView::InstDownBut_Click},
      {ui_.InstEndbut, &MainView::InstEndbut_Click},
      {ui_.AvailTopBut, &MainView::AvailTopBut_Click},
      {ui_.AvailUpbut, &MainView::AvailUpbut_Click},
      {ui_.AvailDownBut, &MainView::AvailDownBut_Click},
      {ui_.AvailEndBut, &MainView::AvailEndBut_Click},
      {ui_.DupAdd, &MainView::DupAdd_Click},
      {ui_.DupRemove, &MainView::DupRemove_Click},
      {ui_.ResetButton, &MainView::ResetButton_Click},
  };
  for (const auto& [button, handler] : handlers) {
    connect(button, &QPushButton::clicked, this, handler);
  }

  // Ctrl+Q does what Exit does.
  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(quit, &QShortcut::activated, this, &MainView::QuitButton_Click);

  setAcceptDrops(true);

  // The counts and the status line tell assistive technology what they show
  // from the start.
  SetNamedLabel(ui_.CarsInstNo, ui_.CarsInstNo->text());
  SetNamedLabel(ui_.CarsAvailNo, ui_.CarsAvailNo->text());
  SetNamedLabel(ui_.StatusBar, ui_.StatusBar->text());

  // The focus starts in the installed list.
  installed_.view->setFocus(Qt::OtherFocusReason);

  // Centred on the screen when it opens.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen->availableGeometry()));
  }
}

MainView::~MainView() {
  // The models go with the window; the session must not tell them anything
  // while it is taken apart.
  game_.SetListener(nullptr);
}

// ---- start-up ----------------------------------------------------------------

void MainView::PresetProgramFile(const QString& path) { presetProgramFile_ = path; }

bool MainView::Form_Load() {
  QString path;
  if (presetProgramFile_) {
    path = *presetProgramFile_;
  } else {
    host::OpenFileRequest request;
    request.title = QStringLiteral("Please show me the Carma2 directory");
    request.filter = QStringLiteral("Carmageddon2 program|carma2.exe");
    request.filterIndex = 1;
    // The games installed in Steam libraries and Wine prefixes stand on the
    // dialog's sidebar; with exactly one, the dialog opens in its folder.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const host::Discovery found = host::FindGames(QDir::homePath(), env);
    request.places = found.dirs();
    request.initialDir = request.places.size() == 1 ? request.places.first()
                                                    : host::WineDriveC(env);
    path = host::ShowOpenDialog(this, request);
  }

  // Start-up's questions are the player's, its notices boxes.
  class Answers : public StartUpListener {
   public:
    explicit Answers(MainView& view) : view_(view) {}
    bool WaitForLockAgain() override {
      return host::AskYesNoDefaultNo(
                 &view_, view_.LockBusyText() +
                             QStringLiteral("\n\nWait for it again? No ends VELK; nothing "
                                            "has been read or written.")) == host::Answer::Yes;
    }
    bool MoveArchiveAside(const QString& question, const QString& title) override {
      return host::AskYesNoDefaultNo(&view_, question, title) == host::Answer::Yes;
    }
    bool UnpackArchive(const QString& question, const QString& title) override {
      return host::ShowMessage(&view_, question, host::MessageStyle::YesNoQuestion, title) ==
             host::Answer::Yes;
    }
    void Notice(const QString& text) override { host::MessageOk(&view_, text); }

   private:
    MainView& view_;
  };
  Answers answers(*this);
  const StartUpOutcome outcome = OpenGame(game_, path, StartUpOptions::Window(), answers);
  if (!outcome.opened) {
    if (!outcome.endText.isEmpty()) host::MessageOk(this, outcome.endText);
    host::EndProgram();
    return false;
  }
  FillCarLists();
  return true;
}

void MainView::RefreshMarks() {
  CarFilesIndex& index = game_.CarFiles();
  index.Refresh();
  for (ListBox* box : {&installed_, &available_}) box->model->RefreshMarks(index);
}

void MainView::TellCannotRace() {
  const int row = game_.Count(Side::Installed) - 1;
  const QString mark = installed_.model->Mark(row);
  if (row < 0 || mark.isEmpty()) return;
  SetStatus(QStringLiteral("\"%1\" cannot race: %2")
                .arg(host::EscapeControls(host::FromGameText(game_.Car(Side::Installed, row).CarName)),
                     mark));
}

void MainView::FillCarLists() {
  for (ListBox* box : {&installed_, &available_}) {
    box->changing = true;
    box->model->Fill();
    box->changing = false;
  }
  RefreshCounts();
}

// ---- the list boxes ------------------------------------------------------------

void MainView::WireList(Side side) {
  ListBox& box = Box(side);
  box.view->setModel(box.model);
  // The warning mark beside a name no taller than the name.
  const int mark = std::max(8, box.view->fontMetrics().height() - 2);
  box.view->setIconSize(QSize(mark, mark));
  box.view->viewport()->installEventFilter(this);
  connect(box.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this, side] {
            ListBox& b = Box(side);
            ++b.selectionChanges;
            if (!b.changing) RunClick(side);
          });
  // A click on the entry that is selected already changes no selection but
  // is a click all the same.
  connect(box.view, &QAbstractItemView::clicked, this, [this, side] {
    ListBox& b = Box(side);
    if (b.changesAtPress == b.selectionChanges) RunClick(side);
    b.changesAtPress = -1;
  });
  // A double-click on a car moves it to the other list, as its arrow does.
  connect(box.view, &QAbstractItemView::doubleClicked, this,
          [this, side] { ArrowFrom(side)->click(); });
  // The list's own keys: Delete presses the list's Delete button, Enter
  // moves the selected car as the arrow does.
  box.view->installEventFilter(this);
}

QPushButton* MainView::ArrowFrom(Side side) const {
  return side == Side::Installed ? ui_.RemoveCarButton : ui_.AddCarButton;
}

bool MainView::ListKey(Side side, const QKeyEvent& key) {
  if (key.modifiers() & ~Qt::KeypadModifier) return false;
  switch (key.key()) {
    case Qt::Key_Delete:
      (side == Side::Installed ? ui_.InstDelBut : ui_.AvailDelBut)->click();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ArrowFrom(side)->click();
      return true;
    default:
      return false;
  }
}

bool MainView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Paint && !marksAsked_ && watched == installed_.view->viewport()) {
    // The marks come once the lists are on screen.
    marksAsked_ = true;
    QTimer::singleShot(0, this, &MainView::RefreshMarks);
  }
  if (type == QEvent::KeyPress) {
    for (Side side : {Side::Installed, Side::Available}) {
      if (watched == Box(side).view && ListKey(side, *static_cast<QKeyEvent*>(event))) {
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) {
    return QWidget::eventFilter(watched, event);
  }
  for (ListBox* box : {&installed_, &available_}) {
    if (watched != box->view->viewport()) continue;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A click below the last entry selects nothing and keeps the selection
    // there is; it only takes the focus.
    if (!box->view->indexAt(mouse->position().toPoint()).isValid()) {
      box->view->setFocus(Qt::MouseFocusReason);
      return true;
    }
    box->changesAtPress = box->selectionChanges;
  }
  return QWidget::eventFilter(watched, event);
}

void MainView::RunClick(Side side) {
  if (side == Side::Installed) {
    CarsInstalled_Click();
  } else {
    CarsAvailable_Click();
  }
}

int MainView::SelectedIndex(Side side) const {
  const QModelIndexList rows = Box(side).view->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

QString MainView::SelectedText(Side side) const {
  const int index = SelectedIndex(side);
  if (index < 0) return QString();
  return Box(side).model->index(index).data().toString();
}

void MainView::Select(Side side, int index) {
  ListBox& box = Box(side);
  const QModelIndex entry = box.model->index(index);
  if (!entry.isValid()) return;
  // A change of the selection runs the click handler; selecting the entry
  // that is selected already changes nothing, so the handler runs here.
  const bool already = SelectedIndex(side) == index;
  box.view->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
  box.view->scrollTo(entry);
  if (already) RunClick(side);
}

void MainView::CarsInstalled_Click() {
  const int index = SelectedIndex(Side::Installed);
  if (index < 0) return;
  ShowDetails(game_.Car(Side::Installed, index));
}

void MainView::CarsAvailable_Click() {
  const int index = SelectedIndex(Side::Available);
  if (index < 0) return;
  ShowDetails(game_.Car(Side::Available, index));
}

// ---- labels, boxes and messages ------------------------------------------------

void MainView::SetStatus(const QString& text) { SetNamedLabel(ui_.StatusBar, text); }

void MainView::RefreshCounts() {
  SetNamedLabel(ui_.CarsInstNo, QString::number(game_.Count(Side::Installed)));
  SetNamedLabel(ui_.CarsAvailNo, QString::number(game_.Count(Side::Available)));
}

void MainView::ShowDetails(CarView car) {
  const std::pair<QLineEdit*, const std::string_view*> boxes[] = {
      {ui_.CarNameBox, &car.CarName},         {ui_.DriverNameBox, &car.DriverName},
      {ui_.SDriverBox, &car.ShortDriverName}, {ui_.FileNameBox, &car.FileName},
      {ui_.StrengthBox, &car.Strength},       {ui_.CostToBuyBox, &car.CostToBuy},
      {ui_.NetAvailabilityBox, &car.NetAvailability},
  };
  for (const auto& [box, text] : boxes) {
    box->setText(host::FromGameText(*text));
    // setText leaves the cursor at the end: a long text would show its end.
    box->setCursorPosition(0);
  }
}

void MainView::ReportFileError(const host::FileError& error) {
  host::MessageOk(this, error.message());
}

// ---- About, Exit and the unfinished buttons -------------------------------------

void MainView::AboutButton_Click() {
  if (about_) return;
  about_ = new AboutForm(this);
  about_->Form_Load();
}

void MainView::QuitButton_Click() { host::EndProgram(); }

void MainView::closeEvent(QCloseEvent* event) {
  host::EndProgram();
  event->accept();
}

void MainView::NotImplemented() { host::MessageOk(this, QStringLiteral("Not implemented")); }

void MainView::InstToTopBut_Click() { NotImplemented(); }
void MainView::InstUpBut_Click() { NotImplemented(); }
void MainView::InstDownBut_Click() { NotImplemented(); }
void MainView::InstEndbut_Click() { NotImplemented(); }
void MainView::AvailTopBut_Click() { NotImplemented(); }
void MainView::AvailUpbut_Click() { NotImplemented(); }
void MainView::AvailDownBut_Click() { NotImplemented(); }
void MainView::AvailEndBut_Click() { NotImplemented(); }
void MainView::DupAdd_Click() { NotImplemented(); }
void MainView::DupRemove_Click() { NotImplemented(); }
void MainView::ResetButton_Click() { NotImplemented(); }

}  // namespace velk::app
