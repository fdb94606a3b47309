/*
 * Leaves the entries in place in all_ and works on their indices: SortAll orders all of them into
 * sorted_, then ChooseRows filters those into rows_ and its inverse rowOf_. New entries or a new
 * sort need both steps in that order; a new filter or hidden setting needs only the second. Shot
 * times are asked for and returned by entry index, not by row, so rows may move in between.
 * SetShotTimes stores and redraws but does not sort: a waiting sort takes a further call of
 * sort().
 */
#include "window/open_dialog/folder_model.h"

#include "shot_time/shot_time_names.h"
#include "window/open_dialog/file_icons.h"
#include "window/open_dialog/size_text.h"

#include <QApplication>
#include <QDateTime>
#include <QStyle>

#include <algorithm>
#include <numeric>

TFolderModel::TFolderModel(QObject* parent)
    : QAbstractTableModel(parent),
      folderIcon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)) {}

// Indices handed out by UnreadShotTimes are void after this call. SetShotTimes checks them only
// against the size of the listing, so the caller has to hold back results that belong to the
// former one.
void TFolderModel::SetEntries(std::vector<TFolderEntry> entries, std::int64_t folderCount) {
    beginResetModel();
    all_ = std::move(entries);
    folderCount_ = folderCount;
    shotStates_ = {};
    shots_ = {};
    const auto isPhoto = [](const TFolderEntry& entry) {
        return !entry.isFolder && HasShotTimeExtension(entry.name);
    };
    if (std::any_of(all_.begin(), all_.end(), isPhoto)) {
        // A byte an entry, only in a folder with photos; every other entry has no date. The
        // dates themselves take 16 bytes an entry once the first is found.
        shotStates_.resize(all_.size());
        for (std::size_t i = 0; i < all_.size(); ++i)
            shotStates_[i] = isPhoto(all_[i]) ? TShotDate::Unread : TShotDate::None;
        // Assigning {} above empties the vector but may keep its capacity, which a small folder
        // would otherwise inherit from a large one.
        shotStates_.shrink_to_fit();
    }
    SortAll();
    ChooseRows();
    // Counted after ChooseRows, since only shown rows count. SortAll has meanwhile put the unread
    // photos in name order.
    shotSortWaiting_ = sortColumn_ == ShotColumn && UnreadShotTimeCount() > 0;
    endResetModel();
    // Emitted after the reset has ended, so that a slot calling back into the model finds its rows
    // complete.
    if (shotSortWaiting_)
        emit ShotSortWaiting();
}

TShotRequest TFolderModel::UnreadShotTimes() const {
    return UnreadShotTimes(0, rowCount() - 1);
}

TShotRequest TFolderModel::UnreadShotTimes(int firstRow, int lastRow) const {
    TShotRequest request;
    if (shotStates_.empty())
        return request;
    const auto first = static_cast<std::size_t>(std::max(firstRow, 0));
    // The range is cut to the rows there are: [-2, 4] among 3 rows takes rows 0 to 2, and an empty
    // list, asked with lastRow -1, gives an empty request.
    const auto end = std::min(rows_.size(), static_cast<std::size_t>(std::max(lastRow + 1, 0)));
    for (std::size_t row = first; row < end; ++row) {
        const std::uint32_t i = rows_[row];
        if (shotStates_[i] == TShotDate::Unread)
            request.Add(i, all_[i].name);
    }
    return request;
}

std::int64_t TFolderModel::UnreadShotTimeCount() const {
    if (shotStates_.empty())
        return 0;
    return std::count_if(rows_.begin(), rows_.end(),
                         [&](std::uint32_t i) { return shotStates_[i] == TShotDate::Unread; });
}

