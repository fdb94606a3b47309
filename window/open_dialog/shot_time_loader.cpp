#include "window/open_dialog/shot_time_loader.h"

#include "shot_time/folder_shot_times.h"
#include "window/open_dialog/folder_model.h"
#include "window/threads/off_gui_thread.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Rows read around those in view, at least: a page up or down finds its dates read.
constexpr int kMarginAtLeast = 32;

} // namespace

struct TShotTimeLoader::TJob {
    TShotReadProgress progress;
    std::int64_t total = 0;
    bool all = false;
    std::uint64_t listing = 0;
    // Batches the reading threads handed over and the GUI thread has not taken yet: one queued
    // call brings all that came meanwhile.
    std::mutex lock;
    std::vector<TShotResult> pending;
    bool posted = false;
};

TShotTimeLoader::TShotTimeLoader(TFolderModel* model, QTreeView* view, QObject* parent)
    : QObject(parent), model_(model), view_(view), viewTimer_(new QTimer(this)),
      progressTimer_(new QTimer(this)), cache_(std::make_shared<TShotTimeCache>()) {
    viewTimer_->setSingleShot(true);
    viewTimer_->setInterval(20);
    progressTimer_->setInterval(100);
    connect(viewTimer_, &QTimer::timeout, this, &TShotTimeLoader::ReadInView);
    connect(progressTimer_, &QTimer::timeout, this, &TShotTimeLoader::ProgressChanged);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TShotTimeLoader::ViewMoved);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        jobLastRow_ = -1; // the rows of a read in view under way are other rows now
        ViewMoved();
    });
    connect(model_, &TFolderModel::ShotSortWaiting, this, &TShotTimeLoader::ReadAll);
    viewport_ = view_->viewport();
    viewport_->installEventFilter(this);
}

TShotTimeLoader::~TShotTimeLoader() {
    // A read still going ends by itself; nobody waits for it.
    if (job_)
        job_->progress.stop = true;
}

void TShotTimeLoader::Open(const std::string& folder) {
    const bool wasReadingAll = IsReadingAll();
    if (job_)
        job_->progress.stop = true; // it ends by itself; its dates are dropped
    job_.reset();
    folder_ = folder;
    ++listing_;
    jobLastRow_ = -1;
    viewTimer_->stop();
    progressTimer_->stop();
    if (wasReadingAll)
        emit ProgressChanged();
}

bool TShotTimeLoader::IsReading() const {
    return job_ || viewTimer_->isActive();
}

bool TShotTimeLoader::IsReadingAll() const {
    return job_ && job_->all;
}

std::int64_t TShotTimeLoader::ReadCount() const {
    return job_ ? job_->progress.done.load() : 0;
}

std::int64_t TShotTimeLoader::TotalCount() const {
    return job_ ? job_->total : 0;
}

QString TShotTimeLoader::StatusText(bool choiceWaits) const {
    if (!IsReadingAll())
        return {};
    const QString read = QStringLiteral("%1 из %2").arg(ReadCount()).arg(TotalCount());
    if (choiceWaits) {
        return QStringLiteral(". Выбор будет открыт, когда файлы встанут по дате съёмки: "
                              "прочитано дат %1")
            .arg(read);
    }
    if (model_->IsShotSortWaiting()) {
        return QStringLiteral(". Сортировка по дате съёмки ждёт чтения дат: прочитано %1")
            .arg(read);
    }
    return QStringLiteral(". Чтение дат съёмки: прочитано %1").arg(read);
}

bool TShotTimeLoader::eventFilter(QObject* watched, QEvent* event) {
    // By the pointer kept: the viewport's last events come while the view is being destroyed.
    if (watched == viewport_ && event->type() == QEvent::Resize)
        ViewMoved();
    return QObject::eventFilter(watched, event);
}

void TShotTimeLoader::ViewMoved() {
    if (!folder_.empty() && model_->HasShotTimeFiles())
        viewTimer_->start();
}

