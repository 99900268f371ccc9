// The rows of a car list box: row k shows the CarName of slot k of one
// store, decoded for display. The model holds no cars of its own; the
// handlers change the store and then tell the model what they did.
#pragma once

#include "cars/CarStore.h"

#include <QAbstractListModel>

namespace velk::app {

class CarListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit CarListModel(const CarStore& store, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // After the store's count grew by one (AppendCar): the new last slot
  // becomes the last row.
  void NotifyAppended();
  // After RemoveCarAt(store, row): that row goes, later rows move up.
  void NotifyRemoved(int row);
  // After the store was filled anew: every row is read again.
  void NotifyFilled();

 private:
  const CarStore& store_;
  // The rows the views know of; equal to the store's count after each
  // notification.
  int rows_ = 0;
};

}  // namespace velk::app