void TFolderModel::SetShotTimes(const std::vector<TShotResult>& dates) {
    if (shotStates_.empty() || dates.empty())
        return;
    std::vector<int> rows;
    rows.reserve(dates.size());
    for (const TShotResult& result : dates) {
        if (result.index >= shotStates_.size())
            continue;
        shotStates_[result.index] = result.date.state;
        if (result.date.state == TShotDate::Dated) {
            // shots_ gets its full size at the first date found, so an element may be read only
            // where the state is Dated; before that the vector can be empty.
            if (shots_.empty())
                shots_.resize(all_.size());
            shots_[result.index] = result.date;
        }
        // An entry hidden or filtered out keeps its date for when it is shown, but has no row to
        // redraw.
        if (rowOf_[result.index] >= 0)
            rows.push_back(rowOf_[result.index]);
    }
    // One change a run of neighbouring rows: in the name order a batch is mostly one run.
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        // Rows 3, 4, 5, 9 give two signals, for 3 to 5 and for 9. The comparison with <= also
        // takes in a row that comes twice.
        while (end < rows.size() && rows[end] <= rows[end - 1] + 1)
            ++end;
        emit dataChanged(index(rows[i], ShotColumn), index(rows[end - 1], ShotColumn),
                         {Qt::DisplayRole});
        i = end;
    }
}

void TFolderModel::sort(int column, Qt::SortOrder order) {
    // Qt passes -1 for no sort column, which falls back to the name.
    sortColumn_ = std::clamp(column, 0, ColumnCount - 1);
    sortOrder_ = order;
    shotSortWaiting_ = sortColumn_ == ShotColumn && UnreadShotTimeCount() > 0;
    // SortColumn() already gives the new column here while sorted_ still has the old order.
    if (shotSortWaiting_) {
        emit ShotSortWaiting(); // the rows stay as they are until the last date comes
        return;
    }
    // A reset makes the views drop their selection and current row.
    beginResetModel();
    SortAll();
    ChooseRows();
    endResetModel();
}

void TFolderModel::SortAll() {
    sorted_.resize(all_.size());
    // Ascending name order is all_'s own order, so the plain sequence is already the result for
    // it.
    std::iota(sorted_.begin(), sorted_.end(), 0u);
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    if (sortColumn_ == NameColumn) {
        if (descending) {
            // Folders first still: each of the two runs turned round on its own.
            const auto folders = sorted_.begin() + folderCount_;
            // With 2 folders and 3 files, 0 1 2 3 4 becomes 1 0 4 3 2. This relies on folderCount_
            // matching the folders at the front of all_.
            std::reverse(sorted_.begin(), folders);
            std::reverse(folders, sorted_.end());
        }
        return;
    }
    if (sortColumn_ == ShotColumn) {
        // Files without a date after the others, by name, in either direction.
        auto dated = [&](std::uint32_t i) {
            return !shotStates_.empty() && shotStates_[i] == TShotDate::Dated;
        };
        std::sort(sorted_.begin(), sorted_.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (all_[a].isFolder != all_[b].isFolder)
                return all_[a].isFolder;
            const bool datedA = dated(a), datedB = dated(b);
            if (datedA != datedB)
                return datedA;
            // Keys are read only when both entries are dated, as shots_ may be empty otherwise.
            if (datedA && shots_[a].key != shots_[b].key)
                return descending ? shots_[a].key > shots_[b].key : shots_[a].key < shots_[b].key;
            return a < b;
        });
        return;
    }
    // Integers compared, not texts: 100 000 rows in about 10 ms.
    auto key = [&](std::uint32_t i) {
        const TFolderEntry& entry = all_[i];
        // A folder's size is not shown, so folders sort by name under «Размер».
        return sortColumn_ == SizeColumn ? (entry.isFolder ? 0 : entry.size) : entry.modified;
    };
    std::sort(sorted_.begin(), sorted_.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (all_[a].isFolder != all_[b].isFolder)
            return all_[a].isFolder;
        const std::int64_t keyA = key(a), keyB = key(b);
        if (keyA != keyB)
            return descending ? keyA > keyB : keyA < keyB;
        // Indices are all different, so std::sort, which is not stable, still gives one fixed
        // order. Ties stay in ascending name order even in a descending sort.
        return a < b;
    });
}