void TShotTimeLoader::ReadInView() {
    if (folder_.empty() || !model_->HasShotTimeFiles() || IsReadingAll())
        return;
    const QRect area = view_->viewport()->rect();
    const int x = std::max(0, view_->columnViewportPosition(TFolderModel::NameColumn));
    const QModelIndex top = view_->indexAt(QPoint(x, area.top()));
    if (!top.isValid())
        return;
    const QModelIndex bottom = view_->indexAt(QPoint(x, area.bottom()));
    const int last = bottom.isValid() ? bottom.row() : model_->rowCount() - 1;
    const int margin = std::max(last - top.row() + 1, kMarginAtLeast);
    const int from = std::max(0, top.row() - margin);
    const int to = std::min(model_->rowCount() - 1, last + margin);
    if (job_) {
        if (from >= jobFirstRow_ && to <= jobLastRow_)
            return; // the read under way has these rows
        // It ends after the file it is at; its end reads the rows in view then.
        job_->progress.stop = true;
        return;
    }
    TShotRequest request = model_->UnreadShotTimes(from, to);
    if (request.Count() == 0)
        return;
    jobFirstRow_ = from;
    jobLastRow_ = to;
    Start(std::move(request), false);
}

void TShotTimeLoader::ReadAll() {
    if (folder_.empty() || IsReadingAll())
        return;
    if (job_)
        job_->progress.stop = true; // the read in view gives way; what it read is kept
    job_.reset();
    TShotRequest request = model_->UnreadShotTimes();
    if (request.Count() == 0) {
        if (model_->IsShotSortWaiting())
            SortKeepingSelection();
        emit AllRead();
        return;
    }
    Start(std::move(request), true);
}

void TShotTimeLoader::Start(TShotRequest request, bool all) {
    auto job = std::make_shared<TJob>();
    job->total = static_cast<std::int64_t>(request.Count());
    job->all = all;
    job->listing = listing_;
    job_ = job;
    // The batches come back as the end does, and are dropped with the loader.
    RunOffGuiThread(
        this,
        [this, job, receiver = TGuiReceiver(this), cache = cache_, folder = folder_,
         request = std::move(request)] {
            ReadShotTimes(folder, request, *cache, job->progress,
                          [&](std::vector<TShotResult> dates) {
                              const std::lock_guard lock(job->lock);
                              job->pending.insert(job->pending.end(), dates.begin(), dates.end());
                              if (job->posted)
                                  return;
                              job->posted = true;
                              receiver.Post([this, job] { TakeBatches(job); });
                          });
            return job->progress.done.load();
        },
        [this, job](std::int64_t) { Finished(job); });
    if (all) {
        progressTimer_->start();
        emit ProgressChanged();
    }
}

void TShotTimeLoader::TakeBatches(const std::shared_ptr<TJob>& job) {
    std::vector<TShotResult> dates;
    {
        const std::lock_guard lock(job->lock);
        dates.swap(job->pending);
        job->posted = false;
    }
    // A read that gave way to another still brings dates of the same entries.
    if (job->listing == listing_)
        model_->SetShotTimes(dates);
}

void TShotTimeLoader::Finished(const std::shared_ptr<TJob>& job) {
    TakeBatches(job);
    if (job != job_)
        return;
    job_.reset();
    if (job->all)
        progressTimer_->stop();
    if (model_->IsShotSortWaiting()) {
        // Photos shown meanwhile (the hidden ones) are read next; the sort waits for them too.
        if (model_->UnreadShotTimeCount() > 0) {
            ReadAll();
            return;
        }
        SortKeepingSelection();
    }
    if (job->all) {
        emit ProgressChanged();
        emit AllRead();
    }
    ReadInView();
}

void TShotTimeLoader::SortKeepingSelection() {
    // The files selected while the sort waited stay selected, now in the order of their dates.
    QItemSelectionModel* selectionModel = view_->selectionModel();
    std::vector<std::uint32_t> selected;
    for (const QItemSelectionRange& range : selectionModel->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected.push_back(model_->IndexAt(row));
    }
    const QModelIndex currentIndex = view_->currentIndex();
    const int current =
        currentIndex.isValid() ? static_cast<int>(model_->IndexAt(currentIndex.row())) : -1;
    model_->sort(TFolderModel::ShotColumn, model_->SortOrder());
    if (selected.empty() && current < 0)
        return;
    std::vector<int> rows;
    for (const std::uint32_t index : selected) {
        if (model_->RowOfIndex(index) >= 0)
            rows.push_back(model_->RowOfIndex(index));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        selection.select(model_->index(rows[i], 0), model_->index(rows[end - 1], lastColumn));
        i = end;
    }
    if (current >= 0 && model_->RowOfIndex(static_cast<std::uint32_t>(current)) >= 0) {
        selectionModel->setCurrentIndex(
            model_->index(model_->RowOfIndex(static_cast<std::uint32_t>(current)), 0),
            QItemSelectionModel::NoUpdate);
    }
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
}
