// The rows of the name page's preview: each chosen file, in the run's order, with what the run
// would make of it. Only the rows in view are ever asked for; each reads the preview's row as
// its worker has left it.
#pragma once

#include "engine/chosen_paths.h"
#include "engine/rename_preview.h"

#include <QAbstractTableModel>

#include <memory>

class TPreviewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TColumn { pcNow, pcBecomes, pcColumns };

    explicit TPreviewModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The files of the page; no preview yet.
    void SetSelection(std::shared_ptr<const TSelection> selection);
    // The rows of `preview` from now on, as far as they are done.
    void Show(std::shared_ptr<const TRenamePreview> preview);
    // More rows of the preview shown are done.
    void Advance();
    const TRenamePreview* Shown() const { return preview_.get(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString BecomesText(std::int32_t row) const;
    bool Kept(std::int32_t row) const;
    const std::string& PathAt(std::int32_t row) const;

    std::shared_ptr<const TSelection> selection_;
    std::shared_ptr<const TRenamePreview> preview_;
    std::int32_t shownDone_ = 0; // the rows whose text the view has been told of
};
