/*
 * Runs the dialog as asynchronous steps over one folder at a time. OpenFolder starts a read on a
 * worker thread and ShowListing takes the result; StartShotTimeRead then fetches the shot dates on
 * another thread, and ShotTimesRead ends with the sort and the confirmation that waited for them.
 * A result counts only while the job it carries is still the current one, job_ or shotJob_, so a
 * new step cancels an old one by replacing the pointer. Confirm compares the name box with
 * selectionText_ to tell a selection in the list from typed text, and a choice of files ends in
 * AcceptChoice.
 */
#include "window/open_dialog/open_dialog_window.h"

#include "window/open_dialog/byte_path.h"
#include "window/open_dialog/dialog_settings.h"
#include "window/open_dialog/file_list_view.h"
#include "window/open_dialog/file_name_text.h"
#include "window/open_dialog/folder_model.h"
#include "window/open_dialog/folder_reader.h"
#include "window/open_dialog/off_gui_thread.h"
#include "window/open_dialog/path_bar.h"
#include "window/open_dialog/places_panel.h"
#include "window/open_dialog/shot_time_reader.h"
#include "window/open_dialog/size_grip_accessibility.h"
#include "window/open_dialog/typed_choice.h"
#include "window/texts/system_error_text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

// For messages only: bytes that are not UTF-8 do not survive the way to text and back, so the
// paths themselves stay std::string.
QString Shown(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string HomeFolder() {
    return QFile::encodeName(QDir::homePath()).toStdString();
}

// stat follows links, so a link to a folder counts as one. It can block on a mount that does not
// answer, which is why FindStart runs off the GUI thread.
bool IsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder to start at: the one kept from the last choice, else the current directory.
struct TStart {
    // The kept sort travels with the folder, so the constructor can apply both when the worker is
    // done.
    TDialogSettings kept;
    std::string folder;
};

TStart FindStart() {
    TStart start{LoadDialogSettings(), {}};
    if (!start.kept.folder.empty() && IsFolder(start.kept.folder)) {
        start.folder = start.kept.folder;
        return start;
    }
    // With an error_code current_path does not throw; it fails, for example, when the current
    // directory has been deleted, and the home folder is taken instead.
    std::error_code error;
    start.folder = std::filesystem::current_path(error).native();
    if (error)
        start.folder = HomeFolder();
    return start;
}

} // namespace

// One read of shot dates, shared by the window and its thread. The thread reports through
// `progress`, while `total` is set before the thread starts and stays as it is. Its address also
// serves as its identity: batches are matched to the current read by comparing pointers.
struct TOpenDialogWindow::TShotJob {
    TShotReadProgress progress;
    std::int64_t total = 0;
};

TOpenDialogWindow::TOpenDialogWindow(QWidget* owner) : QDialog(owner) {
    InstallSizeGripAccessibility();
    setWindowTitle(QStringLiteral("Открыть"));
    setSizeGripEnabled(true);

    places_ = new TPlacesPanel(this);
    pathBar_ = new TPathBar(this);
    pathBar_->SetKnownSubfolders(
        [this](const std::string& folder, std::vector<std::string>& names) {
            return KnownSubfolders(folder, names);
        });
    typedChoice_ = new TTypedChoice(this);
    MakeList();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    progress_ = new QProgressBar(this);
    // A range of 0 to 0 makes Qt show a busy bar, since the number of entries is not known before
    // a folder is read. StartShotTimeRead sets a real range and StopShotTimeRead brings this one
    // back.
    progress_->setRange(0, 0);
    progress_->setMaximumHeight(status_->sizeHint().height());
    progress_->setTextVisible(false);
    progress_->hide();
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    fileNameBox_ = new QLineEdit(this);
    fileNameBox_->setObjectName(QStringLiteral("fileNameBox"));
    hiddenBox_ = new QCheckBox(QStringLiteral("Показывать скрытые файлы (Ctrl+H)"), this);
    hiddenBox_->setObjectName(QStringLiteral("hiddenBox"));
    openButton_ = new QPushButton(QStringLiteral("Открыть"), this);
    openButton_->setObjectName(QStringLiteral("openButton"));
    openButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    MakeLayout();
    Connect();

    status_->setText(QStringLiteral("Чтение папки…"));
    // Finding the start touches the disk, so it is done on a worker and the window need not wait
    // for it to be shown.
    RunOffGuiThread(this, FindStart, [this](const TStart& start) {
        const QSignalBlocker quiet(list_->header()); // the kept sort needs no keeping again
        list_->sortByColumn(start.kept.sortColumn, start.kept.sortOrder);
        OpenFolder(start.folder, false);
    });
    fileNameBox_->setFocus();
}

