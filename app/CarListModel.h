// The rows of a car list box: row k shows the CarName of car k of one of the
// session's lists, decoded for display, and, once the cars' files have been
// looked at, a small warning mark beside a car the game could not race,
// whose tooltip and accessible name say what is missing. The model holds no
// cars of its own and reads every row through the session. The session
// changes a list only between the model's Begin... and End... calls (its
// listener makes them), so the rows the views know of are the session's
// cars at every moment.
#pragma once

#include "app/CarPictures.h"
#include "session/Game.h"

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace velk {
class CarFilesIndex;
}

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
  // picture and the driver's face when the game has them, above the name
  // and, for a car the game could not race, what is missing. A marked row
  // has the warning mark (Qt::DecorationRole), an accessible name
  // (Qt::AccessibleTextRole) and description that say what is missing.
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

  // Looks at each car's files through index as it stands (the caller
  // refreshes it) and marks the rows whose car the game could not race;
  // the views are told of each row whose mark changed. Until the first
  // call no row is marked; a reload clears the marks until the next.
  void RefreshMarks(CarFilesIndex& index);
  // What the game would miss of the car of row, in brief (empty: nothing,
  // or not looked at yet).
  QString Mark(int row) const;
  // The cars were looked at since the list was last filled or reloaded.
  bool Looked() const { return looked_; }

 private:
  const Game& game_;
  const Side side_;
  bool filled_ = false;
  // Per row once the cars were looked at; empty before.
  std::vector<QString> marks_;
  bool looked_ = false;
  // The tooltips' pictures, decoded once.
  mutable CarPictures pictures_{game_};
};

}  // namespace velk::app
