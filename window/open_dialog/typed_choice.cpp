#include "window/open_dialog/typed_choice.h"

#include "window/open_dialog/byte_path.h"
#include "window/open_dialog/file_name_text.h"
#include "window/open_dialog/folder_model.h"
#include "window/threads/off_gui_thread.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

std::string PathIn(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

std::string TypedPath(const std::string& folder, const QString& typed) {
    QString name = typed;
    if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/")))
        name = QDir::homePath() + name.mid(1);
    return ResolvePath(folder, QFile::encodeName(name).toStdString());
}

bool TTypedChoice::Choose(const QString& text, const std::string& folder, const TFolderModel& model,
                          bool listed) {
    // A text that is the name of an entry is that entry, quotes or blanks and all.
    const bool isOneName = listed && !text.isEmpty() &&
                           (text.contains(QChar::ReplacementCharacter)
                                ? !model.NamesShownAs(text).empty()
                                : model.HasEntryNamed(QFile::encodeName(text).toStdString()));
    const QStringList names = isOneName ? QStringList{text} : ParseFileNames(text);
    if (names.isEmpty())
        return false;
    std::vector<std::string> paths;
    for (const QString& name : names) {
        if (!name.contains(QChar::ReplacementCharacter)) {
            paths.push_back(TypedPath(folder, name));
            continue;
        }
        // A name shown with replacement characters stands for the bytes it was made from,
        // when only one entry shows so.
        const std::vector<std::string> listedAs = model.NamesShownAs(name);
        if (listedAs.size() > 1) {
            emit Refused(QStringLiteral("%1\nТак показаны имена нескольких файлов этой папки (%2): "
                                        "их байты не в UTF-8, и по набранному имени не понять, "
                                        "какой из них выбран. Выберите файл в списке.")
                             .arg(name)
                             .arg(listedAs.size()));
            return true;
        }
        paths.push_back(listedAs.empty() ? TypedPath(folder, name) : PathIn(folder, listedAs[0]));
    }
    // Whether each is a file or a folder is asked off the GUI thread: the names may lie on
    // a volume that does not answer.
    checking_ = true;
    RunOffGuiThread(
        this,
        [paths] {
            std::vector<TKind> kinds;
            for (const std::string& path : paths) {
                struct stat status {};
                if (stat(path.c_str(), &status) == 0) {
                    kinds.push_back(S_ISDIR(status.st_mode) ? TKind::Folder : TKind::File);
                } else { // a broken link is still a name in the folder that can be renamed
                    kinds.push_back(lstat(path.c_str(), &status) == 0 ? TKind::File
                                                                      : TKind::Missing);
                }
            }
            return kinds;
        },
        [this, names, paths](const std::vector<TKind>& kinds) {
            checking_ = false;
            Answer(names, paths, kinds);
        });
    return true;
}

void TTypedChoice::Answer(const QStringList& names, const std::vector<std::string>& paths,
                          const std::vector<TKind>& kinds) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (kinds[i] == TKind::Folder && paths.size() == 1) {
            emit FolderChosen(paths[i]);
            return;
        }
        if (kinds[i] != TKind::File) {
            const QString problem = kinds[i] == TKind::Folder
                                        ? QStringLiteral("Это папка, а не файл.")
                                        : QStringLiteral("Файл не найден.");
            emit Refused(QStringLiteral("%1\n%2\nПроверьте, правильно ли указано имя файла.")
                             .arg(names[static_cast<qsizetype>(i)], problem));
            return;
        }
    }
    emit FilesChosen(paths);
}
