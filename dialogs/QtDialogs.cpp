// The program's dialogs: Qt's message boxes and Qt's own file-open dialog
// (the same on every desktop, keeping nothing between runs), in use unless
// others were put in their place.
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace velk::host {
namespace {

class QtDialogs final : public Dialogs {
 public:
  Answer ShowMessage(QWidget* parent, const QString& text, MessageStyle style,
                     const QString& title) override {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    // Texts carry names from the game's files: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (style) {
      case MessageStyle::Ok:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        break;
      case MessageStyle::YesNoStop:
      case MessageStyle::YesNoStopDefaultNo:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(style == MessageStyle::YesNoStop ? QMessageBox::Yes
                                                              : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
      case MessageStyle::YesNoWarningDefaultNo:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    const int pressed = box.exec();
    if (style == MessageStyle::Ok) return Answer::Ok;
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
  }

  QStringList PickFiles(QWidget* parent, const OpenFileRequest& request, bool several) override {
    // Before the dialog is made: it reads Qt's settings as it is made.
    KeepNoDialogSettings();
    QFileDialog dialog(parent, request.title,
                       InitialDirectory(request.initialDir, QDir::homePath()));
    // Qt's own dialog behaves the same on every desktop, and it honours the
    // case-free patterns.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, true);
    // The list of file types shows each description alone, as the game's
    // players know it, not the case-free patterns behind it.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = NameFilters(request.filter);
    dialog.setNameFilters(filters);
    const int index = request.filterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    if (!request.places.isEmpty()) {
      QList<QUrl> sidebar = dialog.sidebarUrls();
      for (const QString& place : request.places) {
        const QUrl url = QUrl::fromLocalFile(place);
        if (!sidebar.contains(url)) sidebar << url;
      }
      dialog.setSidebarUrls(sidebar);
    }
    FitForReading(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    // Whatever stands at a path picked goes to the command, which says why it
    // takes no FIFO, device or directory; a path where nothing is counts as
    // no pick.
    QStringList chosen;
    for (const QString& path : dialog.selectedFiles()) {
      if (QFileInfo::exists(path)) chosen << path;
    }
    return chosen;
  }

  // The program's own event loop stops; main() returns.
  void Quit() override { QCoreApplication::exit(0); }
};

QtDialogs g_qt;
Dialogs* g_dialogs = nullptr;

}  // namespace

Dialogs& CurrentDialogs() { return g_dialogs ? *g_dialogs : g_qt; }

void UseDialogs(Dialogs* dialogs) { g_dialogs = dialogs; }

}  // namespace velk::host
