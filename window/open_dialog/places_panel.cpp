#include "window/open_dialog/places_panel.h"

#include "window/fit/tooltip_text.h"
#include "window/open_dialog/byte_path.h"
#include "window/open_dialog/places.h"
#include "window/threads/off_gui_thread.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QSocketNotifier>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <mutex>

namespace {

std::mutex HookLock;
std::function<void()> Hook;

void CallHook() {
    std::function<void()> hook;
    {
        const std::lock_guard lock(HookLock);
        hook = Hook;
    }
    if (hook)
        hook();
}

// What one read hands to the GUI thread: the places, and the first time the mount table to
// watch, owned all the way, so that it is closed if the panel has gone meanwhile.
struct TPlacesRead {
    std::shared_ptr<TPlaces> places;
    TFileDescriptor table;
};

} // namespace

void SetPlacesReadHook(std::function<void()> hook) {
    const std::lock_guard lock(HookLock);
    Hook = std::move(hook);
}

TPlacesPanel::TPlacesPanel(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("places"));
    setAccessibleName(QStringLiteral("Места"));
    // In the Tab order: the arrows move among the places, Return opens one.
    setFocusPolicy(Qt::StrongFocus);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    setIconSize(QSize(iconSize, iconSize));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Домашняя папка")) * 2);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        emit FolderChosen(item->data(kFolderRole).toByteArray().toStdString());
    });
    ReadAgain();
}

int TPlacesPanel::WantedWidth() const {
    int width = sizeHintForColumn(0) + 2 * frameWidth();
    if (verticalScrollBar()->isVisible())
        width += verticalScrollBar()->width();
    return width;
}

void TPlacesPanel::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Taken here: the dialog's own Return would confirm the choice instead.
        if (QListWidgetItem* item = currentItem())
            emit FolderChosen(item->data(kFolderRole).toByteArray().toStdString());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TPlacesPanel::ReadAgain() {
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    readAgain_ = false;
    const bool watchNeeded = mountWatch_ == nullptr;
    RunOffGuiThread(
        this,
        [watchNeeded] {
            TPlacesRead read{std::make_shared<TPlaces>(ReadPlaces()), {}};
            // The kernel marks this file with POLLPRI whenever the mount table changes.
            if (watchNeeded)
                read.table.Reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
            CallHook();
            return read;
        },
        [this](TPlacesRead read) {
            if (read.table.Valid() && !mountWatch_) {
                mountTable_ = std::move(read.table);
                mountWatch_ =
                    new QSocketNotifier(mountTable_.Get(), QSocketNotifier::Exception, this);
                connect(mountWatch_, &QSocketNotifier::activated, this, &TPlacesPanel::ReadAgain);
            }
            reading_ = false;
            Show(*read.places);
            if (readAgain_)
                ReadAgain();
        });
}

void TPlacesPanel::Show(TPlaces& read) {
    clear();
    for (const TPlace& place : read.places) {
        auto* item = new QListWidgetItem(style()->standardIcon(place.icon), place.name, this);
        item->setData(kFolderRole, QByteArray::fromStdString(place.folder));
        item->setToolTip(WrappedToolTip(place.toolTip, *this));
    }
    emit PlacesShown();
    // The folder shown was on a volume that has gone: the nearest folder that is left.
    const std::string volume = MountPointOf(folderShown_, mountPoints_);
    const bool volumeGone = !mountPoints_.empty() && volume != "/" &&
                            std::find(read.mountPoints.begin(), read.mountPoints.end(), volume) ==
                                read.mountPoints.end();
    mountPoints_ = std::move(read.mountPoints);
    if (!volumeGone)
        return;
    RunOffGuiThread(
        this, [volume] { return NearestExistingFolder(ParentFolder(volume)); },
        [this, gone = folderShown_, volume](const std::string& nearest) {
            if (folderShown_ == gone) // else the user has gone elsewhere meanwhile
                emit VolumeGone(volume, gone, nearest);
        });
}
