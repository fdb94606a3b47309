#include "window/open_dialog/open_dialog_window.h"

#include "window/fit/tooltip_text.h"
#include "window/fit/window_fit.h"
#include "window/open_dialog/byte_path.h"
#include "window/open_dialog/column_widths.h"
#include "window/open_dialog/dialog_settings.h"
#include "window/open_dialog/elided_label.h"
#include "window/open_dialog/file_list_view.h"
#include "window/open_dialog/file_name_text.h"
#include "window/open_dialog/folder_model.h"
#include "window/open_dialog/folder_reader.h"
#include "window/open_dialog/folder_watch.h"
#include "window/open_dialog/name_filter.h"
#include "window/open_dialog/path_bar.h"
#include "window/open_dialog/places_panel.h"
#include "window/open_dialog/shot_time_loader.h"
#include "window/open_dialog/size_grip_accessibility.h"
#include "window/open_dialog/sort_menu.h"
#include "window/open_dialog/typed_choice.h"
#include "window/open_dialog/view_place.h"
#include "window/texts/system_error_text.h"
#include "window/texts/visible_name.h"
#include "window/threads/off_gui_thread.h"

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
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    watch_ = new TFolderWatch(this);
    MakeList();
    // Elided to the dialog's width: a long status never widens the dialog.
    status_ = new TElidedLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    progress_ = new QProgressBar(this);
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
    FitColumnsToContents(list_);
    // Shown for a folder that holds photos.
    header->setSectionHidden(TFolderModel::ShotColumn, true);
    shotTimes_ = new TShotTimeLoader(model_, list_, this);
    header->setSortIndicator(TFolderModel::NameColumn, Qt::AscendingOrder);
    new TSortMenu(list_);
}

void TOpenDialogWindow::MakeLayout() {
    auto* fileNameLabel = new QLabel(QStringLiteral("&Имя файла:"), this);
    fileNameLabel->setBuddy(fileNameBox_);
    auto* middle = new QHBoxLayout;
    // The list gets the room first: on a small screen the places are narrowed, not the names.
    middle->addWidget(places_, 1);
    middle->addWidget(list_, 3);
    GiveListItsWidth(places_, list_, 6 * fontMetrics().averageCharWidth(),
                     [this] { return places_->WantedWidth(); });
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

    setTabOrder(pathBar_->Box(), places_);
    setTabOrder(places_, list_);
    setTabOrder(list_, fileNameBox_);
    setTabOrder(fileNameBox_, openButton_);
    setTabOrder(openButton_, cancelButton_);
    setTabOrder(cancelButton_, hiddenBox_);
}

void TOpenDialogWindow::Connect() {
    auto shortcut = [this](QKeySequence keys, auto act) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, act);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { hiddenBox_->toggle(); });
    shortcut(QKeySequence(Qt::Key_F5), [this] { OpenFolder(folder_, false); });
    connect(hiddenBox_, &QCheckBox::toggled, this, [this](bool show) {
        model_->SetShowHidden(show);
        if (!reading_)
            ShowCounts();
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
    connect(places_, &TPlacesPanel::PlacesShown, this, [this] { DivideListRowAgain(*list_); });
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
    connect(watch_, &TFolderWatch::Changed, this, &TOpenDialogWindow::ReadFolderAgain);
    // No watch left on a card once the dialog is closed.
    connect(this, &QDialog::finished, watch_, &TFolderWatch::Stop);
    connect(shotTimes_, &TShotTimeLoader::ProgressChanged, this,
            &TOpenDialogWindow::ShowShotProgress);
    // A choice confirmed while the sort by «Снято» waited is taken in the order of the dates.
    connect(shotTimes_, &TShotTimeLoader::AllRead, this, [this] {
        if (confirmAfterShotSort_) {
            confirmAfterShotSort_ = false;
            Confirm();
        }
    });
}

TOpenDialogWindow::~TOpenDialogWindow() {
    // A read still going ends by itself; nobody waits for it.
    if (job_)
        job_->stop = true;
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
    // As large as the names of a camera folder and the font ask, never larger than the screen's
    // free area with the frame the window manager will draw (the owner's, until it is known).
    const QWidget& placedBy = parentWidget() ? *parentWidget()->window() : *this;
    const QRect area = FreeArea(placedBy);
    const QSize room = area.size() - FrameMargins(*this);
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right() +
                        layout()->spacing();
    const QSize wanted(std::max(760, margins + WantedRowWidth(*list_)),
                       std::max(500, 36 * fontMetrics().lineSpacing()));
    ResizeWindow(*this, wanted.boundedTo(room));
    QRect placed = QRect(pos(), size() + FrameMargins(*this));
    placed.moveCenter(parentWidget() ? parentWidget()->frameGeometry().center() : area.center());
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height() + 1));
    move(placed.topLeft());
    QDialog::showEvent(event);
    // Once more when the window manager has framed it.
    KeepFramedOnScreen(this);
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

