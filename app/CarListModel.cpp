#include "app/CarListModel.h"

#include "host/Text.h"

namespace velk::app {

CarListModel::CarListModel(const CarStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(store), rows_(store.count()) {}

int CarListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

QVariant CarListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_) return {};
  return host::FromGameText(store_.slot(index.row()).CarName);
}

void CarListModel::NotifyAppended() {
  beginInsertRows(QModelIndex(), rows_, rows_);
  ++rows_;
  endInsertRows();
}

void CarListModel::NotifyRemoved(int row) {
  if (row < 0 || row >= rows_) return;
  beginRemoveRows(QModelIndex(), row, row);
  --rows_;
  endRemoveRows();
}

void CarListModel::NotifyFilled() {
  beginResetModel();
  rows_ = store_.count();
  endResetModel();
}

}  // namespace velk::app
