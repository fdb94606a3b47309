/*
 * Turns the counts and row outcomes of a preview into the words shown on the page. Reasons for
 * keeping a name pass through Kept, which gives them one common beginning, and names pass through
 * VisibleNameText, in guillemets where they stand inside a sentence. PreviewRowText hands
 * poRefused on to RefusalReasonText and words the other outcomes itself.
 */
#include "window/preview/preview_texts.h"

#include "window/run/refusal_texts.h"
#include "window/texts/visible_name.h"

namespace {

QString NameText(std::string_view name) {
    return QStringLiteral("«%1»").arg(VisibleNameText(std::string(name)));
}

QString Kept(const QString& why) {
    return QStringLiteral("остаётся: ") + why;
}

} // namespace

QString PreviewCountsLine(std::int32_t renamed, std::int32_t files) {
    return QStringLiteral("Будет переименовано: %1 из %2").arg(renamed).arg(files);
}

QString PendingCountsLine(std::int32_t files) {
    return QStringLiteral("Будет переименовано: … из %1").arg(files);
}

// A pending row is not kept, as its outcome is not known yet. An outcome added to the enum later
// counts as kept unless it is excluded here.
bool KeepsItsName(const TPreviewRow& row) {
    return row.outcome != poPending && row.outcome != poRenamed;
}

QString StartNumberRefusedText() {
    return Kept(QStringLiteral("начальный номер не число"));
}

QString PreviewRowText(const TPreviewRow& row, const std::string& bareName,
                       const std::string& earlierName) {
    switch (row.outcome) {
    case poPending:
        return QStringLiteral("…");
    case poRenamed:
        return VisibleNameText(std::string(row.newName));
    case poSameName:
        return Kept(QStringLiteral("новое имя то же"));
    case poNoDot:
        return Kept(QStringLiteral("в имени нет точки"));
    case poTakenByOther:
        // The holder named only where it is spelt otherwise: "X1.TXT" where "x1.txt" was wanted.
        return Kept(row.detail.empty() || row.detail == row.newName
                        ? QStringLiteral("имя %1 занято").arg(NameText(row.newName))
                        : QStringLiteral("имя %1 занято файлом %2")
                              .arg(NameText(row.newName), NameText(row.detail)));
    case poTakenByEarlier:
        return Kept(QStringLiteral("имя %1 раньше получит файл %2")
                        .arg(NameText(row.newName), NameText(earlierName)));
    case poTooLong:
        return Kept(QStringLiteral("слишком длинное имя"));
    case poCharacter:
        return Kept(
            QStringLiteral("на этом носителе в имени не может быть %1").arg(NameText(row.detail)));
    // The one case that leaves the switch: its words come from the refusal built below.
    case poRefused:
        break;
    }
    // Only these four fields are filled. The holder's name and the names of files left behind keep
    // what a new TRefusal has, as a preview row passes on none of them here.
    TRefusal refusal;
    refusal.bareName = bareName;
    refusal.newName.assign(row.newName);
    refusal.reason = row.reason;
    refusal.systemError = row.systemError;
    return Kept(RefusalReasonText(refusal));
}
