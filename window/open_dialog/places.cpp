/*
 * Gathers the folders a user may want to start from, and answers questions about mount points and
 * folders that have vanished. ReadPlaces builds the list in display order: home, the XDG folders,
 * the root, then the volumes, whose names go through TellApart once all are known. It and
 * NearestExistingFolder ask the file system and can block, so callers keep them off the GUI
 * thread; MountPointOf, ParseUserDirs and TellApart work on their arguments alone. Nothing is
 * remembered between calls.
 */
#include "window/open_dialog/places.h"

#include "engine/volume_identity.h"
#include "window/open_dialog/byte_path.h"
#include "window/open_dialog/size_text.h"
#include "window/open_dialog/user_volumes.h"
#include "window/texts/visible_name.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// stat follows links, so a link to a folder counts as one; a path that cannot be reached counts as
// none.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The name is copied out at once, as a later getpwuid may overwrite its buffer.
std::string UserName() {
    if (const passwd* user = getpwuid(getuid()))
        return user->pw_name;
    return qEnvironmentVariable("USER").toStdString();
}

// The user's user-dirs.dirs, where xdg-user-dirs names the folders in the user's language.
std::map<std::string, std::string> ReadUserDirs(const std::string& home) {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as an unset one is.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = ShownName(home) + QStringLiteral("/.config");
    // A file that cannot be opened reads as empty text, which gives an empty map.
    std::ifstream file(Bytes(config) + "/user-dirs.dirs");
    return ParseUserDirs({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()},
                         home);
}

} // namespace

// Three volumes named CARD, two of 29,7 ГБ on sdb1 and sdc1 and one of 14,8 ГБ, become «CARD (29,7
// ГБ, sdb1)», «CARD (29,7 ГБ, sdc1)» and «CARD (14,8 ГБ)».
void TellApart(std::vector<TVolumePlace>& volumes) {
    // Each a name more: the size where that tells them apart, else the device as well.
    const auto count = [&volumes](const QString& name) {
        return std::count_if(volumes.begin(), volumes.end(),
                             [&name](const TVolumePlace& each) { return each.place.name == name; });
    };
    // New names are collected aside because count still reads the old ones: renamed in place, the
    // last of two twins would look unique and stay bare.
    std::vector<QString> names;
    for (const TVolumePlace& volume : volumes) {
        const QString& name = volume.place.name;
        QString told = name;
        if (count(name) > 1) {
            // The count includes the volume itself, so 1 means no namesake shares its size. An
            // unknown size never tells.
            const bool sizeTells =
                !volume.size.isEmpty() &&
                std::count_if(volumes.begin(), volumes.end(), [&](const TVolumePlace& each) {
                    return each.place.name == name && each.size == volume.size;
                }) == 1;
            QStringList what;
            if (!volume.size.isEmpty())
                what << volume.size;
            if (!sizeTells && !volume.device.isEmpty())
                what << volume.device;
            // With neither size nor device known the name stays as it was.
            if (!what.isEmpty())
                told += QStringLiteral(" (%1)").arg(what.join(QStringLiteral(", ")));
        }
        names.push_back(told);
    }
    for (std::size_t i = 0; i < volumes.size(); ++i)
        volumes[i].place.name = names[i];
}

std::map<std::string, std::string> ParseUserDirs(const std::string& text, const std::string& home) {
    std::map<std::string, std::string> dirs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // XDG_VIDEOS_DIR="$HOME/Видео", or an absolute path in the quotes.
        const std::size_t equals = line.find("_DIR=\"");
        // The prefix test comes first and also rejects an empty line, on which back() must not be
        // called.
        if (line.rfind("XDG_", 0) != 0 || equals == std::string::npos || line.back() != '"')
            continue;
        // Skips the six characters of _DIR=" and drops the closing quote. For
        // XDG_VIDEOS_DIR="$HOME/Видео" equals is 10, so the path starts at 16 and the key is the 6
        // characters from 4, VIDEOS.
        std::string path = line.substr(equals + 6, line.size() - equals - 7);
        if (path.rfind("$HOME", 0) == 0)
            path = home + path.substr(5);
        // ReadPlaces compares paths byte for byte, so closing slashes must go; a lone "/" is kept.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // Relative and empty paths are dropped; of two lines with one key the later wins.
        if (!path.empty() && path.front() == '/')
            dirs[line.substr(4, equals - 4)] = path;
    }
    return dirs;
}

