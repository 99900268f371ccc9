// Test-only access to the main window's state, for the tests that drive the
// real window: what a player sees (the selection, the status line, the About
// window) and the session's lists behind the window. The window declares it
// its friend; the program itself never uses it.
#pragma once

#include "app/AboutForm.h"
#include "app/MainView.h"

#include <QLabel>

namespace velk::app {

class MainViewProbe {
 public:
  explicit MainViewProbe(MainView& view) : view_(view) {}

  QListView* List(Side side) const { return view_.Box(side).view; }
  int SelectedIndex(Side side) const { return view_.SelectedIndex(side); }
  int SelectedInstalled() const { return SelectedIndex(Side::Installed); }
  int SelectedAvailable() const { return SelectedIndex(Side::Available); }
  QString SelectedText(Side side) const { return view_.SelectedText(side); }
  // Selects an entry as the program does after an import.
  void Select(Side side, int index) { view_.Select(side, index); }

  QString Status() const { return view_.ui_.StatusBar->text(); }
  // Whether the cars of the list were looked at for the marks, and the
  // mark of a row (app/CarListModel.h).
  bool MarksLooked(Side side) const { return view_.Box(side).model->Looked(); }
  QString Mark(Side side, int row) const { return view_.Box(side).model->Mark(row); }
  void RefreshMarks() { view_.RefreshMarks(); }
  void SetStatus(const QString& text) { view_.SetStatus(text); }
  AboutForm* About() const { return view_.about_.data(); }

  // The window's session: a change made through it reaches the window as
  // the player's commands do, through the session's listener.
  Game& game() const { return view_.game_; }
  void RefreshCounts() { view_.RefreshCounts(); }
  void ReportFileError(const host::FileError& error) { view_.ReportFileError(error); }
  const CarStore& Store(Side side) const { return view_.game_.Store(side); }
  int16_t InstalledCount() const { return view_.game_.Count(Side::Installed); }
  int16_t AvailableCount() const { return view_.game_.Count(Side::Available); }
  const QString& GameDir() const { return view_.game_.GameDir(); }

 private:
  MainView& view_;
};

// The probe of a window a test holds; a const window is looked at the same
// way (the probe's changing calls are for tests that change it).
inline MainViewProbe Probe(const MainView& view) {
  return MainViewProbe(const_cast<MainView&>(view));
}

}  // namespace velk::app
