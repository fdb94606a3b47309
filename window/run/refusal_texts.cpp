#include "window/run/refusal_texts.h"

#include "window/texts/system_error_text.h"
#include "window/texts/visible_name.h"

#include <QStringList>

#include <cerrno>

namespace {

// Names are bytes as the file system holds them; shown as the file views show them, each on
// the one line of its file.
QString NameText(const std::string& name) {
    return QStringLiteral("«%1»").arg(VisibleNameText(name));
}

} // namespace

QString RefusedLine(std::size_t refused, std::int32_t visited) {
    return QStringLiteral("Не переименованы: %1 из %2").arg(refused).arg(visited);
}

QString RefusalReasonText(const TRefusal& refusal) {
    QString text;
    switch (refusal.reason) {
    case rfNameTaken:
        // The holder as spelt on disk: where "x1.txt" was wanted, "X1.TXT" may hold it.
        text = refusal.holderName.empty()
                   ? QStringLiteral("имя %1 уже занято").arg(NameText(refusal.newName))
                   : QStringLiteral("имя %1 уже занято файлом %2")
                         .arg(NameText(refusal.newName), NameText(refusal.holderName));
        break;
    case rfNameNotAllowed:
        text = QStringLiteral("имя %1 недопустимо").arg(NameText(refusal.newName));
        // EINVAL says no more than the line does already.
        if (refusal.systemError != 0 && refusal.systemError != EINVAL)
            text += QStringLiteral(": ") + SystemErrorText(refusal.systemError);
        break;
    case rfFileGone:
        text = QStringLiteral("файл не найден");
        break;
    case rfNotPermitted:
        text = refusal.systemError == 0 ? QStringLiteral("нет прав на переименование")
                                        : SystemErrorText(refusal.systemError);
        break;
    case rfOtherError:
        // The program's own words: the C library has none in Russian on most machines.
        text = refusal.systemError == 0 ? QStringLiteral("ошибка")
                                        : SystemErrorText(refusal.systemError);
        break;
    case rfEndNotHeld:
        text = QStringLiteral(
            "имя кончается точкой или пробелом, а эта файловая система таких имён не хранит");
        break;
    }
    if (!refusal.leftAs.empty())
        text += QStringLiteral("; файл оставлен под именем %1").arg(NameText(refusal.leftAs));
    if (!refusal.emptyFileLeftAs.empty()) {
        text += QStringLiteral("; под именем %1 остался пустой файл")
                    .arg(NameText(refusal.emptyFileLeftAs));
    }
    return text;
}

QString RefusalListLine(const TRefusal& refusal) {
    return QStringLiteral("%1: %2").arg(NameText(refusal.bareName), RefusalReasonText(refusal));
}

QString RefusalListText(const std::vector<TRefusal>& refusals) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(refusals.size()));
    for (const TRefusal& refusal : refusals)
        lines << RefusalListLine(refusal);
    return lines.join(QLatin1Char('\n'));
}
