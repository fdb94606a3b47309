#include "window/open_dialog/dialog_settings.h"

#include "window/open_dialog/folder_model.h"

#include <QCoreApplication>
#include <QSettings>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// $XDG_CONFIG_HOME/zelumbar/open-dialog.conf: the folder named as the program's file and its
// state folder are, in plain ASCII, whatever title the application shows.
std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QStringLiteral("zelumbar"), QStringLiteral("open-dialog"));
}

std::mutex WritesLock;
std::condition_variable WritesDone;
int WritesPending = 0;
// The writes one after another, in the order they were asked for: two quick clicks on a
// column keep the second sort, not whichever thread ended last.
std::uint64_t WritesAsked = 0, WritesEnded = 0;

void Write(const TDialogSettings& kept) {
    const std::unique_ptr<QSettings> file = OpenSettings();
    QSettings& settings = *file;
    if (!kept.folder.empty())
        settings.setValue(QStringLiteral("folder"), QByteArray::fromStdString(kept.folder));
    settings.setValue(QStringLiteral("sortColumn"), kept.sortColumn);
    settings.setValue(QStringLiteral("sortDescending"), kept.sortOrder == Qt::DescendingOrder);
    settings.sync();
}

} // namespace

void WaitForDialogSettingsWritten() {
    std::unique_lock lock(WritesLock);
    WritesDone.wait(lock, [] { return WritesPending == 0; });
}

TDialogSettings LoadDialogSettings() {
    WaitForDialogSettingsWritten();
    const std::unique_ptr<QSettings> file = OpenSettings();
    QSettings& settings = *file;
    TDialogSettings kept;
    if (settings.status() != QSettings::NoError)
        return kept;
    kept.folder = settings.value(QStringLiteral("folder")).toByteArray().toStdString();
    const int column = settings.value(QStringLiteral("sortColumn"), 0).toInt();
    kept.sortColumn = column >= 0 && column < TFolderModel::ColumnCount ? column : 0;
    kept.sortOrder = settings.value(QStringLiteral("sortDescending"), false).toBool()
                         ? Qt::DescendingOrder
                         : Qt::AscendingOrder;
    return kept;
}

void KeepDialogSettings(const TDialogSettings& kept) {
    std::uint64_t turn = 0;
    {
        const std::lock_guard lock(WritesLock);
        ++WritesPending;
        turn = WritesAsked++;
    }
    std::thread([kept, turn] {
        {
            std::unique_lock lock(WritesLock);
            WritesDone.wait(lock, [turn] { return WritesEnded == turn; });
        }
        Write(kept);
        const std::lock_guard lock(WritesLock);
        --WritesPending;
        ++WritesEnded;
        WritesDone.notify_all();
    }).detach();
}
