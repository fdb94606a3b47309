#include "window/run/refusal_texts.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Names are bytes as the file system holds them; shown as the file views show them.
QString NameText(const std::string& name) {
    return QStringLiteral("«%1»").arg(QFile::decodeName(QByteArray::fromStdString(name)));
}

QString NotPermittedText(int systemError) {
    switch (systemError) {
    case EROFS:
        return QStringLiteral("файловая система доступна только для чтения");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    default:
        return QStringLiteral("нет прав на переименование");
    }
}

} // namespace

QString RefusedLine(std::size_t refused, std::int32_t visited) {
    return QStringLiteral("Не переименованы: %1 из %2").arg(refused).arg(visited);
}

QString RefusalReasonText(const TRefusal& refusal) {
    QString text;
    switch (refusal.reason) {
    case rfNameTaken:
        text = QStringLiteral("имя %1 уже занято").arg(NameText(refusal.newName));
        break;
    case rfNameNotAllowed:
        text = QStringLiteral("имя %1 недопустимо").arg(NameText(refusal.newName));
        break;
    case rfFileGone:
        text = QStringLiteral("файл не найден");
        break;
    case rfNotPermitted:
        text = NotPermittedText(refusal.systemError);
        break;
    case rfOtherError:
        // strerror speaks the user's language where the system has the translation.
        text = refusal.systemError == 0
                   ? QStringLiteral("ошибка")
                   : QStringLiteral("ошибка: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(refusal.systemError)));
        break;
    }
    if (!refusal.leftAs.empty())
        text += QStringLiteral("; файл оставлен под именем %1").arg(NameText(refusal.leftAs));
    return text;
}

QString RefusalListLine(const TRefusal& refusal) {
    return QStringLiteral("%1: %2").arg(NameText(refusal.bareName), RefusalReasonText(refusal));
}

QString RefusalListText(const std::vector<TRefusal>& refusals, std::size_t shown) {
    QStringList lines;
    const std::size_t listed = std::min(shown, refusals.size());
    for (std::size_t i = 0; i < listed; ++i)
        lines << RefusalListLine(refusals[i]);
    if (listed < refusals.size())
        lines << QStringLiteral("…и ещё %1").arg(refusals.size() - listed);
    return lines.join(QLatin1Char('\n'));
}
