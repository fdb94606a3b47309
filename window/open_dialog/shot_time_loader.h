// The dates of the column «Снято», read off the GUI thread for a folder model and the list that
// shows it: those of the rows in view (and a margin around them) as they come into view, all of
// them once a sort by shot time waits for them, which it then does keeping the selection. A
// batch of dates changes only its own rows; dates read once are kept while the dialog lives.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class QTimer;
class QTreeView;
class TFolderModel;
class TShotTimeCache;
struct TShotRequest;

class TShotTimeLoader : public QObject {
    Q_OBJECT

public:
    TShotTimeLoader(TFolderModel* model, QTreeView* view, QObject* parent);
    ~TShotTimeLoader() override;

    // The folder whose listing the model shows next; a read under way is dropped.
    void Open(const std::string& folder);

    // A read is under way, or about to start: of the rows in view, or of all for a waiting sort.
    bool IsReading() const;
    bool IsReadingAll() const;
    std::int64_t ReadCount() const;
    std::int64_t TotalCount() const;
    // The status line's tail while all the dates are read; empty otherwise.
    QString StatusText(bool choiceWaits) const;

signals:
    // Of a read of all the dates: its start, a step and its end.
    void ProgressChanged();
    // The read of all the dates has ended and the waiting sort, if any, is done.
    void AllRead();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TJob;

    void ViewMoved();
    void ReadInView();
    void ReadAll();
    void Start(TShotRequest request, bool all);
    void TakeBatches(const std::shared_ptr<TJob>& job);
    void Finished(const std::shared_ptr<TJob>& job);
    void SortKeepingSelection();

    TFolderModel* model_;
    QTreeView* view_;
    QObject* viewport_ = nullptr; // the view's, whose resizes bring other rows into view
    QTimer* viewTimer_;           // coalesces the scrolls and resizes of one moment
    QTimer* progressTimer_;       // while all are read
    std::string folder_;
    std::uint64_t listing_ = 0; // counts the folders opened: a batch names entries of one
    std::shared_ptr<TJob> job_;
    int jobFirstRow_ = 0, jobLastRow_ = -1; // of the read in view under way
    std::shared_ptr<TShotTimeCache> cache_;
};