void TFolderModel::SetShowHidden(bool show) {
    // Without this an unchanged setting would reset the model and cost the views their selection.
    if (show == showHidden_)
        return;
    beginResetModel();
    showHidden_ = show;
    // sorted_ holds the hidden entries too, so choosing the rows again puts them in place without
    // a sort.
    ChooseRows();
    // Hidden photos shown now are sorted by their dates once these are read.
    shotSortWaiting_ = sortColumn_ == ShotColumn && UnreadShotTimeCount() > 0;
    endResetModel();
    if (shotSortWaiting_)
        emit ShotSortWaiting();
}

void TFolderModel::SetNameFilter(const TNameFilter& filter) {
    beginResetModel();
    nameFilter_ = filter;
    ChooseRows();
    shotSortWaiting_ = sortColumn_ == ShotColumn && UnreadShotTimeCount() > 0;
    endResetModel();
    if (shotSortWaiting_)
        emit ShotSortWaiting();
}

void TFolderModel::ChooseRows() {
    rows_.clear();
    rows_.reserve(all_.size());
    rowOf_.assign(all_.size(), -1);
    firstFileRow_ = 0;
    filteredOut_ = 0;
    for (const std::uint32_t i : sorted_) {
        // Tested before the filter, so a hidden file never counts as filtered out. HiddenLeftOut()
        // depends on that: 10 entries, 5 rows and 3 filtered out leave 2 hidden.
        if (all_[i].isHidden && !showHidden_)
            continue;
        if (!all_[i].isFolder && !nameFilter_.Matches(all_[i].name)) {
            ++filteredOut_;
            continue;
        }
        rowOf_[i] = static_cast<int>(rows_.size());
        rows_.push_back(i);
        // Folders come first in every sort, so the last one shown leaves the number of folder rows
        // here, or 0 when there is none.
        if (all_[i].isFolder)
            firstFileRow_ = static_cast<int>(rows_.size());
    }
}

bool TFolderModel::HasEntryNamed(const std::string& name) const {
    return std::any_of(all_.begin(), all_.end(),
                       [&](const TFolderEntry& entry) { return entry.name == name; });
}

// Different bytes that are not UTF-8 can show as the same text, so one shown name may stand for
// several entries. Each call decodes every name.
std::vector<std::string> TFolderModel::NamesShownAs(const QString& shown) const {
    std::vector<std::string> names;
    for (const TFolderEntry& entry : all_) {
        if (entry.ShownName() == shown)
            names.push_back(entry.name);
    }
    return names;
}

int TFolderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TFolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const TFolderEntry& entry = EntryAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return entry.ShownName();
        case SizeColumn:
            if (entry.isFolder)
                return QString();
            return SizeText(entry.size);
        case DateColumn:
            // Converted to local time, unlike the shot time, whose stored fields are printed as
            // they are.
            return QDateTime::fromSecsSinceEpoch(entry.modified)
                .toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        case ShotColumn: {
            const std::uint32_t i = IndexAt(index.row());
            if (shotStates_.empty() || shotStates_[i] != TShotDate::Dated)
                return QString();
            const TShotDate& shot = shots_[i];
            // The camera's clock as it read, in the format of «Изменён» with the seconds that
            // tell the shots of a burst apart.
            return QString::asprintf("%02d.%02d.%04d %02d:%02d:%02d", shot.day, shot.month,
                                     shot.year, shot.hour, shot.minute, shot.second);
        }
        }
        break;
    case Qt::DecorationRole:
        // The icon is looked up when a view asks for the row, so a long listing costs nothing for
        // rows not drawn.
        if (index.column() == NameColumn)
            return entry.isFolder ? folderIcon_ : FileTypeIcon(entry.name);
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    return {};
}

QVariant TFolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    // The first click on a column sorts it ascending: the oldest, the smallest first.
    if (role == Qt::InitialSortOrderRole)
        return static_cast<int>(Qt::AscendingOrder);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Имя");
    case SizeColumn:
        return QStringLiteral("Размер");
    case DateColumn:
        return QStringLiteral("Изменён");
    case ShotColumn:
        return QStringLiteral("Снято");
    }
    return {};
}
