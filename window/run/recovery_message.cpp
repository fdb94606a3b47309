/*
 * Puts together the report on an interrupted run and shows it in a modal box. RecoveryMessageText
 * gathers the sections in a fixed order, folders, waiting journals, unreadable journals, then
 * those of another user, and parts them with a blank line. ShowRecoveryMessage opens no box for an
 * empty text; otherwise it picks the icon through AllPutRight, fits the box to the text and waits
 * until the user closes it.
 */
#include "window/run/recovery_message.h"

#include "window/fit/window_fit.h"
#include "window/texts/system_error_text.h"
#include "window/texts/visible_name.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// "Heading (2):" and the names under it, one a line. Names, paths and labels are shown with
// their control characters visible throughout: a name holding a line break must not read as two.
QString NameList(const QString& heading, const std::vector<std::string>& names) {
    // `heading` must hold a %1 for the count. It is filled in before any name is added, so a name
    // that itself contains "%1" is left as it is.
    QString text = heading.arg(names.size());
    for (const std::string& name : names)
        text += QStringLiteral("\n") + VisibleNameText(name);
    return text;
}

// "/media/карта/DCIM (карта «CARD»)", or the path alone where the label is not known.
QString FolderText(const std::string& path, const std::string& label) {
    QString text = VisibleNameText(path);
    if (!label.empty())
        text += QStringLiteral(" (карта «%1»)").arg(VisibleNameText(label));
    return text;
}

// The folder's line comes first, then a part for each list that is not empty. Each part begins
// with its own line break, so a part left out leaves no gap and the section has no blank line
// inside, which would read as the start of another section.
QString FolderSection(const TFolderRepair& folder) {
    QString text = QStringLiteral("Папка: ") + FolderText(folder.folderPath, folder.volumeLabel);
    if (!folder.putRight.empty()) {
        text += QStringLiteral("\nПриведены в порядок (%1):").arg(folder.putRight.size());
        for (const TRepairedFile& file : folder.putRight) {
            // Equal names mean that the file stands under the name it had, so it is printed once:
            // "a.jpg" and "a.jpg" give "a.jpg — прежнее имя", while "a.jpg" and "b.jpg" give
            // "a.jpg → b.jpg".
            text += file.before == file.after
                        ? QStringLiteral("\n%1 — прежнее имя").arg(VisibleNameText(file.before))
                        : QStringLiteral("\n%1 → %2")
                              .arg(VisibleNameText(file.before), VisibleNameText(file.after));
        }
    }
    if (!folder.notPutRight.empty()) {
        text += QStringLiteral("\nНе удалось привести в порядок, оставлены как есть (%1):")
                    .arg(folder.notPutRight.size());
        for (const TUnrepairedFile& file : folder.notPutRight) {
            // Zero is not success here: it means that there is no system error to put into words,
            // the file being none of the interrupted run's.
            const QString why = file.error != 0
                                    ? SystemErrorText(file.error)
                                    : QStringLiteral("файл не из прерванного переименования");
            // Both texts go into one arg call. With chained calls, a "%2" inside the file's name
            // would be taken as the place for the reason.
            text += QStringLiteral("\n%1 — %2").arg(VisibleNameText(file.name), why);
        }
    }
    // Only a number is held for these files, so they are counted and not listed.
    if (folder.neverReached > 0) {
        text += QStringLiteral("\nНе тронуты прерванным переименованием, остались с прежними "
                               "именами: %1")
                    .arg(folder.neverReached);
    }
    if (!folder.emptied.empty()) {
        text += QStringLiteral("\n") +
                NameList(QStringLiteral("Пусты после отключения носителя, их содержимое не "
                                        "записано на него (%1):"),
                         folder.emptied);
    }
    if (!folder.doubled.empty()) {
        text += QStringLiteral("\nЗаписаны на носителе под двумя именами, оставлены как есть — "
                               "проверьте носитель (fsck) прежде чем удалять какое-либо из них "
                               "(%1):")
                    .arg(folder.doubled.size());
        for (const TRepairedFile& file : folder.doubled) {
            text += QStringLiteral("\n%1 → %2")
                        .arg(VisibleNameText(file.before), VisibleNameText(file.after));
        }
    }
    if (!folder.missing.empty()) {
        text += QStringLiteral("\n") +
                NameList(QStringLiteral("Не найдены ни под прежним, ни под новым именем (%1):"),
                         folder.missing);
    }
    return text;
}

