#include "app/MainView.h"

#include "app/AboutForm.h"
#include "app/Layout.h"
#include "cars/OpponentListFile.h"
#include "host/Dialogs.h"
#include "host/FileDialog.h"
#include "host/MessageBox.h"
#include "host/Text.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

// The compiled-in pictures live in a static library; they are registered
// by hand (outside any namespace, as Qt requires).
static void InitVelkResources() { Q_INIT_RESOURCE(velk); }

namespace velk::app {
namespace {

using Handler = void (MainView::*)();

struct ButtonHandler {
  const char* button;
  Handler handler;
};

constexpr ButtonHandler kButtonHandlers[] = {
    {"AddCarButton", &MainView::AddCarButton_Click},
    {"RemoveCarButton", &MainView::RemoveCarButton_Click},
    {"AvailDelBut", &MainView::AvailDelBut_Click},
    {"InstDelBut", &MainView::InstDelBut_Click},
    {"ExportButton", &MainView::ExportButton_Click},
    {"ImportButton", &MainView::ImportButton_Click},
    {"ImportC2CFileBut", &MainView::ImportC2CFileBut_Click},
    {"AboutButton", &MainView::AboutButton_Click},
    {"QuitButton", &MainView::QuitButton_Click},
    {"InstToTopBut", &MainView::InstToTopBut_Click},
    {"InstUpBut", &MainView::InstUpBut_Click},
    {"InstDownBut", &MainView::InstDownBut_Click},
    {"InstEndbut", &MainView::InstEndbut_Click},
    {"AvailTopBut", &MainView::AvailTopBut_Click},
    {"AvailUpbut", &MainView::AvailUpbut_Click},
    {"AvailDownBut", &MainView::AvailDownBut_Click},
    {"AvailEndBut", &MainView::AvailEndBut_Click},
    {"DupAdd", &MainView::DupAdd_Click},
    {"DupRemove", &MainView::DupRemove_Click},
    {"ResetButton", &MainView::ResetButton_Click},
};

}  // namespace

MainView::MainView(QWidget* parent) : QWidget(parent) {
  InitVelkResources();
  setWindowIcon(QIcon(QStringLiteral(":/velk/icon.png")));
  BuildWindow(this, MainViewLayout());

  installed_.view = findChild<QListView*>(QStringLiteral("CarsInstalled"));
  available_.view = findChild<QListView*>(QStringLiteral("CarsAvailable"));
  installed_.model = new CarListModel(InstalledCars, this);
  available_.model = new CarListModel(AvailableCars, this);
  WireList(Side::Installed);
  WireList(Side::Available);

  carsInstNo_ = findChild<QLabel*>(QStringLiteral("CarsInstNo"));
  carsAvailNo_ = findChild<QLabel*>(QStringLiteral("CarsAvailNo"));
  statusBar_ = findChild<QLabel*>(QStringLiteral("StatusBar"));
  carNameBox_ = findChild<QLineEdit*>(QStringLiteral("CarNameBox"));
  driverNameBox_ = findChild<QLineEdit*>(QStringLiteral("DriverNameBox"));
  sDriverBox_ = findChild<QLineEdit*>(QStringLiteral("SDriverBox"));
  fileNameBox_ = findChild<QLineEdit*>(QStringLiteral("FileNameBox"));
  strengthBox_ = findChild<QLineEdit*>(QStringLiteral("StrengthBox"));
  costToBuyBox_ = findChild<QLineEdit*>(QStringLiteral("CostToBuyBox"));
  netAvailabilityBox_ = findChild<QLineEdit*>(QStringLiteral("NetAvailabilityBox"));

  for (const ButtonHandler& entry : kButtonHandlers) {
    auto* button = findChild<QPushButton*>(QString::fromLatin1(entry.button));
    connect(button, &QPushButton::clicked, this, entry.handler);
  }

  // The focus starts in the installed list.
  installed_.view->setFocus(Qt::OtherFocusReason);

  // Centred on the screen when it opens.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen->availableGeometry()));
  }
}

MainView::~MainView() = default;

// ---- start-up ----------------------------------------------------------------

bool MainView::Form_Load() {
  host::OpenFileRequest request;
  request.title = QStringLiteral("Please show me the Carma2 directory");
  request.filter = QStringLiteral("Carmageddon2 program|carma2.exe");
  request.filterIndex = 1;
  request.initialDir = QStringLiteral("C:\\");
  const QString path = host::ShowOpenDialog(this, request);
  if (path.isEmpty()) {
    EndWith(QStringLiteral("You MUST select the Carma2.exe file - exiting!"));
    return false;
  }
  if (path.size() < 10) {
    EndWith(path + QStringLiteral(" is not a valid Carmageddon 2 file - exiting!"));
    return false;
  }
  // The name itself is never compared: any 10-character name gives the
  // directory it lies in.
  GameDir = path.left(path.size() - 10);

  if (!CheckDataSetup()) return false;

  SetStatus(QStringLiteral("Loading in default DATA.TWT"));
  if (!LoadList(GameDir + QStringLiteral("data\\opponent.txt"), InstalledCars,
                ListVariant::Installed)) {
    return false;
  }
  SetStatus(QStringLiteral("Cars loaded and parsed"));

  const QString available = GameDir + QStringLiteral("data\\available.txt");
  if (!host::Exists(available)) {
    if (auto error = host::WriteEmptyFile(available)) {
      EndWithFileError(*error);
      return false;
    }
  }
  if (!LoadList(available, AvailableCars, ListVariant::Available)) return false;

  FillCarLists();
  return true;
}

