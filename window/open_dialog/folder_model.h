// The open dialog's list: a table model over one folder's entries held in a plain vector,
// with the hidden ones left out unless shown, sorted by one column, folders first. Texts are
// made only for the rows drawn. The shot times of its photos come later, in batches, each
// redrawing only its own rows.
#pragma once

#include "shot_time/folder_shot_times.h"
#include "window/open_dialog/folder_entry.h"
#include "window/open_dialog/name_filter.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <cstdint>
#include <vector>

class TFolderModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { NameColumn, SizeColumn, DateColumn, ShotColumn, ColumnCount };

    explicit TFolderModel(QObject* parent = nullptr);

    // Takes a listing in natural order (folders first, `folderCount` of them).
    void SetEntries(std::vector<TFolderEntry> entries, std::int64_t folderCount);
    void SetShowHidden(bool show);
    // Only the files whose names match are shown; the folders all are, to move on from.
    void SetNameFilter(const TNameFilter& filter);
    const TNameFilter& NameFilter() const { return nameFilter_; }
    // Files left out by the name filter (hidden ones not counted).
    int FilteredOut() const { return filteredOut_; }
    // By name in natural order, by size, by date or by shot time; ties by name, folders first
    // in each; files without a shot time after the others. A sort by shot time asked while
    // some shown photos are unread waits, the order kept, until the last of them comes.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    // Whether the folder holds files of the kinds that carry a shot time (by their names).
    bool HasShotTimeFiles() const { return !shotStates_.empty(); }
    // The shown photos whose shot time is not read yet, by their index in the listing: all of
    // them, or those of the rows [firstRow, lastRow].
    TShotRequest UnreadShotTimes() const;
    TShotRequest UnreadShotTimes(int firstRow, int lastRow) const;
    // Dates read: each by the index UnreadShotTimes gave. Only the rows of these entries change.
    void SetShotTimes(const std::vector<TShotResult>& dates);
    std::int64_t UnreadShotTimeCount() const;
    // A sort by shot time waits for dates still unread.
    bool IsShotSortWaiting() const { return shotSortWaiting_; }
    // The index in the listing of a row, and back (-1 for an entry not shown).
    std::uint32_t IndexAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    int RowOfIndex(std::uint32_t index) const { return rowOf_[index]; }

    const TFolderEntry& EntryAt(int row) const {
        return all_[rows_[static_cast<std::size_t>(row)]];
    }
    // Whether an entry, shown or hidden, has exactly these bytes as its name.
    bool HasEntryNamed(const std::string& name) const;
    // The names (bytes) of the entries, shown or hidden, whose name shows as `shown`.
    std::vector<std::string> NamesShownAs(const QString& shown) const;
    // Rows [0, FirstFileRow()) are folders, the rest files.
    int FirstFileRow() const { return firstFileRow_; }
    // Entries left out because they are hidden.
    int HiddenLeftOut() const {
        return static_cast<int>(all_.size() - rows_.size()) - filteredOut_;
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A sort by shot time began to wait for dates not read yet (asked for, a listing kept in
    // that sort, or hidden photos shown in it).
    void ShotSortWaiting();

private:
    void SortAll();
    void ChooseRows();

    std::vector<TFolderEntry> all_; // in natural order: an index compares as the name does
    // Beside all_: empty when the folder holds no photo; the dates only once one is found.
    std::vector<TShotDate::TState> shotStates_;
    std::vector<TShotDate> shots_;
    bool shotSortWaiting_ = false;
    std::int64_t folderCount_ = 0;
    std::vector<std::uint32_t> sorted_; // indices into all_ in the order shown
    int sortColumn_ = NameColumn;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<std::uint32_t> rows_; // indices into all_ of the rows shown
    std::vector<int> rowOf_;          // beside all_: the row of each entry, -1 when not shown
    int firstFileRow_ = 0;
    bool showHidden_ = false;
    TNameFilter nameFilter_;
    int filteredOut_ = 0;
    QIcon folderIcon_;
};
