#include "window/open_dialog/folder_model.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QStyle>

TFolderModel::TFolderModel(QObject* parent)
    : QAbstractTableModel(parent),
      folderIcon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
      fileIcon_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)),
      russian_(QLocale::Russian) {}

void TFolderModel::SetEntries(std::vector<TFolderEntry> entries, std::int64_t folderCount) {
    beginResetModel();
    all_ = std::move(entries);
    folderCount_ = folderCount;
    ChooseRows();
    endResetModel();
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
    for (std::size_t i = 0; i < all_.size(); ++i) {
        if (all_[i].isHidden && !showHidden_)
            continue;
        rows_.push_back(static_cast<std::uint32_t>(i));
        if (static_cast<std::int64_t>(i) < folderCount_)
            firstFileRow_ = static_cast<int>(rows_.size());
    }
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
            // Qt's Russian text for a count of bytes reads "байты" whatever the number.
            if (entry.size < 1024)
                return QStringLiteral("%1 байт").arg(entry.size);
            return russian_.formattedDataSize(entry.size);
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
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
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