TPlaces ReadPlaces() {
    TPlaces result;
    const std::string home = Bytes(QDir::homePath());
    result.places.push_back(
        {QStringLiteral("Домашняя папка"), home, ShownName(home), QStyle::SP_DirHomeIcon});
    const std::map<std::string, std::string> userDirs = ReadUserDirs(home);
    for (const auto& [location, key] : {std::pair{QStandardPaths::DesktopLocation, "DESKTOP"},
                                        std::pair{QStandardPaths::DocumentsLocation, "DOCUMENTS"},
                                        std::pair{QStandardPaths::DownloadLocation, "DOWNLOAD"},
                                        std::pair{QStandardPaths::PicturesLocation, "PICTURES"},
                                        std::pair{QStandardPaths::MusicLocation, "MUSIC"},
                                        std::pair{QStandardPaths::MoviesLocation, "VIDEOS"}}) {
        const std::string folder = Bytes(QStandardPaths::writableLocation(location));
        // A folder the user has not got is set to the home folder itself.
        if (folder.empty() || folder == home || !IsFolder(folder))
            continue;
        // A folder the user's configuration names goes by its own name («Видео», where Qt
        // would say «Фильмы»); Qt's name only for a folder it found by its default.
        const auto named = userDirs.find(key);
        // The configured name counts only if it leads to the very folder Qt returned.
        const QString name = named != userDirs.end() && named->second == folder
                                 ? ShownName(folder.substr(folder.rfind('/') + 1))
                                 : QStandardPaths::displayName(location);
        result.places.push_back({name, folder, ShownName(folder), QStyle::SP_DirIcon});
    }
    result.places.push_back(
        {QStringLiteral("Файловая система"), "/", QStringLiteral("/"), QStyle::SP_ComputerIcon});

    const std::vector<TMount> mounts = ReadMountTable();
    // Mounts that get no place of their own are included too, since the folder shown may lie on
    // one of them.
    for (const TMount& mount : mounts)
        result.mountPoints.push_back(mount.mountPoint);
    std::vector<TVolumePlace> volumes;
    for (const TMount& mount : UserVolumes(mounts, UserName(), getuid(), home)) {
        const QStorageInfo volume(ShownName(mount.mountPoint));
        const std::string folderName = mount.mountPoint.substr(mount.mountPoint.rfind('/') + 1);
        QString name = volume.isValid() ? volume.displayName() : QString();
        // displayName falls back to the mount path where there is no label, so a name equal to
        // that path means none was found.
        if (name.isEmpty() || name == ShownName(mount.mountPoint)) {
            // Where udev has not labelled the device: the label the card itself holds.
            const std::string label = VolumeOfSource(mount.source).label;
            // The last resort is the mount folder's own name: CARD for /media/ann/CARD.
            name = ShownName(label.empty() ? folderName : label);
        }
        QString tip = ShownName(mount.mountPoint);
        // A volume that does not answer still gets its place, but with no sizes in the tooltip and
        // an empty size for TellApart.
        const bool ready = volume.isValid() && volume.isReady();
        if (ready) {
            tip += QStringLiteral("\nСвободно %1 из %2")
                       .arg(SizeText(volume.bytesAvailable()), SizeText(volume.bytesTotal()));
        }
        const QString size = ready ? SizeText(volume.bytesTotal()) : QString();
        const std::string& source = mount.source;
        // /dev/sdb1 gives sdb1; a source such as host:/share does not start with a slash and gives
        // nothing.
        const QString device =
            source.rfind('/', 0) == 0 ? ShownName(source.substr(source.rfind('/') + 1)) : QString();
        volumes.push_back({{name, mount.mountPoint, tip, QStyle::SP_DriveHDIcon}, size, device});
    }
    TellApart(volumes);
    for (TVolumePlace& volume : volumes)
        result.places.push_back(std::move(volume.place));
    return result;
}

// Compares text only, so it also works for a volume already unmounted. A prefix must end at a
// slash: /media/card does not hold /media/card2/a, whose character 11 is "2". Nested mounts go to
// the longest match, and "/" is the answer when none fits.
std::string MountPointOf(const std::string& folder, const std::vector<std::string>& mountPoints) {
    std::string best = "/";
    for (const std::string& point : mountPoints) {
        const bool holds = folder == point || (folder.compare(0, point.size(), point) == 0 &&
                                               (point == "/" || folder[point.size()] == '/'));
        if (holds && point.size() > best.size())
            best = point;
    }
    return best;
}

// For /media/ann/CARD/a with CARD gone it climbs to /media/ann, if that exists. The root is
// accepted untested, which ends the loop, so `folder` must be a path whose parents lead there.
std::string NearestExistingFolder(const std::string& folder) {
    std::string at = folder;
    while (at != "/" && !IsFolder(at))
        at = ParentFolder(at);
    return at;
}
