// The preview on the name page: while the user types the new name or extension and sets the
// options, each chosen file in the run's order with what the run would make of it, and the
// line «Будет переименовано: N из M». Each ask is worked out on the page's own worker thread
// (window/threads), a newer ask superseding the one under way, and its rows are shown as they
// come; the view asks only for the rows in view. While the page is in view the window is
// larger, to hold it, and fitted on its screen; the page's controls keep their places.
#pragma once

#include "engine/chosen_paths.h"
#include "engine/rename_preview.h"
#include "window/preview/preview_model.h"
#include "window/threads/off_gui_thread.h"

#include <QObject>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QTableView;
class QWidget;

class TNamePreview : public QObject {
    Q_OBJECT

public:
    // `page` is the name page, `list` and `counts` the preview's widgets on it.
    TNamePreview(QWidget& page, QTableView& list, QLabel& counts);
    ~TNamePreview() override;

    // The files the page's run would rename, in its order, and what `ask` gives: the run the
    // page would start, with its text and options as they stand.
    void Begin(TSelection selection, std::function<TPreviewAsk()> ask);
    // Works out what the run would do with `ask` now, superseding any ask before.
    void Ask(TPreviewAsk ask);
    // Works nothing out any more, until the next ask.
    void Stop() { ++work_->generation; }
    // Works nothing out any more and lets the files and the listings go.
    void End();

    TPreviewModel& Model() { return model_; }

public slots:
    // Asks the page as it stands now, after a keystroke or a click of a toggle.
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the worker's jobs share with the page: the ask they are for, and the folders they
    // have listed, used on the worker's thread alone.
    struct TWork {
        std::atomic<std::uint64_t> generation{0};
        TPreviewListings listings;
    };

    void Shown(std::uint64_t generation, const std::shared_ptr<const TRenamePreview>& preview);
    void Grow();
    void Shrink();

    QWidget& page_;
    QTableView& list_;
    QLabel& counts_;
    TPreviewModel model_;
    std::shared_ptr<const TSelection> selection_;
    std::function<TPreviewAsk()> ask_;
    std::shared_ptr<TWork> work_ = std::make_shared<TWork>();
    QSize designed_;
    bool grown_ = false;
    // Last, so that it ends, running what is left, before what its jobs report to.
    TSerialQueue queue_;
};