void TOpenDialogWindow::MakeList() {
    model_ = new TFolderModel(this);
    list_ = new TFileListView(this);
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setAccessibleName(QStringLiteral("Файлы"));
    list_->setModel(model_);
    QHeaderView* header = list_->header();
    header->setSectionResizeMode(TFolderModel::NameColumn, QHeaderView::Stretch);
    // The size and date columns are measured from sample texts in the list's own font, plus the
    // margins and the sort arrow, so they follow the font. The name column stretches over what is
    // left.
    const QFontMetrics metrics = list_->fontMetrics();
    const int padding = 4 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 8 +
                        style()->pixelMetric(QStyle::PM_HeaderMarkSize);
    header->resizeSection(TFolderModel::SizeColumn,
                          metrics.horizontalAdvance(QStringLiteral("1023,9 байт")) + padding);
    header->resizeSection(TFolderModel::DateColumn,
                          metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + padding);
    header->resizeSection(TFolderModel::ShotColumn, header->sectionSize(TFolderModel::DateColumn));
    // Shown for a folder that holds photos.
    header->setSectionHidden(TFolderModel::ShotColumn, true);
    // Owned jointly with the threads of StartShotTimeRead, which can outlive this window.
    shotCache_ = std::make_shared<TShotTimeCache>();
    header->setSortIndicator(TFolderModel::NameColumn, Qt::AscendingOrder);
}

void TOpenDialogWindow::MakeLayout() {
    auto* fileNameLabel = new QLabel(QStringLiteral("&Имя файла:"), this);
    // With the buddy set, Alt and the underlined letter of the label move the focus to the box.
    fileNameLabel->setBuddy(fileNameBox_);
    auto* middle = new QHBoxLayout;
    // The list gets the room first: on a small screen the places are narrowed, not the names.
    middle->addWidget(places_, 1);
    middle->addWidget(list_, 3);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(progress_);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(fileNameLabel);
    nameRow->addWidget(fileNameBox_, 1);
    nameRow->addWidget(openButton_);
    auto* lastRow = new QHBoxLayout;
    lastRow->addWidget(hiddenBox_);
    lastRow->addStretch(1);
    lastRow->addWidget(cancelButton_);
    // Both buttons as wide as the wider one, one above the other.
    const int buttonWidth =
        std::max(openButton_->sizeHint().width(), cancelButton_->sizeHint().width());
    openButton_->setMinimumWidth(buttonWidth);
    cancelButton_->setMinimumWidth(buttonWidth);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pathBar_);
    layout->addLayout(middle, 1);
    layout->addLayout(statusRow);
    layout->addLayout(nameRow);
    layout->addLayout(lastRow);

    // Each call puts its second widget right after its first, so the chain has to be built from
    // the front.
    setTabOrder(pathBar_->Box(), list_);
    setTabOrder(list_, fileNameBox_);
    setTabOrder(fileNameBox_, openButton_);
    setTabOrder(openButton_, cancelButton_);
    setTabOrder(cancelButton_, hiddenBox_);
}

