#include "window/run/refusal_texts.h"

#include "window/texts/system_error_text.h"
#include "window/texts/visible_name.h"

#include <QHash>
#include <QStringList>

#include <cerrno>

namespace {

// Names are bytes as the file system holds them; shown as the file views show them, each on
// the one line of its file.
QString NameText(const std::string& name) {
    return QStringLiteral("«%1»").arg(VisibleNameText(name));
}

// The files stand under their reason's heading.
constexpr QLatin1String kListIndent("    ");

} // namespace

QString RefusedLine(std::size_t refused, std::int32_t visited) {
    return QStringLiteral("Не переименованы: %1 из %2").arg(refused).arg(visited);
}

namespace {

// The words of the reason that every file refused for it shares: the list's heading.
QString SharedReasonText(const TRefusal& refusal) {
    switch (refusal.reason) {
    case rfNameTaken:
        return QStringLiteral("имя уже занято");
    case rfNameNotAllowed:
        // EINVAL says no more than the words do already.
        return refusal.systemError != 0 && refusal.systemError != EINVAL
                   ? QStringLiteral("имя недопустимо: ") + SystemErrorText(refusal.systemError)
                   : QStringLiteral("имя недопустимо");
    case rfFileGone:
        return QStringLiteral("файл не найден");
    case rfNotPermitted:
        return refusal.systemError == 0 ? QStringLiteral("нет прав на переименование")
                                        : SystemErrorText(refusal.systemError);
    case rfOtherError:
        // The program's own words: the C library has none in Russian on most machines.
        return refusal.systemError == 0 ? QStringLiteral("ошибка")
                                        : SystemErrorText(refusal.systemError);
    case rfEndNotHeld:
        return QStringLiteral(
            "имя кончается точкой или пробелом, а эта файловая система таких имён не хранит");
    case rfNameNotStored:
        return QStringLiteral("имя нельзя записать на этот носитель");
    }
    return QStringLiteral("ошибка");
}

// Where the run left the file, or an empty file of its own, other than under its old name.
QString LeftBehindText(const TRefusal& refusal) {
    QString text;
    if (!refusal.leftAs.empty())
        text += QStringLiteral("; файл оставлен под именем %1").arg(NameText(refusal.leftAs));
    if (!refusal.emptyFileLeftAs.empty()) {
        text += QStringLiteral("; под именем %1 остался пустой файл")
                    .arg(NameText(refusal.emptyFileLeftAs));
    }
    return text;
}

bool ConcernsTheNewName(TRefusalReason reason) {
    return reason == rfNameTaken || reason == rfNameNotAllowed || reason == rfNameNotStored;
}

// One file under its reason's heading: the old name, and the new one where the reason is about
// it, with the file that holds it.
QString RefusalFileText(const TRefusal& refusal) {
    QString text = NameText(refusal.bareName);
    if (ConcernsTheNewName(refusal.reason))
        text += QStringLiteral(" → ") + NameText(refusal.newName);
    if (refusal.reason == rfNameTaken && !refusal.holderName.empty())
        text += QStringLiteral(", занято файлом ") + NameText(refusal.holderName);
    return text + LeftBehindText(refusal);
}

} // namespace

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
        if (refusal.systemError != 0 && refusal.systemError != EINVAL)
            text += QStringLiteral(": ") + SystemErrorText(refusal.systemError);
        break;
    case rfNameNotStored:
        text = QStringLiteral("имя %1 нельзя записать на этот носитель")
                   .arg(NameText(refusal.newName));
        break;
    default:
        text = SharedReasonText(refusal);
        break;
    }
    return text + LeftBehindText(refusal);
}

QString RefusalListLine(const TRefusal& refusal) {
    return QStringLiteral("%1: %2").arg(NameText(refusal.bareName), RefusalReasonText(refusal));
}

QString RefusalListText(const std::vector<TRefusal>& refusals) {
    // Each reason with its files, in the order the reasons first came.
    QHash<QString, qsizetype> groupOf;
    std::vector<std::pair<QString, QStringList>> groups;
    for (const TRefusal& refusal : refusals) {
        const QString reason = SharedReasonText(refusal);
        auto found = groupOf.constFind(reason);
        if (found == groupOf.cend()) {
            found = groupOf.insert(reason, qsizetype(groups.size()));
            groups.emplace_back(reason, QStringList());
        }
        groups[std::size_t(*found)].second << kListIndent + RefusalFileText(refusal);
    }
    QStringList lines;
    lines.reserve(qsizetype(refusals.size() + groups.size()));
    for (auto& [reason, files] : groups) {
        QString heading = reason;
        heading[0] = heading[0].toUpper();
        lines << QStringLiteral("%1 (%2):").arg(heading).arg(files.size());
        lines << files;
    }
    return lines.join(QLatin1Char('\n'));
}
