// The rows of a car list box: row k shows the CarName of car k of one of the
// session's lists, decoded for display. The model holds no cars of its own
// and reads every row through the session. The session changes a list only
// between the model's Begin... and End... calls (its listener makes them),
// so the rows the views know of are the session's cars at every moment.
#pragma once

#include "app/CarPictures.h"
#include "session/Game.h"

#include <QAbstractListModel>

namespace velk::app {

class CarListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  CarListModel(const Game& game, Side side, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The same indexes as QAbstractListModel's, found without its calls
  // through rowCount and columnCount: a view lays out every row through
  // here, so a long list asks for thousands of them.
  QModelIndex index(int row, int column = 0,
                    const QModelIndex& parent = QModelIndex()) const override;
  // The CarName for display; the tooltip (Qt::ToolTipRole) shows the car's
  // picture and the driver's face when the game has them, above the name.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Around the append of the car that becomes the last row.
  void BeginAppend(int row);
  void EndAppend();
  // Around the removal of a row; later rows move up.
  void BeginRemove(int row);
  void EndRemove();
  // Around a reading of the whole list from its file.
  void BeginReload();
  void EndReload();

  // The list box shows no rows until start-up has filled it: from then on
  // every row of the session's list.
  void Fill();

 private:
  const Game& game_;
  const Side side_;
  bool filled_ = false;
  // The tooltips' pictures, decoded once.
  mutable CarPictures pictures_{game_};
};

}  // namespace velk::app
