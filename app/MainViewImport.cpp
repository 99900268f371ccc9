// The import from a game data file and the import of a car file.
#include "app/MainView.h"

namespace velk::app {

void MainView::ImportButton_Click() {}
void MainView::ImportC2CFileBut_Click() {}

}  // namespace velk::app
