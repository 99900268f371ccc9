// Moving and deleting cars, and Export.
#include "app/MainView.h"

namespace velk::app {

void MainView::AddCarButton_Click() {}
void MainView::RemoveCarButton_Click() {}
void MainView::AvailDelBut_Click() {}
void MainView::InstDelBut_Click() {}
void MainView::ExportButton_Click() {}

}  // namespace velk::app