// Has to run after MakeList and once the widgets exist: the view gets the selection model
// connected here only with setModel.
void TOpenDialogWindow::Connect() {
    auto shortcut = [this](QKeySequence keys, auto act) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, act);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { hiddenBox_->toggle(); });
    // A repeated read leaves job_->left equal to folder_, so if it fails the dialog goes to the
    // folder above and not back to the same one.
    shortcut(QKeySequence(Qt::Key_F5), [this] { OpenFolder(folder_, false); });
    connect(hiddenBox_, &QCheckBox::toggled, this, [this](bool show) {
        model_->SetShowHidden(show);
        // During a read the status line belongs to its progress, and ShowListing does both steps
        // at the end anyway.
        if (!reading_) {
            StartShotTimeRead(); // of the hidden photos shown now
            ShowCounts();
        }
        ShowSelection();
        pathBar_->SetShowHidden(show);
    });
    connect(
        pathBar_, &TPathBar::FolderRequested, this,
        [this](const std::string& folder, bool keepHistory) { OpenFolder(folder, keepHistory); });
    connect(list_, &TFileListView::ParentRequested, pathBar_, &TPathBar::GoUp);
    connect(places_, &TPlacesPanel::FolderChosen, this,
            [this](const std::string& folder) { OpenFolder(folder, true); });
    connect(places_, &TPlacesPanel::VolumeGone, this, &TOpenDialogWindow::ShowVolumeGone);
    connect(typedChoice_, &TTypedChoice::FilesChosen, this,
            [this](const std::vector<std::string>& paths) { AcceptChoice(paths); });
    connect(typedChoice_, &TTypedChoice::FolderChosen, this, &TOpenDialogWindow::OpenTypedFolder);
    connect(typedChoice_, &TTypedChoice::Refused, this, &TOpenDialogWindow::Warn);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TOpenDialogWindow::ShowSelection);
    connect(list_, &TFileListView::ConfirmRequested, this, &TOpenDialogWindow::ConfirmFromList);
    connect(list_, &QAbstractItemView::doubleClicked, this, &TOpenDialogWindow::ConfirmFromList);
    QHeaderView* header = list_->header();
    connect(header, &QHeaderView::sortIndicatorChanged, this, [](int column, Qt::SortOrder order) {
        KeepDialogSettings({{}, column, order});
    });
    // A sort by «Снято» may have to wait for the dates: the status line says so at once.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] {
        if (!reading_)
            ShowCounts();
    });
    // A sort starts the list afresh, without a selection.
    connect(model_, &QAbstractItemModel::modelReset, this, &TOpenDialogWindow::ShowSelection);
    connect(openButton_, &QPushButton::clicked, this, &TOpenDialogWindow::Confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(progressTimer_, &QTimer::timeout, this, &TOpenDialogWindow::ShowProgress);
}

TOpenDialogWindow::~TOpenDialogWindow() {
    // A read still going ends by itself; nobody waits for it.
    if (job_)
        job_->stop = true;
    // Hides the progress bar, which still exists here: the child widgets are deleted later, by the
    // base class. Batches already queued find the guard empty once the window is gone.
    StopShotTimeRead();
}

// A read of shot dates alone does not count as busy, since the dialog can be used meanwhile; a
// confirmation that waits for it does.
bool TOpenDialogWindow::IsBusy() const {
    return reading_ || typedChoice_->IsChecking() || confirmAfterShotSort_ || warning_;
}

bool TOpenDialogWindow::IsReadingPlaces() const {
    return places_->IsReading();
}

void TOpenDialogWindow::showEvent(QShowEvent* event) {
    // Never larger than the screen's free area, whatever the scale: 760 × 500 at most.
    const QRect area = (parentWidget() ? parentWidget()->screen() : screen())->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize room = area.size() - frame;
    // A layout normally forces its minimum size on the window, which would undo the smaller size
    // set below on a small screen.
    if (layout()->minimumSize().width() > room.width() ||
        layout()->minimumSize().height() > room.height())
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
    resize(QSize(760, 500).boundedTo(room));
    QRect placed = frameGeometry();
    placed.moveCenter(parentWidget() ? parentWidget()->frameGeometry().center() : area.center());
    // Centred over an owner near the edge, the dialog could hang off the screen. For an area from
    // 0 to 1365 and a width of 760 the left side may be at most 1365 - 760 + 1 = 606, which puts
    // the right side at 1365.
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height() + 1));
    move(placed.topLeft());
    QDialog::showEvent(event);
}

