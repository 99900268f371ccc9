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
#include <QPushButton>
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
    const StyleForm& form = FormOf(style);
    switch (form.icon) {
      case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
      case MessageIcon::Stop: box.setIcon(QMessageBox::Critical); break;
      case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
      case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    }
    // One button per answer of the style, in its order; Qt's standard
    // buttons where there is one (their text follows the desktop's
    // language), else a button of our own with its shortcut.
    std::vector<std::pair<QAbstractButton*, Answer>> buttons;
    for (Answer answer : form.answers) {
      QAbstractButton* button = nullptr;
      switch (answer) {
        case Answer::Ok: button = box.addButton(QMessageBox::Ok); break;
        case Answer::Yes: button = box.addButton(QMessageBox::Yes); break;
        case Answer::No: button = box.addButton(QMessageBox::No); break;
        case Answer::Cancel: button = box.addButton(QMessageBox::Cancel); break;
        default: button = box.addButton(ButtonText(answer), QMessageBox::AcceptRole); break;
      }
      buttons.emplace_back(button, answer);
      if (answer == form.defaultAnswer) {
        if (auto* push = qobject_cast<QPushButton*>(button)) box.setDefaultButton(push);
      }
      if (answer == form.escapeAnswer) box.setEscapeButton(button);
    }
    box.exec();
    for (const auto& [button, answer] : buttons) {
      if (box.clickedButton() == button) return answer;
    }
    return form.escapeAnswer;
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
