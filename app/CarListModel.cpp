/*
 * Serves one side of the session's car lists to Qt views, reading the car from the session at each
 * data call. Until Fill sets filled_, rowCount answers 0, so index and data have nothing to give.
 * RefreshMarks keeps one text per row in marks_, which data turns into the icon, tooltip and
 * accessible texts. The Begin and End calls come in pairs around a change of the session's list
 * and keep marks_ in step with its rows.
 */
#include "app/CarListModel.h"

#include "files/Text.h"
#include "game/CarFiles.h"
#include "game/CarFilesCheck.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <utility>

namespace velk::app {
namespace {

// The style's warning icon; the view draws it at its icon size.
const QIcon& WarningMark() {
  // Made at the first call, not at static initialisation, because the style needs a running
  // QApplication.
  static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
  return icon;
}

}  // namespace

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
  // Rejects an invalid index, one of another model or a row past the end, so the session is not
  // asked for a car it lacks.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const int row = index.row();
  const CarView car = game_.Car(side_, row);
  if (role == Qt::DisplayRole) return host::FromGameText(car.CarName);
  const QString mark = Mark(row);
  const auto cannot = [&] { return QStringLiteral("The game cannot race this car: %1.").arg(mark); };
  switch (role) {
    case Qt::ToolTipRole: {
      const QString name = host::FromGameText(car.CarName);
      return pictures_.Tooltip(car, mark.isEmpty() ? name : name + QLatin1Char('\n') + cannot());
    }
    case Qt::DecorationRole:
      return mark.isEmpty() ? QVariant() : QVariant(WarningMark());
    case Qt::AccessibleDescriptionRole:
      return mark.isEmpty() ? QVariant() : QVariant(cannot());
    case Qt::AccessibleTextRole:
      // With no value here, Qt's accessibility falls back to the display text.
      if (mark.isEmpty()) return {};
      return QStringLiteral("%1 (the game cannot race it: %2)")
          .arg(host::FromGameText(car.CarName), mark);
    default:
      return {};
  }
}

QString CarListModel::Mark(int row) const {
  return row >= 0 && size_t(row) < marks_.size() ? marks_[size_t(row)] : QString();
}

void CarListModel::RefreshMarks(CarFilesIndex& index) {
  const int rows = rowCount();
  std::vector<QString> marks(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    marks[size_t(row)] = CannotRaceBrief(index.Look(game_.Car(side_, row).FileName));
  }
  // The new marks are in place before any signal, since views answer dataChanged by calling data.
  // On a first look before is empty, so just the rows that gain a mark count as changed.
  const std::vector<QString> before = std::exchange(marks_, std::move(marks));
  looked_ = true;
  const auto changed = [&](int row) {
    const QString old = size_t(row) < before.size() ? before[size_t(row)] : QString();
    return old != marks_[size_t(row)];
  };
  // The rows whose mark changed, told in runs.
  const QList<int> roles = {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleTextRole,
                            Qt::AccessibleDescriptionRole};
  int first = -1;
  // The extra pass at row == rows closes a run that reaches the last row. With 5 rows and changes
  // at 1, 2 and 4, it tells 1 to 2 at row 3 and 4 to 4 at row 5.
  for (int row = 0; row <= rows; ++row) {
    const bool differs = row < rows && changed(row);
    if (differs && first < 0) first = row;
    if (!differs && first >= 0) {
      emit dataChanged(createIndex(first, 0), createIndex(row - 1, 0), roles);
      first = -1;
    }
  }
}

void CarListModel::BeginAppend(int row) { beginInsertRows(QModelIndex(), row, row); }
void CarListModel::EndAppend() {
  // The new last row is not looked at until the next RefreshMarks.
  if (looked_) marks_.emplace_back();
  endInsertRows();
}
void CarListModel::BeginRemove(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  // Erasing shifts the later marks up with their cars: removing row 1 of three leaves the marks of
  // old rows 0 and 2.
  if (row >= 0 && size_t(row) < marks_.size()) marks_.erase(marks_.begin() + row);
}
void CarListModel::EndRemove() { endRemoveRows(); }
void CarListModel::BeginReload() {
  // Before Fill the views see no rows, so there is nothing to reset; EndReload tests the same flag
  // to keep the pair matched.
  if (filled_) beginResetModel();
  marks_.clear();
  looked_ = false;
}
void CarListModel::EndReload() {
  if (filled_) endResetModel();
}

void CarListModel::Fill() {
  beginResetModel();
  filled_ = true;
  marks_.clear();
  looked_ = false;
  endResetModel();
}

}  // namespace velk::app