void TOpenDialogWindow::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad comes with KeypadModifier, so that one is masked out; Return with
    // Ctrl, Shift or Alt goes on to QDialog.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The path box's own Return has opened its folder; everywhere else Return confirms.
        if (focusWidget() != pathBar_->Box())
            Confirm();
        // Stops here in both cases: QDialog would click the default button, confirming a second
        // time or confirming a path that was only meant to open a folder.
        return;
    }
    QDialog::keyPressEvent(event);
}

// The path bar, the places, a typed folder, F5 and the way back from a failed read all come
// through here. folder_ names the new folder before anything of it has been read, so a failure has
// to be undone by LeaveFailedFolder. `fallback` marks a step the dialog takes by itself after such
// a failure.
void TOpenDialogWindow::OpenFolder(const std::string& folder, bool keepHistory, bool fallback) {
    if (job_)
        job_->stop = true; // the read of the folder left ends by itself
    job_ = std::make_shared<TReadJob>();
    StopShotTimeRead();
    confirmAfterShotSort_ = false;
    // Taken before folder_ changes below: ShowListing compares the two to tell a repeated read
    // from a move to another folder.
    job_->left = folder_;
    job_->fallback = fallback;
    job_->keptInHistory = pathBar_->ShowFolder(folder, keepHistory);
    folder_ = folder;
    places_->SetFolderShown(folder_);
    reading_ = true;
    readError_ = 0;
    // Emptied at once, because PathInFolder joins a row's name to folder_: rows of the old folder
    // would give paths in the new one.
    model_->SetEntries({}, 0);
    ShowSelection();

    // The worker holds the job by shared pointer, so the stop flag and the counter outlive the
    // window. `this` is used only in the second function, which runs on the GUI thread if the
    // window still exists.
    RunOffGuiThread(
        this, [job = job_, folder] { return ReadFolder(folder, job->stop, job->read); },
        [this, job = job_](TFolderListing listing) { ShowListing(job, listing); });
    ShowProgress();
    progressTimer_->start();
}

void TOpenDialogWindow::ShowListing(const std::shared_ptr<TReadJob>& job, TFolderListing& listing) {
    if (job != job_)
        return; // a folder left before its read was done
    progressTimer_->stop();
    progress_->hide();
    // A folder that exists but refuses to open, say with EACCES, is still moved into when the user
    // asked for it: the list stays empty and ShowCounts gives the error. On a step back after a
    // failure the same error makes the dialog climb on. The root is never left, as nothing lies
    // above it.
    const bool gone = listing.error == ENOENT || listing.error == ENOTDIR;
    // A folder asked for that is not found, or the folder shown that can be read no more.
    if (!listing.opened && (gone || job->left == folder_ || job->fallback) && folder_ != "/") {
        LeaveFailedFolder(*job, listing.error);
        return;
    }
    // Cleared only for a listing that is kept, since LeaveFailedFolder starts another read at
    // once. It has to come before StartShotTimeRead, which does nothing while reading_ is set.
    reading_ = false;
    model_->SetEntries(std::move(listing.entries), listing.folderCount);
    list_->header()->setSectionHidden(TFolderModel::ShotColumn, !model_->HasShotTimeFiles());
    // A read that broke off midway keeps the entries it got, while its error takes the place of
    // the counts in the status line.
    readError_ = listing.error;
    StartShotTimeRead();
    ShowCounts();
    ShowSelection();
}

