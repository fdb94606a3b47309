/*
 * Gathers the folders offered as places and works out how paths relate to mounted volumes.
 * ReadPlaces lists the home folder first, then the standard folders that exist, the root and the
 * user's volumes. Paths stay bytes for file system calls and comparisons and become QString only
 * for display. MountPointOf merely compares text, so it also works for a volume that has gone,
 * while NearestExistingFolder asks the file system.
 */
#include "window/open_dialog/places.h"

#include "window/open_dialog/byte_path.h"
#include "window/open_dialog/size_text.h"
#include "window/open_dialog/user_volumes.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>

#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// stat follows links, so a link to a folder counts; a path that cannot be examined counts as no
// folder.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Shown(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string UserName() {
    if (const passwd* user = getpwuid(getuid()))
        return user->pw_name;
    return qEnvironmentVariable("USER").toStdString();
}

} // namespace

TPlaces ReadPlaces() {
    TPlaces result;
    const std::string home = Bytes(QDir::homePath());
    result.places.push_back(
        {QStringLiteral("Домашняя папка"), home, Shown(home), QStyle::SP_DirHomeIcon});
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
          QStandardPaths::DownloadLocation, QStandardPaths::PicturesLocation,
          QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation}) {
        const std::string folder = Bytes(QStandardPaths::writableLocation(location));
        // A folder the user has not got is set to the home folder itself.
        if (!folder.empty() && folder != home && IsFolder(folder)) {
            result.places.push_back(
                {QStandardPaths::displayName(location), folder, Shown(folder), QStyle::SP_DirIcon});
        }
    }
    result.places.push_back(
        {QStringLiteral("Файловая система"), "/", QStringLiteral("/"), QStyle::SP_ComputerIcon});

    std::ifstream table("/proc/self/mountinfo");
    const std::vector<TMount> mounts =
        ParseMountInfo({std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()});
    // Every mount point is kept, before UserVolumes picks the ones to list.
    for (const TMount& mount : mounts)
        result.mountPoints.push_back(mount.mountPoint);
    for (const TMount& mount : UserVolumes(mounts, UserName(), getuid(), home)) {
        const QStorageInfo volume(Shown(mount.mountPoint));
        QString name = volume.isValid() ? volume.displayName() : QString();
        // Without a label of its own the volume is named by the last part of its mount point:
        // "/media/usb" gives "usb".
        if (name.isEmpty() || name == Shown(mount.mountPoint))
            name = Shown(mount.mountPoint.substr(mount.mountPoint.rfind('/') + 1));
        QString tip = Shown(mount.mountPoint);
        if (volume.isValid() && volume.isReady()) {
            tip += QStringLiteral("\nСвободно %1 из %2")
                       .arg(SizeText(volume.bytesAvailable()), SizeText(volume.bytesTotal()));
        }
        result.places.push_back({name, mount.mountPoint, tip, QStyle::SP_DriveHDIcon});
    }
    return result;
}

std::string MountPointOf(const std::string& folder, const std::vector<std::string>& mountPoints) {
    std::string best = "/";
    for (const std::string& point : mountPoints) {
        // The slash check keeps "/mnt/a" from holding "/mnt/ab". The index is in range: once the
        // prefix matches and the two differ, `folder` is the longer. "/" ends in the slash itself,
        // so it is exempt.
        const bool holds = folder == point || (folder.compare(0, point.size(), point) == 0 &&
                                               (point == "/" || folder[point.size()] == '/'));
        if (holds && point.size() > best.size())
            best = point;
    }
    return best;
}

std::string NearestExistingFolder(const std::string& folder) {
    std::string at = folder;
    // "/" is accepted unchecked, which ends the climb even when nothing on the way exists.
    while (at != "/" && !IsFolder(at))
        at = ParentFolder(at);
    return at;
}
