/*
 * A change in the watched folder goes through Schedule, which starts a single-shot timer; when it
 * runs out, Changed is emitted. The time of telling is noted just before the signal, and a huge
 * folder's gap counts from there.
 */
#include "window/open_dialog/folder_watch.h"

#include "window/texts/visible_name.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>

TFolderWatch::TFolderWatch(QObject* parent) : QObject(parent) {
    watcher_ = new QFileSystemWatcher(this);
    watcher_->setObjectName(QStringLiteral("folderWatch"));
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &TFolderWatch::Schedule);
    connect(timer_, &QTimer::timeout, this, [this] {
        sinceTold_.start();
        emit Changed();
    });
}

void TFolderWatch::Watch(const std::string& folder) {
    Stop();
    if (!folder.empty())
        watcher_->addPath(ShownName(folder));
}

void TFolderWatch::Stop() {
    timer_->stop();
    // With the last telling forgotten, the first change in the next folder waits just kQuietMs,
    // however huge it is.
    sinceTold_.invalidate();
    const QStringList watched = watcher_->directories();
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
}

void TFolderWatch::Postpone() {
    timer_->start(kQuietMs);
}

QStringList TFolderWatch::WatchedPaths() const {
    return watcher_->directories() + watcher_->files();
}

void TFolderWatch::Schedule() {
    if (timer_->isActive())
        return; // the changes that follow are read with the first
    int wait = kQuietMs;
    // Told 300 ms ago, a huge folder waits 700 ms more; told 950 ms ago, it still waits the 100 ms
    // of kQuietMs.
    if (entries_ >= kHugeFolder && sinceTold_.isValid())
        wait = std::max<int>(wait, kHugeGapMs - static_cast<int>(sinceTold_.elapsed()));
    timer_->start(wait);
}
