// The open dialog's list: a table model over one folder's entries held in a plain vector,
// with the hidden ones left out unless shown. Texts are made only for the rows drawn.
#pragma once

#include "window/open_dialog/folder_entry.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QLocale>

#include <cstdint>
#include <vector>

class TFolderModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { NameColumn, SizeColumn, DateColumn, ColumnCount };

    explicit TFolderModel(QObject* parent = nullptr);

    // Takes a sorted listing (folders first, `folderCount` of them).
    void SetEntries(std::vector<TFolderEntry> entries, std::int64_t folderCount);
    void SetShowHidden(bool show);

    const TFolderEntry& EntryAt(int row) const {
        return all_[rows_[static_cast<std::size_t>(row)]];
    }
    // Rows [0, FirstFileRow()) are folders, the rest files.
    int FirstFileRow() const { return firstFileRow_; }
    // Entries left out because they are hidden.
    int HiddenLeftOut() const { return static_cast<int>(all_.size() - rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void ChooseRows();

    std::vector<TFolderEntry> all_;
    std::int64_t folderCount_ = 0;
    std::vector<std::uint32_t> rows_; // indices into all_ of the rows shown
    int firstFileRow_ = 0;
    bool showHidden_ = false;
    QIcon folderIcon_, fileIcon_;
    QLocale russian_; // sizes in the window's language, whatever the user's locale
};
