#include "window/open_dialog/dialog_settings.h"

#include "window/open_dialog/folder_model.h"
#include "window/threads/off_gui_thread.h"

#include <QCoreApplication>
#include <QSettings>

#include <memory>

namespace {

// $XDG_CONFIG_HOME/zelumbar/open-dialog.conf: the folder named as the program's file and its
// state folder are, in plain ASCII, whatever title the application shows.
std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QStringLiteral("zelumbar"), QStringLiteral("open-dialog"));
}

// The writes one after another on one thread, in the order they were asked for: two quick
// clicks on a column keep the second sort.
TSerialQueue& Writer() {
    static TSerialQueue writer;
    return writer;
}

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
    Writer().Flush();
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
    Writer().Post([kept] { Write(kept); });
}
