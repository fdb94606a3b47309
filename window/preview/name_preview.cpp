#include "window/preview/name_preview.h"

#include "window/fit/window_fit.h"
#include "window/preview/preview_texts.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include <algorithm>

namespace {

// The window while the name page is in view: room for some fifteen rows of two names each
// beside and under the page's controls, which stay where they are.
constexpr QSize kGrownWindow(560, 480);
constexpr int kMargin = 8;
constexpr int kCountsTop = 198;
constexpr int kListTop = 218;

} // namespace

TNamePreview::TNamePreview(QWidget& page, QTableView& list, QLabel& counts)
    : page_(page), list_(list), counts_(counts) {
    list_.setModel(&model_);
    list_.setAccessibleName(QStringLiteral("Что станет с файлами"));
    list_.verticalHeader()->hide();
    // Fixed rows: the view then never measures a row, however many there are.
    list_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_.verticalHeader()->setDefaultSectionSize(list_.fontMetrics().height() + 4);
    list_.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    list_.horizontalHeader()->setStretchLastSection(true);
    list_.setColumnWidth(TPreviewModel::pcNow, 180);
    list_.setTextElideMode(Qt::ElideMiddle);
    list_.setWordWrap(false);
    list_.setShowGrid(false);
    list_.setSelectionMode(QAbstractItemView::NoSelection);
    list_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    page_.installEventFilter(this);
}

TNamePreview::~TNamePreview() {
    ++work_->generation; // what is under way stops after its current file
}

void TNamePreview::Begin(TSelection selection, std::function<TPreviewAsk()> ask) {
    selection_ = std::make_shared<const TSelection>(std::move(selection));
    ask_ = std::move(ask);
    model_.SetSelection(selection_);
    counts_.setText(PendingCountsLine(selection_->count));
    Grow();
}

void TNamePreview::Ask(TPreviewAsk ask) {
    if (!selection_)
        return;
    const std::uint64_t generation = ++work_->generation;
    queue_.Post([work = work_, selection = selection_, ask = std::move(ask), generation,
                 receiver = TGuiReceiver(this), self = this] {
        if (work->generation.load() != generation)
            return; // a newer ask came before this one began
        auto preview = std::make_shared<TRenamePreview>(selection->count);
        const std::function<void()> hand = [&] {
            receiver.Post([self, generation, preview] { self->Shown(generation, preview); });
        };
        PreviewRenames(
            *selection, ask, work->listings, *preview,
            [&] { return work->generation.load(std::memory_order_relaxed) != generation; }, hand);
        if (preview->Finished())
            hand();
    });
}

void TNamePreview::Update() {
    if (selection_ && ask_)
        Ask(ask_());
}

void TNamePreview::End() {
    ++work_->generation;
    selection_.reset();
    ask_ = nullptr;
    model_.SetSelection(nullptr);
    counts_.clear();
    // The listings are the worker's: it lets them go, after the job under way.
    queue_.Post([work = work_] { work->listings = TPreviewListings(); });
    Shrink();
}

void TNamePreview::Shown(std::uint64_t generation,
                         const std::shared_ptr<const TRenamePreview>& preview) {
    if (generation != work_->generation.load())
        return;
    if (model_.Shown() != preview.get()) {
        model_.Show(preview);
    } else {
        model_.Advance();
    }
    if (!preview->Finished()) {
        counts_.setText(PendingCountsLine(preview->Files()));
        return;
    }
    counts_.setText(PreviewCountsLine(preview->StartNumberRefused() ? 0 : preview->Renamed(),
                                      preview->Files()));
}

bool TNamePreview::eventFilter(QObject* watched, QEvent* event) {
    // The page hidden: its run has started, or the window goes.
    if (watched == &page_ && event->type() == QEvent::HideToParent && selection_)
        End();
    return QObject::eventFilter(watched, event);
}

void TNamePreview::Grow() {
    QWidget& window = *page_.window();
    if (!grown_) {
        designed_ = window.size();
        grown_ = true;
    }
    // Within the screen's free area, frame included; never smaller than designed.
    const QSize room = FreeArea(window).size() - FrameMargins(window);
    const QSize size = kGrownWindow.boundedTo(room).expandedTo(designed_);
    ResizeWindow(window, size);
    page_.resize(size.width() - 1, size.height());
    const int width = page_.width() - 2 * kMargin;
    counts_.setGeometry(kMargin, kCountsTop, width, counts_.height());
    list_.setGeometry(kMargin, kListTop, width, std::max(0, page_.height() - kListTop - kMargin));
    list_.show();
    counts_.show();
    if (window.isVisible())
        KeepFramedOnScreen(&window);
}

void TNamePreview::Shrink() {
    if (!grown_)
        return;
    grown_ = false;
    QWidget& window = *page_.window();
    list_.hide();
    counts_.hide();
    ResizeWindow(window, designed_);
    page_.resize(designed_.width() - 1, designed_.height());
}
