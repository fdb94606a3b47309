// The open dialog's list: a table model over one folder's entries held in a plain vector,
// with the hidden ones left out unless shown, sorted by one column, folders first. Texts are
// made only for the rows drawn.
#pragma once

#include "window/open_dialog/folder_entry.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <cstdint>
#include <vector>

class TFolderModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { NameColumn, SizeColumn, DateColumn, ColumnCount };

    explicit TFolderModel(QObject* parent = nullptr);

    // Takes a listing in natural order (folders first, `folderCount` of them).
    void SetEntries(std::vector<TFolderEntry> entries, std::int64_t folderCount);
    void SetShowHidden(bool show);
    // By name in natural order, by size or by date; ties by name, folders first in each.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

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
    int HiddenLeftOut() const { return static_cast<int>(all_.size() - rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void SortAll();
    void ChooseRows();

    std::vector<TFolderEntry> all_; // in natural order: an index compares as the name does
    std::int64_t folderCount_ = 0;
    std::vector<std::uint32_t> sorted_; // indices into all_ in the order shown
    int sortColumn_ = NameColumn;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<std::uint32_t> rows_; // indices into all_ of the rows shown
    int firstFileRow_ = 0;
    bool showHidden_ = false;
    QIcon folderIcon_, fileIcon_;
};