void TOpenDialogWindow::OpenFolder(const std::string& folder, bool keepHistory, bool fallback) {
    if (job_)
        job_->stop = true; // the read of the folder left ends by itself
    job_ = std::make_shared<TReadJob>();
    if (againJob_)
        againJob_->stop = true;
    againJob_.reset();
    watch_->Watch(folder); // from before the read: a change made meanwhile is read next
    shotTimes_->Open(folder);
    confirmAfterShotSort_ = false;
    job_->left = folder_;
    job_->fallback = fallback;
    job_->keptInHistory = pathBar_->ShowFolder(folder, keepHistory);
    folder_ = folder;
    places_->SetFolderShown(folder_);
    reading_ = true;
    readError_ = 0;
    model_->SetEntries({}, 0);
    ShowSelection();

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
    const bool gone = listing.error == ENOENT || listing.error == ENOTDIR;
    // A folder asked for that is not found, or the folder shown that can be read no more.
    if (!listing.opened && (gone || job->left == folder_ || job->fallback) && folder_ != "/") {
        LeaveFailedFolder(*job, listing.error);
        return;
    }
    reading_ = false;
    model_->SetEntries(std::move(listing.entries), listing.folderCount);
    list_->header()->setSectionHidden(TFolderModel::ShotColumn, !model_->HasShotTimeFiles());
    readError_ = listing.error;
    watch_->SetEntryCount(static_cast<std::int64_t>(model_->rowCount()) + model_->HiddenLeftOut() +
                          model_->FilteredOut());
    ShowCounts();
    ShowSelection();
}

void TOpenDialogWindow::ReadFolderAgain() {
    if (IsBusy()) {
        watch_->Postpone();
        return;
    }
    if (againJob_)
        againJob_->stop = true;
    againJob_ = std::make_shared<TReadJob>();
    RunOffGuiThread(
        this,
        [job = againJob_, folder = folder_] { return ReadFolder(folder, job->stop, job->read); },
        [this, job = againJob_](TFolderListing listing) {
            if (job != againJob_)
                return; // another folder, or a newer read
            againJob_.reset();
            if (!listing.opened) {
                OpenFolder(folder_, false); // climbs to a folder that reads, and warns
                return;
            }
            // The files that stayed keep their selection and the view its place; a read of
            // dates under way names entries of the listing before.
            shotTimes_->Open(folder_);
            const TViewPlace place = TakeViewPlace(*list_, *model_);
            model_->SetEntries(std::move(listing.entries), listing.folderCount);
            list_->header()->setSectionHidden(TFolderModel::ShotColumn,
                                              !model_->HasShotTimeFiles());
            RestoreViewPlace(*list_, *model_, place);
            readError_ = listing.error;
            ShowCounts();
        });
}

