/*
 * Fills a two-column table from two shared objects: the selection gives the rows and the left
 * column, the preview gives the right one. SetSelection resets the table and drops the old
 * preview; Show then swaps in a new one without a reset, and Advance tells the view which further
 * rows have been worked out. The preview may still be filled while it is shown, so a row's outcome
 * is read only once Done() has passed it, and the start-number refusal only once Finished() is
 * true.
 */
#include "window/preview/preview_model.h"

#include "window/preview/preview_texts.h"
#include "window/texts/visible_name.h"

#include <QFont>

void TPreviewModel::SetSelection(std::shared_ptr<const TSelection> selection) {
    beginResetModel();
    selection_ = std::move(selection);
    preview_.reset();
    shownDone_ = 0;
    endResetModel();
}

void TPreviewModel::Show(std::shared_ptr<const TRenamePreview> preview) {
    preview_ = std::move(preview);
    shownDone_ = 0;
    // Every row's second column may read otherwise now; the view repaints those in view.
    if (rowCount() > 0)
        emit dataChanged(index(0, pcBecomes), index(rowCount() - 1, pcBecomes));
    Advance();
}

void TPreviewModel::Advance() {
    if (!preview_)
        return;
    // With shownDone_ at 3 and Done() at 7, rows 3 to 6 are announced and shownDone_ becomes 7; a
    // call that finds nothing new emits nothing. Done() is capped by the row count, so no index
    // past the table is announced.
    const std::int32_t done = std::min(preview_->Done(), static_cast<std::int32_t>(rowCount()));
    if (done > shownDone_) {
        emit dataChanged(index(shownDone_, pcBecomes), index(done - 1, pcBecomes));
        shownDone_ = done;
    }
}

int TPreviewModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !selection_)
        return 0;
    // The smaller of the two, so that a row the view asks for always has a path behind it.
    return static_cast<int>(std::min<std::int64_t>(
        selection_->count, static_cast<std::int64_t>(selection_->paths.size())));
}

int TPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : pcColumns;
}

const std::string& TPreviewModel::PathAt(std::int32_t row) const {
    return selection_->paths[static_cast<std::size_t>(row)];
}

QString TPreviewModel::BecomesText(std::int32_t row) const {
    if (!preview_ || row >= preview_->Files())
        return {};
    if (row >= preview_->Done())
        return QStringLiteral("…");
    // Read once the preview has finished, which its worker has made known.
    if (preview_->Finished() && preview_->StartNumberRefused())
        return StartNumberRefusedText();
    const TPreviewRow& outcome = preview_->Row(row);
    const std::string bareName(BareName(PathAt(row)));
    std::string earlierName;
    // An index outside the rows leaves earlierName empty instead of reading past the paths.
    if (outcome.outcome == poTakenByEarlier && outcome.earlierFile >= 0 &&
        outcome.earlierFile < rowCount())
        earlierName = BareName(PathAt(outcome.earlierFile));
    return PreviewRowText(outcome, bareName, earlierName);
}

// A row not yet worked out does not count as kept, so its "…" stays upright.
bool TPreviewModel::Kept(std::int32_t row) const {
    if (!preview_ || row >= preview_->Done())
        return false;
    return (preview_->Finished() && preview_->StartNumberRefused()) ||
           KeepsItsName(preview_->Row(row));
}

QVariant TPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto row = static_cast<std::int32_t>(index.row());
    // A file that keeps its name reads apart from the renamed ones, in any palette.
    if (role == Qt::FontRole && index.column() == pcBecomes && Kept(row)) {
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    // The tooltip repeats the cell's text, so a name the view has elided can still be read whole.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (index.column() == pcNow)
        return VisibleNameText(std::string(BareName(PathAt(row))));
    return BecomesText(row);
}

QVariant TPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == pcNow ? QStringLiteral("Сейчас") : QStringLiteral("Станет");
}
