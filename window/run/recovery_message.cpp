#include "window/run/recovery_message.h"

#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

// Beyond this many names the box would outgrow the screen.
constexpr std::size_t kListedPaths = 20;

QString PathList(const std::vector<std::string>& paths) {
    QString list;
    for (std::size_t i = 0; i < paths.size() && i < kListedPaths; ++i)
        list += QStringLiteral("\n") + QFile::decodeName(QByteArray::fromStdString(paths[i]));
    if (paths.size() > kListedPaths)
        list += QStringLiteral("\n…и ещё %1").arg(paths.size() - kListedPaths);
    return list;
}

std::vector<std::string> NotPutRightPaths(const TRecovery& recovery) {
    std::vector<std::string> paths;
    for (const TFolderRepair& folder : recovery.folders) {
        for (const TUnrepairedFile& file : folder.notPutRight)
            paths.push_back(folder.folderPath + "/" + file.name);
    }
    return paths;
}

} // namespace

QString RecoveryMessageText(const TRecovery& recovery) {
    QString text;
    const std::int32_t putRight = PutRightCount(recovery);
    const std::vector<std::string> notPutRight = NotPutRightPaths(recovery);
    if (putRight > 0 || !notPutRight.empty()) {
        text = QStringLiteral("Прошлое переименование было прервано. Файлов приведено в "
                              "порядок: %1.")
                   .arg(putRight);
        if (!notPutRight.empty()) {
            text += QStringLiteral("\n\nНе удалось привести в порядок, оставлены как есть:") +
                    PathList(notPutRight);
        }
    }
    if (!recovery.unreadable.empty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("Журнал прерванного переименования не читается целиком, по нему "
                               "ничего не сделано:") +
                PathList(recovery.unreadable);
    }
    return text;
}

void ShowRecoveryMessage(const TRecovery& recovery, QWidget* window) {
    const QString text = RecoveryMessageText(recovery);
    if (text.isEmpty())
        return;
    const bool allPutRight = NotPutRightPaths(recovery).empty() && recovery.unreadable.empty();
    QMessageBox box(allPutRight ? QMessageBox::Information : QMessageBox::Warning,
                    QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, window);
    box.setObjectName(QStringLiteral("RecoveryMessage"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