bool MainView::CheckDataSetup() {
  if (!host::Exists(GameDir + QStringLiteral("data\\opponent.txt"))) {
    EndWith(QStringLiteral(
        "For Carmageddon 2 to accept the new cars, you must first DeTwat the DATA.TWT "
        "file into your DATA directory - please see README.TXT"));
    return false;
  }
  const QString archive = GameDir + QStringLiteral("data.twt");
  if (!host::Exists(archive)) return true;

  const host::Answer answer = host::AskYesNoDefaultNo(
      this,
      QStringLiteral("For Carmageddon 2 to accept the new cars, I must now rename the "
                     "DATA.TWT to DATA.OLD - Is it ok for me to do this?"),
      QStringLiteral("Setting up"));
  if (answer != host::Answer::Yes) return true;

  // A copy, then a delete: the archive exists under one of its two names at
  // every moment.
  if (auto error = host::CopyFile(archive, GameDir + QStringLiteral("data.old"))) {
    EndWithFileError(*error);
    return false;
  }
  if (auto error = host::DeleteFile(archive)) {
    EndWithFileError(*error);
    return false;
  }
  return true;
}

bool MainView::LoadList(const QString& path, CarStore& store, ListVariant variant) {
  const ListReadReport report = ReadOpponentList(path, store, variant);
  if (report.error) {
    EndWithFileError(*report.error);
    return false;
  }
  const QString shown = host::ResolvePath(path);
  if (report.tooMany) {
    EndWith(QStringLiteral("%1 holds more than %2 cars, more than VELK can hold - exiting!")
                .arg(shown)
                .arg(CarStore::kCapacity));
    return false;
  }
  if (report.cutShort) {
    host::MessageOk(this, QStringLiteral("The last car in %1 is cut short: its missing "
                                         "lines are left empty.")
                              .arg(shown));
  }
  return true;
}

void MainView::FillCarLists() {
  installed_.quiet = available_.quiet = true;
  installed_.model->NotifyFilled();
  available_.model->NotifyFilled();
  installed_.quiet = available_.quiet = false;
  RefreshCounts();
}

void MainView::EndWith(const QString& text) {
  host::MessageOk(this, text);
  host::EndProgram();
}

// ---- the list boxes ------------------------------------------------------------

void MainView::WireList(Side side) {
  ListBox& box = Box(side);
  box.view->setModel(box.model);
  box.view->viewport()->installEventFilter(this);
  connect(box.view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this, side] {
            ListBox& b = Box(side);
            ++b.selectionChanges;
            if (!b.quiet) RunClick(side);
          });
  // A click on the entry that is selected already changes no selection but
  // is a click all the same.
  connect(box.view, &QAbstractItemView::clicked, this, [this, side] {
    ListBox& b = Box(side);
    if (b.changesAtPress == b.selectionChanges) RunClick(side);
    b.changesAtPress = -1;
  });
}

bool MainView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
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

QListView* MainView::List(Side side) const { return Box(side).view; }

int MainView::SelectedIndex(Side side) const {
  const QModelIndexList rows = Box(side).view->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

QString MainView::SelectedText(Side side) const {
  const int index = SelectedIndex(side);
  if (index < 0) return QString();
  return Box(side).model->index(index).data().toString();
}

void MainView::AppendToList(Side side) {
  ListBox& box = Box(side);
  box.quiet = true;
  box.model->NotifyAppended();
  box.quiet = false;
}

void MainView::RemoveFromList(Side side, int index) {
  ListBox& box = Box(side);
  const bool wasSelected = SelectedIndex(side) == index;
  box.quiet = true;
  box.model->NotifyRemoved(index);
  // Qt would make a neighbour current; a list whose selected entry went
  // has no selected and no current entry.
  if (wasSelected) box.view->selectionModel()->clear();
  box.quiet = false;
}

void MainView::Select(Side side, int index) {
  ListBox& box = Box(side);
  const QModelIndex entry = box.model->index(index);
  if (!entry.isValid()) return;
  box.quiet = true;
  box.view->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
  box.quiet = false;
  box.view->scrollTo(entry);
  RunClick(side);
}

void MainView::CarsInstalled_Click() {
  const int index = SelectedInstalled();
  if (index < 0) return;
  ShowDetails(InstalledCars.slot(index));
}

void MainView::CarsAvailable_Click() {
  const int index = SelectedAvailable();
  if (index < 0) return;
  ShowDetails(AvailableCars.slot(index));
}

// ---- labels, boxes and messages ------------------------------------------------

void MainView::SetStatus(const QString& text) { statusBar_->setText(text); }

QString MainView::Status() const { return statusBar_->text(); }

void MainView::RefreshCounts() {
  carsInstNo_->setText(QString::number(InstalledCount()));
  carsAvailNo_->setText(QString::number(AvailableCount()));
}

void MainView::ShowDetails(const CarRecord& car) {
  carNameBox_->setText(host::FromGameText(car.CarName));
  driverNameBox_->setText(host::FromGameText(car.DriverName));
  sDriverBox_->setText(host::FromGameText(car.ShortDriverName));
  fileNameBox_->setText(host::FromGameText(car.FileName));
  strengthBox_->setText(host::FromGameText(car.Strength));
  costToBuyBox_->setText(host::FromGameText(car.CostToBuy));
  netAvailabilityBox_->setText(host::FromGameText(car.NetAvailability));
}

void MainView::ReportFileError(const host::FileError& error) {
  host::MessageOk(this, error.message());
}

void MainView::EndWithFileError(const host::FileError& error) {
  ReportFileError(error);
  host::EndProgram();
}

// ---- About, Exit and the unfinished buttons -------------------------------------

AboutForm* MainView::About() const { return about_.data(); }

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
