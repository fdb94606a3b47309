// The dialog's panel «Места»: the places read off the GUI thread, read again whenever the kernel's
// mount table changes, and a click on one or Return on the current one asks for its folder. When
// the volume of the folder shown goes, it says which and the nearest folder left above it.
#pragma once

#include "handles/file_descriptor.h"

#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;
struct TPlaces;

class TPlacesPanel : public QListWidget {
    Q_OBJECT

public:
    explicit TPlacesPanel(QWidget* parent);

    // The folder the dialog shows: the one whose volume is watched.
    void SetFolderShown(const std::string& folder) { folderShown_ = folder; }
    // True while the places are being read.
    bool IsReading() const { return reading_; }
    // The width that shows every place's name whole.
    int WantedWidth() const;

    // The role of an item's folder, as bytes in a QByteArray.
    static constexpr int kFolderRole = Qt::UserRole;

signals:
    // The places have been read and are shown, the first time or again.
    void PlacesShown();
    void FolderChosen(const std::string& folder);
    // The volume mounted at `volume` has gone with the folder `gone` shown; `nearest` is the
    // nearest folder above it that is left.
    void VolumeGone(const std::string& volume, const std::string& gone, const std::string& nearest);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadAgain();
    void Show(TPlaces& read);

    std::string folderShown_;
    bool reading_ = false;
    bool readAgain_ = false; // the mount table changed while the places were read
    std::vector<std::string> mountPoints_;
    TFileDescriptor mountTable_;
    QSocketNotifier* mountWatch_ = nullptr;
};

// For tests: called on the reading thread once the places are read, before they are handed to
// the GUI thread; it may block, as a volume that is slow to answer.
void SetPlacesReadHook(std::function<void()> hook);