// If F5 fails in /mnt/card/photos, `left` equals the failed folder, so /mnt/card is opened as a
// fallback and the user is warned once. If that fails too, job.fallback is set and /mnt is tried
// without a word, up to the root at the latest.
void TOpenDialogWindow::LeaveFailedFolder(const TReadJob& job, int error) {
    // A copy, because OpenFolder overwrites folder_ before the warning names the failed folder.
    const std::string failed = folder_;
    if (job.keptInHistory)
        pathBar_->DropLastKept();
    // Back to the folder shown before, as if this one had never been asked for; else, when the
    // folder shown itself fails, to the nearest folder above it that can be read. The dialog's
    // own steps warn no more: one failure gives one warning, however far the dialog climbs.
    const bool backToLeft = !job.fallback && !job.left.empty() && job.left != failed;
    const bool warn = !job.fallback;
    // OpenFolder replaces job_, yet `job` and its `left` stay valid: the finished read's own
    // callback still holds them.
    OpenFolder(backToLeft ? job.left : ParentFolder(failed), false, true);
    if (!warn)
        return;
    const QString why =
        error == ENOENT || error == ENOTDIR
            ? QStringLiteral("Папка не найдена.")
            : QStringLiteral("Папку не удалось прочитать: %1.").arg(SystemErrorText(error));
    Warn(QStringLiteral("%1\n%2").arg(Shown(failed), why));
}

