#include "window/open_dialog/dialog_settings.h"

#include "window/open_dialog/folder_model.h"

#include <QCoreApplication>
#include <QSettings>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The program's name is its configuration folder; the dialog's file is its own within it.
std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QCoreApplication::applicationName(),
                                       QStringLiteral("open-dialog"));
}

std::mutex WritesLock;
std::condition_variable WritesDone;
int WritesPending = 0;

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
    {
        const std::lock_guard lock(WritesLock);
        ++WritesPending;
    }
    std::thread([kept] {
        Write(kept);
        const std::lock_guard lock(WritesLock);
        --WritesPending;
        WritesDone.notify_all();
    }).detach();
}
