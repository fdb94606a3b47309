// The places of the dialog's panel «Места»: the home folder, the user's XDG folders that exist,
// the file system's root and every mounted volume a user looks for, each with its folder and a
// tooltip. Read off the GUI thread: a volume's size may take as long as the volume answers.
#pragma once

#include <QString>
#include <QStyle>

#include <map>
#include <string>
#include <vector>

struct TPlace {
    QString name;
    std::string folder; // as bytes
    QString toolTip;
    QStyle::StandardPixmap icon = QStyle::SP_DirIcon; // the style's icon for its kind
};

struct TPlaces {
    std::vector<TPlace> places;
    std::vector<std::string> mountPoints; // of the whole table, to tell which volume a folder is on
};

// Names the user's folders by their own names where the user's XDG configuration sets them,
// else as Qt does (QStandardPaths::displayName, in the language of the translation installed);
// the volumes by their label (udev's, else the one the volume holds), else their mount folder's
// name, two of one name told apart (TellApart).
TPlaces ReadPlaces();

// A volume among the places, with what tells it from another of its name.
struct TVolumePlace {
    TPlace place;
    QString size;   // of the whole volume, «29,7 ГБ»; empty where it does not answer
    QString device; // the name of its device, «sdb1»; empty for a network share
};

// Gives each volume whose name another has too its size, «CARD (29,7 ГБ)», and where the size
// is the same its device as well, «CARD (29,7 ГБ, sdc1)», as file managers do.
void TellApart(std::vector<TVolumePlace>& volumes);

// The folders a user-dirs.dirs sets, by their key ("VIDEOS" for XDG_VIDEOS_DIR), as absolute
// paths (bytes) with "$HOME" made `home`.
std::map<std::string, std::string> ParseUserDirs(const std::string& text, const std::string& home);

// The mount point that holds `folder`: the longest of `mountPoints` above or at it.
std::string MountPointOf(const std::string& folder, const std::vector<std::string>& mountPoints);

// `folder` itself or the nearest folder above it that exists ("/" at worst).
std::string NearestExistingFolder(const std::string& folder);