// A known label means that the user is told which card to insert; without one, only the folder's
// path can be named.
QString KeptSection(const TKeptJournal& kept) {
    if (!kept.volumeLabel.empty()) {
        return QStringLiteral("Ждёт карту «%1» (папка %2): её файлы будут приведены в порядок "
                              "при запуске программы, когда карта будет вставлена.")
            .arg(VisibleNameText(kept.volumeLabel), VisibleNameText(kept.folderPath));
    }
    return QStringLiteral("Ждёт папку %1: её файлы будут приведены в порядок при запуске "
                          "программы, когда папка будет доступна.")
        .arg(VisibleNameText(kept.folderPath));
}

// Decides between the information and the warning icon. Files never reached do not count against
// it, as they simply keep their old names: three files put right and five never reached still give
// true, while a single emptied file or a waiting journal gives false.
bool AllPutRight(const TRecovery& recovery) {
    for (const TFolderRepair& folder : recovery.folders) {
        if (!folder.notPutRight.empty() || !folder.emptied.empty() || !folder.doubled.empty() ||
            !folder.missing.empty())
            return false;
    }
    return recovery.unreadable.empty() && recovery.notOwned.empty() && recovery.kept.empty();
}

} // namespace

QString RecoveryMessageText(const TRecovery& recovery) {
    QStringList sections;
    // Unreadable journals or those of another user do not bring up this heading by themselves;
    // their sections then open the message.
    if (!recovery.folders.empty() || !recovery.kept.empty()) {
        QString heading = QStringLiteral("Прошлое переименование было прервано.");
        // With waiting journals alone the count is left out, as it would only report on folders
        // that were not dealt with.
        if (!recovery.folders.empty()) {
            heading +=
                QStringLiteral(" Файлов приведено в порядок: %1.").arg(PutRightCount(recovery));
        }
        sections << heading;
    }
    for (const TFolderRepair& folder : recovery.folders)
        sections << FolderSection(folder);
    for (const TKeptJournal& kept : recovery.kept)
        sections << KeptSection(kept);
    if (!recovery.unreadable.empty()) {
        // This heading has no count, so the paths are added here and not by NameList, which fills
        // in a %1.
        QString text = QStringLiteral("Журнал прерванного переименования не читается целиком, "
                                      "по нему ничего не сделано:");
        for (const std::string& path : recovery.unreadable)
            text += QStringLiteral("\n") + VisibleNameText(path);
        sections << text;
    }
    if (!recovery.notOwned.empty()) {
        sections << NameList(
            QStringLiteral("Журналы другого пользователя отложены, не прочитаны (%1):"),
            recovery.notOwned);
    }
    // With no sections the result is an empty string, which ShowRecoveryMessage takes as nothing
    // to tell.
    return sections.join(QStringLiteral("\n\n"));
}

void ShowRecoveryMessage(const TRecovery& recovery, QWidget* window) {
    const QString text = RecoveryMessageText(recovery);
    if (text.isEmpty())
        return;
    // The box lives on the stack and owns the widgets created below, so they go with it when the
    // function returns after exec.
    QDialog box(window);
    box.setObjectName(QStringLiteral("RecoveryMessage"));
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setWindowModality(Qt::ApplicationModal);
    auto* icon = new QLabel(&box);
    const QStyle::StandardPixmap kind =
        AllPutRight(recovery) ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxWarning;
    const int iconSize = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(kind, nullptr, &box).pixmap(iconSize));
    // Keeps the icon beside the first lines when the text makes the box tall.
    icon->setAlignment(Qt::AlignTop);
    auto* message = new QPlainTextEdit(&box);
    message->setObjectName(QStringLiteral("RecoveryMessageText"));
    message->setReadOnly(true);
    message->setAccessibleName(QStringLiteral("Прошлое переименование"));
    message->setPlainText(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    // The stretch gives the text all the spare width, and the icon keeps its own.
    row->addWidget(message, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // `window` is dereferenced here, so it must not be null whenever there is a text to show.
    FitTextDialog(box, *message, text, *window);
    // Return and Esc close the box; the text keeps its selection keys.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    box.exec();
}
