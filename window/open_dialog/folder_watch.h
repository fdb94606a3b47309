// Watches the folder the dialog shows for changes made by other programs (inotify, through Qt's
// watcher) and says so once for a burst of them: 100 ms after the first change, and for a huge
// folder never sooner than a second after the last time, since each time the folder is read
// again whole. One folder at a time; none once stopped.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <string>

class QFileSystemWatcher;
class QTimer;

class TFolderWatch : public QObject {
    Q_OBJECT

public:
    explicit TFolderWatch(QObject* parent);

    // From now on `folder` (as bytes) alone is watched; the changes not yet told are dropped.
    void Watch(const std::string& folder);
    void Stop();
    // The folder holds this many entries: from kHugeFolder on it is read at most once a second.
    void SetEntryCount(std::int64_t entries) { entries_ = entries; }
    // Tells the change again a moment later: the dialog could not read the folder just now.
    void Postpone();
    // The paths the watcher holds, for tests.
    QStringList WatchedPaths() const;

    static constexpr std::int64_t kHugeFolder = 10000;
    static constexpr int kQuietMs = 100;
    static constexpr int kHugeGapMs = 1000;

signals:
    void Changed();

private:
    void Schedule();

    QFileSystemWatcher* watcher_;
    QTimer* timer_;
    QElapsedTimer sinceTold_;
    std::int64_t entries_ = 0;
};
