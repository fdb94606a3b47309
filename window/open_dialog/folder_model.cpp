#include "window/open_dialog/folder_model.h"

#include "window/open_dialog/size_text.h"

#include <QApplication>
#include <QDateTime>
#include <QStyle>

#include <algorithm>
#include <numeric>

TFolderModel::TFolderModel(QObject* parent)
    : QAbstractTableModel(parent),
      folderIcon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
      fileIcon_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

void TFolderModel::SetEntries(std::vector<TFolderEntry> entries, std::int64_t folderCount) {
    beginResetModel();
    all_ = std::move(entries);
    folderCount_ = folderCount;
    SortAll();
    ChooseRows();
    endResetModel();
}

void TFolderModel::sort(int column, Qt::SortOrder order) {
    beginResetModel();
    sortColumn_ = std::clamp(column, 0, ColumnCount - 1);
    sortOrder_ = order;
    SortAll();
    ChooseRows();
    endResetModel();
}

void TFolderModel::SortAll() {
    sorted_.resize(all_.size());
    std::iota(sorted_.begin(), sorted_.end(), 0u);
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    if (sortColumn_ == NameColumn) {
        if (descending) {
            // Folders first still: each of the two runs turned round on its own.
            const auto folders = sorted_.begin() + folderCount_;
            std::reverse(sorted_.begin(), folders);
            std::reverse(folders, sorted_.end());
        }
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
        return a < b;
    });
}

void TFolderModel::SetShowHidden(bool show) {
    if (show == showHidden_)
        return;
    beginResetModel();
    showHidden_ = show;
    ChooseRows();
    endResetModel();
}

void TFolderModel::ChooseRows() {
    rows_.clear();
    rows_.reserve(all_.size());
    firstFileRow_ = 0;
    for (const std::uint32_t i : sorted_) {
        if (all_[i].isHidden && !showHidden_)
            continue;
        rows_.push_back(i);
        if (all_[i].isFolder)
            firstFileRow_ = static_cast<int>(rows_.size());
    }
}

bool TFolderModel::HasEntryNamed(const std::string& name) const {
    return std::any_of(all_.begin(), all_.end(),
                       [&](const TFolderEntry& entry) { return entry.name == name; });
}

std::vector<std::string> TFolderModel::NamesShownAs(const QString& shown) const {
    std::vector<std::string> names;
    for (const TFolderEntry& entry : all_)
        if (entry.ShownName() == shown)
            names.push_back(entry.name);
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
            return QDateTime::fromSecsSinceEpoch(entry.modified)
                .toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == NameColumn)
            return entry.isFolder ? folderIcon_ : fileIcon_;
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
    }
    return {};
}