// At most one read of dates runs at a time, and none during a read of the folder. A call refused
// here is made up for later: ShowListing and ShotTimesRead call again when their read is done.
void TOpenDialogWindow::StartShotTimeRead() {
    if (shotJob_ || reading_)
        return;
    TShotRequest request = model_->UnreadShotTimes();
    // Nothing is left to read, so a sort that waited for dates can be done right away.
    if (request.Count() == 0) {
        if (model_->IsShotSortWaiting())
            SortByShotTimeKeepingSelection();
        return;
    }
    auto job = std::make_shared<TShotJob>();
    job->total = static_cast<std::int64_t>(request.Count());
    shotJob_ = job;
    // The guard is made and read on the GUI thread only, as in RunOffGuiThread; the dates come
    // in batches through Qt's queued calls, the end after the last batch.
    auto guard = std::make_shared<QPointer<TOpenDialogWindow>>(this);
    // The thread takes copies and shared pointers but not `this`, as the window may be closed
    // while it runs.
    std::thread([guard, job, cache = shotCache_, folder = folder_, request = std::move(request)] {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        ReadShotTimes(folder, request, *cache, job->progress, [&](std::vector<TShotResult> dates) {
            QMetaObject::invokeMethod(
                application,
                [guard, job, dates = std::move(dates)] {
                    if (*guard)
                        (*guard)->TakeShotTimes(job, dates);
                },
                Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            application,
            [guard, job] {
                if (*guard)
                    (*guard)->ShotTimesRead(job);
            },
            Qt::QueuedConnection);
    }).detach();
    // QProgressBar counts in int, so a larger total is cut to INT_MAX.
    progress_->setRange(0, static_cast<int>(std::min<std::int64_t>(job->total, INT_MAX)));
    progress_->setValue(0);
    progress_->show();
    progressTimer_->start();
}

// Used both to give up a read and to tidy up after one that has ended; without a read it does
// nothing. Once shotJob_ is reset, TakeShotTimes and ShotTimesRead no longer recognise the job, so
// batches still in the event queue cannot put dates into another folder's list.
void TOpenDialogWindow::StopShotTimeRead() {
    if (!shotJob_)
        return;
    shotJob_->progress.stop = true; // it ends by itself; its dates are dropped
    shotJob_.reset();
    progress_->hide();
    progress_->setRange(0, 0);
}

void TOpenDialogWindow::TakeShotTimes(const std::shared_ptr<TShotJob>& job,
                                      const std::vector<TShotResult>& dates) {
    if (job == shotJob_)
        model_->SetShotTimes(dates);
}

void TOpenDialogWindow::ShotTimesRead(const std::shared_ptr<TShotJob>& job) {
    if (job != shotJob_)
        return;
    StopShotTimeRead();
    if (!reading_)
        progressTimer_->stop();
    // Photos shown meanwhile (the hidden ones) are read next; the sort waits for them too.
    if (model_->UnreadShotTimeCount() > 0 && job->progress.done == job->total) {
        // Only after a read that got through its whole request: one that ended short could end
        // short again and be restarted without end.
        StartShotTimeRead();
        return;
    }
    if (model_->IsShotSortWaiting())
        SortByShotTimeKeepingSelection();
    ShowCounts();
    if (confirmAfterShotSort_) {
        // Cleared before the call, since Confirm returns at once while it is set. Confirm then
        // looks at the box anew, so a name typed during the wait is taken as typed.
        confirmAfterShotSort_ = false;
        Confirm();
    }
}

// The sort resets the list and with it the selection. Rows change but an entry's index does not,
// so the selection is noted as indices through IndexAt and turned back into rows through
// RowsOfIndices.
void TOpenDialogWindow::SortByShotTimeKeepingSelection() {
    // The files selected while the sort waited stay selected, now in the order of their dates.
    std::vector<std::uint32_t> selected;
    for (const QItemSelectionRange& range : list_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected.push_back(model_->IndexAt(row));
    }
    const int current = list_->currentIndex().isValid()
                            ? static_cast<int>(model_->IndexAt(list_->currentIndex().row()))
                            : -1;
    model_->sort(TFolderModel::ShotColumn, model_->SortOrder());
    if (selected.empty() && current < 0)
        return;
    const std::vector<int> rowOf = model_->RowsOfIndices();
    std::vector<int> rows;
    for (const std::uint32_t index : selected) {
        if (rowOf[index] >= 0)
            rows.push_back(rowOf[index]);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    // Neighbouring rows are joined into one range: 2, 3, 4, 7 become 2 to 4 and 7 to 7. A large
    // selection thus stays a short list of ranges wherever the rows lie together.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        selection.select(model_->index(rows[i], 0), model_->index(rows[end - 1], lastColumn));
        i = end;
    }
    if (current >= 0 && rowOf[static_cast<std::size_t>(current)] >= 0) {
        // NoUpdate moves only the current row; the selection follows below in a single step.
        list_->selectionModel()->setCurrentIndex(
            model_->index(rowOf[static_cast<std::size_t>(current)], 0),
            QItemSelectionModel::NoUpdate);
    }
    // Restored files make ShowSelection run again, which refills the name box and selectionText_
    // after the reset. A waiting confirmation depends on that, as Confirm compares the two.
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// A tail for the counts, hence the leading full stop; empty when no dates are being read. The
// waiting confirmation is tested first because it arises only while the sort waits, so the second
// text would hide it.
QString TOpenDialogWindow::ShotProgressText() const {
    if (!shotJob_)
        return {};
    const QString read =
        QStringLiteral("%1 из %2").arg(shotJob_->progress.done.load()).arg(shotJob_->total);
    if (confirmAfterShotSort_) {
        return QStringLiteral(". Выбор будет открыт, когда файлы встанут по дате съёмки: "
                              "прочитано дат %1")
            .arg(read);
    }
    if (model_->IsShotSortWaiting()) {
        return QStringLiteral(". Сортировка по дате съёмки ждёт чтения дат: прочитано %1")
            .arg(read);
    }
    return QStringLiteral(". Чтение дат съёмки: прочитано %1").arg(read);
}

void TOpenDialogWindow::ShowCounts() {
    if (readError_) {
        status_->setText(
            QStringLiteral("Папку не удалось прочитать: %1").arg(SystemErrorText(readError_)));
        return;
    }
    // Folders fill the first rows, so the first file's row is also their number: with 12 rows and
    // the first file at row 4 there are 4 folders and 8 files.
    const int folders = model_->FirstFileRow();
    QString text =
        QStringLiteral("Папок: %1, файлов: %2").arg(folders).arg(model_->rowCount() - folders);
    if (model_->HiddenLeftOut() > 0)
        text += QStringLiteral(", скрытых не показано: %1").arg(model_->HiddenLeftOut());
    status_->setText(text + ShotProgressText());
}

// One timer serves both kinds of read. They do not overlap, as OpenFolder stops the dates and
// StartShotTimeRead refuses to start during a folder read.
void TOpenDialogWindow::ShowProgress() {
    if (shotJob_ && !reading_) {
        progress_->setValue(static_cast<int>(shotJob_->progress.done.load()));
        ShowCounts();
        return;
    }
    if (!job_ || !reading_)
        return;
    status_->setText(QStringLiteral("Чтение папки… прочитано записей: %1").arg(job_->read.load()));
    // The bar appears with the first entry, so a folder that has not answered yet shows only the
    // text.
    progress_->setVisible(job_->read.load() > 0);
}

std::vector<int> TOpenDialogWindow::SelectedFileRows() const {
    std::vector<int> rows;
    const int firstFile = model_->FirstFileRow();
    // Folders can be selected too but are never part of a choice, so each range is cut to begin at
    // the first file.
    for (const QItemSelectionRange& range : list_->selectionModel()->selection()) {
        for (int row = std::max(range.top(), firstFile); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::int64_t TOpenDialogWindow::SelectedFileCount() const {
    std::int64_t count = 0;
    const int firstFile = model_->FirstFileRow();
    // Works on the ranges alone, so selecting a huge folder whole costs no walk over its rows.
    // With the first file at row 5, rows 2 to 9 give 9 - 5 + 1 = 5, and rows 0 to 3 give -1, taken
    // as 0.
    for (const QItemSelectionRange& range : list_->selectionModel()->selection())
        count += std::max(0, range.bottom() - std::max(range.top(), firstFile) + 1);
    return count;
}

std::vector<std::string> TOpenDialogWindow::SelectedFilePaths() const {
    // Marks the rows, then reads them top to bottom: the list's order, in one pass.
    std::vector<bool> selected(static_cast<std::size_t>(model_->rowCount()));
    const int firstFile = model_->FirstFileRow();
    std::size_t count = 0;
    for (const QItemSelectionRange& range : list_->selectionModel()->selection()) {
        for (int row = std::max(range.top(), firstFile); row <= range.bottom(); ++row) {
            // Only the first mark of a row adds to the count, so the paths are reserved exactly
            // even where ranges overlap.
            count += !selected[static_cast<std::size_t>(row)];
            selected[static_cast<std::size_t>(row)] = true;
        }
    }
    std::vector<std::string> paths;
    paths.reserve(count);
    for (std::size_t row = 0; row < selected.size(); ++row) {
        if (selected[row])
            paths.push_back(PathInFolder(model_->EntryAt(static_cast<int>(row)).name));
    }
    return paths;
}

// selectionText_ is what the box shows for the current selection. While the box still equals it,
// Confirm takes the selected rows and never parses the text, so a bare count can stand there for a
// long selection.
void TOpenDialogWindow::ShowSelection() {
    const std::int64_t count = SelectedFileCount();
    QString text;
    if (count > kNamesShownAtMost) {
        text = QStringLiteral("Выбрано файлов: %1").arg(count);
    } else if (count > 0) {
        QStringList names;
        for (int row : SelectedFileRows())
            names << model_->EntryAt(row).ShownName();
        text = names.size() == 1 ? names.front() : QuoteFileNames(names);
    }
    // Names the user typed stay while nothing is selected.
    if (count > 0 || fileNameBox_->text() == selectionText_) {
        fileNameBox_->setText(text);
        fileNameBox_->setCursorPosition(0); // the first names in view
    }
    // Set even when typed text stays in the box. It is empty then, as nothing is selected, and
    // Confirm treats the box as typed.
    selectionText_ = text;
}

void TOpenDialogWindow::ConfirmFromList() {
    const QModelIndex current = list_->currentIndex();
    // Return or a double click on one folder opens it.
    if (SelectedFileCount() == 0 && current.isValid() && current.row() < model_->FirstFileRow()) {
        OpenFolder(PathInFolder(model_->EntryAt(current.row()).name), true);
        return;
    }
    Confirm();
}

void TOpenDialogWindow::Confirm() {
    // A second press is ignored while the first still waits for its check or for the sort.
    if (typedChoice_->IsChecking() || confirmAfterShotSort_)
        return;
    const QString text = fileNameBox_->text();
    if (!selectionText_.isEmpty() && text == selectionText_ && model_->IsShotSortWaiting()) {
        // The choice is in the order asked for: it waits for the sort, «Отмена» still works.
        confirmAfterShotSort_ = true;
        ShowCounts();
        return;
    }
    if (!selectionText_.isEmpty() && text == selectionText_) {
        // The box shows the list's selection: take the selected files by their bytes.
        AcceptChoice(SelectedFilePaths());
        return;
    }
    // The last argument is false during a read, when the model is still empty. If the text is not
    // taken, Return falls through to the current folder, but only with the focus in the list.
    if (typedChoice_->Choose(text, folder_, *model_, !reading_))
        return;
    const QModelIndex current = list_->currentIndex();
    if (list_->hasFocus() && current.isValid() && current.row() < model_->FirstFileRow())
        OpenFolder(PathInFolder(model_->EntryAt(current.row()).name), true);
}

// OpenFolder leaves text in the box that is not the list's selection, so the typed path is cleared
// here, after it.
void TOpenDialogWindow::OpenTypedFolder(const std::string& folder) {
    OpenFolder(folder, true);
    fileNameBox_->clear();
    selectionText_.clear();
}

void TOpenDialogWindow::AcceptChoice(std::vector<std::string> paths) {
    if (paths.empty())
        return;
    // Has to come before the move below empties `paths`. The first file's folder is kept as the
    // one FindStart tries next time.
    KeepDialogSettings({ParentFolder(paths.front()), model_->SortColumn(), model_->SortOrder()});
    chosen_ = std::move(paths);
    accept();
}

void TOpenDialogWindow::ShowVolumeGone(const std::string& volume, const std::string& gone,
                                       const std::string& nearest) {
    if (folder_ != gone)
        return; // the user has gone elsewhere meanwhile
    OpenFolder(nearest, false);
    // The volume is named by the last part of its path: in /mnt/card the slash is at 4, so the
    // name starts at 5 and is "card". The three texts go into one arg call, so a %2 inside a
    // folder's name is not taken for a placeholder.
    Warn(QStringLiteral("Носитель «%1» больше не доступен: папка\n%2\nпропала. Показана папка %3.")
             .arg(Shown(volume.substr(volume.rfind('/') + 1)), Shown(gone), Shown(nearest)));
}

void TOpenDialogWindow::Warn(const QString& text) {
    // Opened, not run in a loop of its own: a failed read that comes while it is shown is not
    // taken inside it, and it is the only box until it is answered.
    if (warning_)
        return;
    warning_ = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    warning_->setAttribute(Qt::WA_DeleteOnClose);
    connect(warning_, &QDialog::finished, this, [this] {
        // Back to the box, to mend a name or type the next.
        activateWindow();
        fileNameBox_->setFocus();
    });
    warning_->open();
}

// Serves the path bar from the rows already read, sparing a second read of the same folder. False
// means the list cannot tell: it shows another folder or is still being read. Names are appended,
// and only of folders that have a row.
bool TOpenDialogWindow::KnownSubfolders(const std::string& folder,
                                        std::vector<std::string>& names) const {
    if (folder != folder_ || reading_)
        return false;
    for (int row = 0; row < model_->FirstFileRow(); ++row)
        names.push_back(model_->EntryAt(row).name);
    return true;
}

// The root already ends in a slash: "/" and "etc" give "/etc" rather than "//etc", while "/mnt"
// and "etc" give "/mnt/etc".
std::string TOpenDialogWindow::PathInFolder(const std::string& name) const {
    return folder_ == "/" ? "/" + name : folder_ + "/" + name;
}
