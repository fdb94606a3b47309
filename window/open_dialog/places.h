// The places of the dialog's panel «Места»: the home folder, the user's XDG folders that exist,
// the file system's root and every mounted volume a user looks for, each with its folder and a
// tooltip. Read off the GUI thread: a volume's size may take as long as the volume answers.
#pragma once

#include <QString>
#include <QStyle>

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

// Names the user's folders as Qt does (QStandardPaths::displayName), in the language of the
// translation installed; the volumes by their label, else their mount folder's name.
TPlaces ReadPlaces();

// The mount point that holds `folder`: the longest of `mountPoints` above or at it.
std::string MountPointOf(const std::string& folder, const std::vector<std::string>& mountPoints);

// `folder` itself or the nearest folder above it that exists ("/" at worst).
std::string NearestExistingFolder(const std::string& folder);