void TOpenDialogWindow::LeaveFailedFolder(const TReadJob& job, int error) {
    const std::string failed = folder_;
    if (job.keptInHistory)
        pathBar_->DropLastKept();
    // Back to the folder shown before, as if this one had never been asked for; else, when the
    // folder shown itself fails, to the nearest folder above it that can be read. The dialog's
    // own steps warn no more: one failure gives one warning, however far the dialog climbs.
    const bool backToLeft = !job.fallback && !job.left.empty() && job.left != failed;
    const bool warn = !job.fallback;
    OpenFolder(backToLeft ? job.left : ParentFolder(failed), false, true);
    if (!warn)
        return;
    const QString why =
        error == ENOENT || error == ENOTDIR
            ? QStringLiteral("Папка не найдена.")
            : QStringLiteral("Папку не удалось прочитать: %1.").arg(SystemErrorText(error));
    Warn(QStringLiteral("%1\n%2").arg(ShownName(failed), why));
}

bool TOpenDialogWindow::IsReadingShotTimes() const {
    return shotTimes_->IsReading();
}

void TOpenDialogWindow::ShowShotProgress() {
    if (reading_)
        return; // the bar shows the folder's read
    if (shotTimes_->IsReadingAll()) {
        progress_->setRange(
            0, static_cast<int>(std::min<std::int64_t>(shotTimes_->TotalCount(), INT_MAX)));
        progress_->setValue(static_cast<int>(shotTimes_->ReadCount()));
        progress_->show();
    } else {
        progress_->hide();
        progress_->setRange(0, 0);
    }
    ShowCounts();
}

void TOpenDialogWindow::ShowCounts() {
    if (readError_) {
        status_->setText(
            QStringLiteral("Папку не удалось прочитать: %1").arg(SystemErrorText(readError_)));
        return;
    }
    const int folders = model_->FirstFileRow();
    QString text =
        QStringLiteral("Папок: %1, файлов: %2").arg(folders).arg(model_->rowCount() - folders);
    if (model_->HiddenLeftOut() > 0)
        text += QStringLiteral(", скрытых не показано: %1").arg(model_->HiddenLeftOut());
    if (model_->NameFilter().IsOn()) {
        const int shown = model_->rowCount() - folders;
        text = QStringLiteral("Фильтр: %1 — показано %2 из %3. ")
                   .arg(model_->NameFilter().Pattern())
                   .arg(shown)
                   .arg(shown + model_->FilteredOut()) +
               text;
    }
    status_->setText(text + shotTimes_->StatusText(confirmAfterShotSort_));
}

void TOpenDialogWindow::ShowProgress() {
    if (!job_ || !reading_)
        return;
    status_->setText(QStringLiteral("Чтение папки… прочитано записей: %1").arg(job_->read.load()));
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
    if (FilterByTyped(text))
        return;
    if (typedChoice_->Choose(text, folder_, *model_, !reading_))
        return;
    const QModelIndex current = list_->currentIndex();
    if (list_->hasFocus() && current.isValid() && current.row() < model_->FirstFileRow())
        OpenFolder(PathInFolder(model_->EntryAt(current.row()).name), true);
}

bool TOpenDialogWindow::FilterByTyped(const QString& text) {
    // A pattern filters the list, unless it is the very name of an entry; an empty box shows
    // every file again.
    const bool pattern = TNameFilter::IsPattern(text) && !reading_ &&
                         !model_->HasEntryNamed(QFile::encodeName(text).toStdString());
    if (!pattern && !(text.isEmpty() && model_->NameFilter().IsOn()))
        return false;
    model_->SetNameFilter(TNameFilter(pattern ? text : QString()));
    ShowCounts();
    return true;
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
    Warn(QStringLiteral("Носитель «%1» больше не доступен: папка\n%2\nпропала. Показана папка %3.")
             .arg(ShownName(volume.substr(volume.rfind('/') + 1)), ShownName(gone),
                  ShownName(nearest)));
}

void TOpenDialogWindow::Warn(const QString& text) {
    // Opened, not run in a loop of its own: a failed read that comes while it is shown is not
    // taken inside it, and it is the only box until it is answered.
    if (warning_)
        return;
    warning_ = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    warning_->setTextFormat(Qt::PlainText); // the warning names a typed name or a folder
    // The box wraps its text between words only: a long name is broken to fit the screen too.
    warning_->setText(WrappedText(text, warning_->fontMetrics(), FreeArea(*this).width() / 2));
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
