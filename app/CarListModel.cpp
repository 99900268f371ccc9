#include "app/CarListModel.h"

#include "files/Text.h"

namespace velk::app {

CarListModel::CarListModel(const Game& game, Side side, QObject* parent)
    : QAbstractListModel(parent), game_(game), side_(side) {}

int CarListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !filled_ ? 0 : game_.Count(side_);
}

QModelIndex CarListModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  return createIndex(row, 0);
}

QVariant CarListModel::data(const QModelIndex& index, int role) const {
  if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) ||
      !checkIndex(index, CheckIndexOption::IndexIsValid)) {
    return {};
  }
  const CarView car = game_.Car(side_, index.row());
  const QString name = host::FromGameText(car.CarName);
  if (role == Qt::DisplayRole) return name;
  return pictures_.Tooltip(car, name);
}

void CarListModel::BeginAppend(int row) { beginInsertRows(QModelIndex(), row, row); }
void CarListModel::EndAppend() { endInsertRows(); }
void CarListModel::BeginRemove(int row) { beginRemoveRows(QModelIndex(), row, row); }
void CarListModel::EndRemove() { endRemoveRows(); }
void CarListModel::BeginReload() {
  if (filled_) beginResetModel();
}
void CarListModel::EndReload() {
  if (filled_) endResetModel();
}

void CarListModel::Fill() {
  beginResetModel();
  filled_ = true;
  endResetModel();
}

}  // namespace velk::app
