#include "window/open_dialog/open_dialog_window.h"

#include "window/open_dialog/byte_path.h"
#include "window/open_dialog/dialog_settings.h"
#include "window/open_dialog/file_list_view.h"
#include "window/open_dialog/file_name_text.h"
#include "window/open_dialog/folder_model.h"
#include "window/open_dialog/folder_reader.h"
#include "window/open_dialog/off_gui_thread.h"
#include "window/open_dialog/places.h"
#include "window/open_dialog/shot_time_loader.h"
#include "window/open_dialog/size_grip_accessibility.h"
#include "window/texts/system_error_text.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStringListModel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Shown(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string HomeFolder() {
    return QFile::encodeName(QDir::homePath()).toStdString();
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder to start at: the one kept from the last choice, else the current directory.
struct TStart {
    TDialogSettings kept;
    std::string folder;
};

TStart FindStart() {
    TStart start{LoadDialogSettings(), {}};
    if (!start.kept.folder.empty() && IsFolder(start.kept.folder)) {
        start.folder = start.kept.folder;
        return start;
    }
    std::error_code error;
    start.folder = std::filesystem::current_path(error).native();
    if (error)
        start.folder = HomeFolder();
    return start;
}

QToolButton* MakeToolButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& text,
                            const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setText(text);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

constexpr int kFolderRole = Qt::UserRole;

} // namespace

TOpenDialogWindow::TOpenDialogWindow(QWidget* owner) : QDialog(owner) {
    InstallSizeGripAccessibility();
    setWindowTitle(QStringLiteral("Открыть"));
    setSizeGripEnabled(true);

    places_ = new QListWidget(this);
    places_->setObjectName(QStringLiteral("places"));
    places_->setAccessibleName(QStringLiteral("Места"));
    places_->setFocusPolicy(Qt::NoFocus);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    places_->setIconSize(QSize(iconSize, iconSize));
    places_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    places_->setTextElideMode(Qt::ElideRight);
    places_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    places_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Домашняя папка")) * 2);

    pathBox_ = new QLineEdit(this);
    pathBox_->setObjectName(QStringLiteral("pathBox"));
    pathBox_->installEventFilter(this);
    completions_ = new QStringListModel(this);
    completer_ = new QCompleter(completions_, this);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setModelSorting(QCompleter::CaseSensitivelySortedModel);
    pathBox_->setCompleter(completer_);
    backButton_ = MakeToolButton(this, QStyle::SP_ArrowBack, QStringLiteral("Назад"),
                                 QStringLiteral("Назад к папке, показанной раньше (Alt+Влево)"));
    upButton_ = MakeToolButton(this, QStyle::SP_ArrowUp, QStringLiteral("Вверх"),
                               QStringLiteral("В папку уровнем выше (Alt+Вверх)"));
    homeButton_ = MakeToolButton(this, QStyle::SP_DirHomeIcon, QStringLiteral("Домой"),
                                 QStringLiteral("В домашнюю папку"));
    backButton_->setObjectName(QStringLiteral("backButton"));
    upButton_->setObjectName(QStringLiteral("upButton"));
    homeButton_->setObjectName(QStringLiteral("homeButton"));
    backButton_->setEnabled(false);

    model_ = new TFolderModel(this);
    list_ = new TFileListView(this);
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setAccessibleName(QStringLiteral("Файлы"));
    list_->setModel(model_);
    QHeaderView* header = list_->header();
    header->setSectionResizeMode(TFolderModel::NameColumn, QHeaderView::Stretch);
    const QFontMetrics metrics = list_->fontMetrics();
    const int padding = 4 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 8 +
                        style()->pixelMetric(QStyle::PM_HeaderMarkSize);
    header->resizeSection(TFolderModel::SizeColumn,
                          metrics.horizontalAdvance(QStringLiteral("1023,9 байт")) + padding);
    header->resizeSection(TFolderModel::DateColumn,
                          metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + padding);
    header->resizeSection(TFolderModel::ShotColumn,
                          metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) +
                              padding);
    // Shown for a folder that holds photos.
    header->setSectionHidden(TFolderModel::ShotColumn, true);
    shotTimes_ = new TShotTimeLoader(model_, list_, this);
    header->setSortIndicator(TFolderModel::NameColumn, Qt::AscendingOrder);

    status_ = new QLabel(this);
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
    auto* fileNameLabel = new QLabel(QStringLiteral("&Имя файла:"), this);
    fileNameLabel->setBuddy(fileNameBox_);
    auto* pathLabel = new QLabel(QStringLiteral("&Папка:"), this);
    pathLabel->setBuddy(pathBox_);
    hiddenBox_ = new QCheckBox(QStringLiteral("Показывать скрытые файлы (Ctrl+H)"), this);
    hiddenBox_->setObjectName(QStringLiteral("hiddenBox"));
    openButton_ = new QPushButton(QStringLiteral("Открыть"), this);
    openButton_->setObjectName(QStringLiteral("openButton"));
    openButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));

    auto* top = new QHBoxLayout;
    top->addWidget(pathLabel);
    top->addWidget(pathBox_, 1);
    top->addWidget(backButton_);
    top->addWidget(upButton_);
    top->addWidget(homeButton_);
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
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(statusRow);
    layout->addLayout(nameRow);
    layout->addLayout(lastRow);

    setTabOrder(pathBox_, list_);
    setTabOrder(list_, fileNameBox_);
    setTabOrder(fileNameBox_, openButton_);
    setTabOrder(openButton_, cancelButton_);
    setTabOrder(cancelButton_, hiddenBox_);

    auto shortcut = [this](QKeySequence keys, auto act) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, act);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_H), [this] { hiddenBox_->toggle(); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Up), [this] { GoUp(); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { GoBack(); });
    shortcut(QKeySequence(Qt::Key_F5), [this] { OpenFolder(folder_, false); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        pathBox_->setFocus(Qt::ShortcutFocusReason);
        pathBox_->selectAll();
    });
    connect(hiddenBox_, &QCheckBox::toggled, this, [this](bool show) {
        model_->SetShowHidden(show);
        if (!reading_)
            ShowCounts();
        ShowSelection();
        completionsFolder_.clear();
    });
    connect(backButton_, &QToolButton::clicked, this, &TOpenDialogWindow::GoBack);
    connect(upButton_, &QToolButton::clicked, this, &TOpenDialogWindow::GoUp);
    connect(list_, &TFileListView::ParentRequested, this, &TOpenDialogWindow::GoUp);
    connect(homeButton_, &QToolButton::clicked, this, [this] { OpenFolder(HomeFolder(), true); });
    connect(places_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        OpenFolder(item->data(kFolderRole).toByteArray().toStdString(), true);
    });
    connect(pathBox_, &QLineEdit::textEdited, this, &TOpenDialogWindow::UpdateCompletion);
    // The one way a typed folder is opened: the box's Return, whether the completion list
    // took the key first or not. The completion's choice itself only fills the box.
    connect(pathBox_, &QLineEdit::returnPressed, this, &TOpenDialogWindow::GoToTypedFolder);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TOpenDialogWindow::ShowSelection);
    connect(list_, &TFileListView::ConfirmRequested, this, &TOpenDialogWindow::ConfirmFromList);
    connect(list_, &QAbstractItemView::doubleClicked, this, &TOpenDialogWindow::ConfirmFromList);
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
    connect(shotTimes_, &TShotTimeLoader::ProgressChanged, this,
            &TOpenDialogWindow::ShowShotProgress);
    // A choice confirmed while the sort by «Снято» waited is taken in the order of the dates.
    connect(shotTimes_, &TShotTimeLoader::AllRead, this, [this] {
        if (confirmAfterShotSort_) {
            confirmAfterShotSort_ = false;
            Confirm();
        }
    });

    status_->setText(QStringLiteral("Чтение папки…"));
    RunOffGuiThread(this, FindStart, [this](TStart start) {
        const QSignalBlocker quiet(list_->header()); // the kept sort needs no keeping again
        list_->sortByColumn(start.kept.sortColumn, start.kept.sortOrder);
        OpenFolder(start.folder, false);
    });
    ReadPlacesAgain();
    fileNameBox_->setFocus();
}

TOpenDialogWindow::~TOpenDialogWindow() {
    // A read still going ends by itself; nobody waits for it.
    if (job_)
        job_->stop = true;
}

void TOpenDialogWindow::showEvent(QShowEvent* event) {
    // Never larger than the screen's free area, whatever the scale: 760 × 500 at most.
    const QRect area = (parentWidget() ? parentWidget()->screen() : screen())->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize room = area.size() - frame;
    if (layout()->minimumSize().width() > room.width() ||
        layout()->minimumSize().height() > room.height())
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
    resize(QSize(760, 500).boundedTo(room));
    QRect placed = frameGeometry();
    placed.moveCenter(parentWidget() ? parentWidget()->frameGeometry().center() : area.center());
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height() + 1));
    move(placed.topLeft());
    QDialog::showEvent(event);
}

void TOpenDialogWindow::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The path box's own Return has opened its folder; everywhere else Return confirms.
        if (focusWidget() != pathBox_)
            Confirm();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TOpenDialogWindow::eventFilter(QObject* watched, QEvent* event) {
    // Outside the path box, the box names the folder whose entries the list shows.
    if (watched == pathBox_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        ShowFolderInPathBox();
    return QDialog::eventFilter(watched, event);
}

void TOpenDialogWindow::ShowFolderInPathBox() {
    completer_->popup()->hide();
    pathBox_->setText(Shown(folder_));
}

void TOpenDialogWindow::OpenFolder(const std::string& folder, bool keepHistory) {
    if (job_)
        job_->stop = true; // the read of the folder left ends by itself
    job_ = std::make_shared<TReadJob>();
    shotTimes_->Open(folder);
    confirmAfterShotSort_ = false;
    job_->left = folder_;
    job_->keptInHistory = keepHistory && folder != folder_ && !folder_.empty();
    if (job_->keptInHistory)
        history_.push_back(folder_);
    folder_ = folder;
    reading_ = true;
    readError_ = 0;
    ShowFolderInPathBox();
    backButton_->setEnabled(!history_.empty());
    upButton_->setEnabled(folder_ != "/");
    model_->SetEntries({}, 0);
    completionsFolder_.clear();
    ShowSelection();

    RunOffGuiThread(
        this, [job = job_, folder] { return ReadFolder(folder, job->stop, job->read); },
        [this, job = job_](TFolderListing listing) { ShowListing(job, listing); });
    ShowProgress();
    progressTimer_->start();
}

void TOpenDialogWindow::GoUp() {
    if (folder_ != "/")
        OpenFolder(ParentFolder(folder_), true);
}

void TOpenDialogWindow::GoBack() {
    if (history_.empty())
        return;
    const std::string folder = history_.back();
    history_.pop_back();
    OpenFolder(folder, false);
}

void TOpenDialogWindow::ShowListing(const std::shared_ptr<TReadJob>& job, TFolderListing& listing) {
    if (job != job_)
        return; // a folder left before its read was done
    progressTimer_->stop();
    progress_->hide();
    if (!listing.opened && (listing.error == ENOENT || listing.error == ENOTDIR)) {
        // Back to the folder shown before, as if this one had never been asked for.
        const std::string missing = folder_;
        if (job->keptInHistory && !history_.empty())
            history_.pop_back();
        if (!job->left.empty()) {
            folder_ = job->left;
            OpenFolder(folder_, false);
        } else {
            reading_ = false;
            readError_ = listing.error;
            ShowCounts();
        }
        Warn(QStringLiteral("%1\nПапка не найдена.").arg(Shown(missing)));
        return;
    }
    reading_ = false;
    model_->SetEntries(std::move(listing.entries), listing.folderCount);
    list_->header()->setSectionHidden(TFolderModel::ShotColumn, !model_->HasShotTimeFiles());
    readError_ = listing.error;
    ShowCounts();
    ShowSelection();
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
    if (checkingNames_ || confirmAfterShotSort_)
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
    // A text that is the name of an entry is that entry, quotes or blanks and all.
    const bool isOneName = !reading_ && !text.isEmpty() &&
                           (text.contains(QChar::ReplacementCharacter)
                                ? !ListedNamesShownAs(text).empty()
                                : model_->HasEntryNamed(QFile::encodeName(text).toStdString()));
    const QStringList names = isOneName ? QStringList{text} : ParseFileNames(text);
    if (names.isEmpty()) {
        const QModelIndex current = list_->currentIndex();
        if (list_->hasFocus() && current.isValid() && current.row() < model_->FirstFileRow())
            OpenFolder(PathInFolder(model_->EntryAt(current.row()).name), true);
        return;
    }
    std::vector<std::string> paths;
    for (const QString& name : names) {
        if (!name.contains(QChar::ReplacementCharacter)) {
            paths.push_back(TypedPath(name));
            continue;
        }
        // A name shown with replacement characters stands for the bytes it was made from,
        // when only one entry shows so.
        const std::vector<std::string> listed = ListedNamesShownAs(name);
        if (listed.size() > 1) {
            Warn(QStringLiteral("%1\nТак показаны имена нескольких файлов этой папки (%2): их "
                                "байты не в UTF-8, и по набранному имени не понять, какой из "
                                "них выбран. Выберите файл в списке.")
                     .arg(name)
                     .arg(listed.size()));
            return;
        }
        paths.push_back(listed.empty() ? TypedPath(name) : PathInFolder(listed.front()));
    }
    // Whether each is a file or a folder is asked off the GUI thread: the names may lie on
    // a volume that does not answer.
    checkingNames_ = true;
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
        [this, names, paths](std::vector<TKind> kinds) {
            ChooseChecked(names, paths, kinds);
            checkingNames_ = false;
        });
}

void TOpenDialogWindow::ChooseChecked(const QStringList& names,
                                      const std::vector<std::string>& paths,
                                      const std::vector<TKind>& kinds) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (kinds[i] == TKind::Folder && paths.size() == 1) {
            OpenFolder(paths[i], true);
            fileNameBox_->clear();
            selectionText_.clear();
            return;
        }
        if (kinds[i] != TKind::File) {
            const QString problem = kinds[i] == TKind::Folder
                                        ? QStringLiteral("Это папка, а не файл.")
                                        : QStringLiteral("Файл не найден.");
            Warn(QStringLiteral("%1\n%2\nПроверьте, правильно ли указано имя файла.")
                     .arg(names[static_cast<qsizetype>(i)], problem));
            return;
        }
    }
    AcceptChoice(paths);
}

void TOpenDialogWindow::AcceptChoice(std::vector<std::string> paths) {
    if (paths.empty())
        return;
    KeepDialogSettings({ParentFolder(paths.front()), model_->SortColumn(), model_->SortOrder()});
    chosen_ = std::move(paths);
    accept();
}

void TOpenDialogWindow::Warn(const QString& text) {
    QMessageBox::warning(this, windowTitle(), text);
    // Back to the box, to mend a name or type the next.
    activateWindow();
    fileNameBox_->setFocus();
}

void TOpenDialogWindow::GoToTypedFolder() {
    const std::string path = TypedPath(pathBox_->text());
    if (path == folder_) {
        ShowFolderInPathBox();
    } else {
        OpenFolder(path, true);
    }
}

void TOpenDialogWindow::UpdateCompletion(const QString& text) {
    const QString folderText = text.left(text.lastIndexOf(QLatin1Char('/')) + 1);
    if (folderText.isEmpty() || folderText == completionsFolder_)
        return;
    completionsFolder_ = folderText;
    const std::string folder = TypedPath(folderText);
    if (folder == folder_ && !reading_) {
        std::vector<std::string> names;
        for (int row = 0; row < model_->FirstFileRow(); ++row)
            names.push_back(model_->EntryAt(row).name);
        ShowCompletions(folderText, names);
        return;
    }
    completions_->setStringList({});
    RunOffGuiThread(
        this,
        [folder, withHidden = hiddenBox_->isChecked()] {
            return ReadSubfolderNames(folder, withHidden);
        },
        [this, folderText](std::vector<std::string> names) {
            if (folderText == completionsFolder_)
                ShowCompletions(folderText, names);
        });
}

void TOpenDialogWindow::ShowCompletions(const QString& folderText,
                                        const std::vector<std::string>& names) {
    QStringList paths;
    for (const std::string& name : names)
        paths << folderText + Shown(name) + QLatin1Char('/');
    paths.sort();
    completions_->setStringList(paths);
    if (pathBox_->hasFocus() && pathBox_->text().startsWith(folderText)) {
        completer_->setCompletionPrefix(pathBox_->text());
        completer_->complete();
    }
}

void TOpenDialogWindow::ReadPlacesAgain() {
    if (placesReading_) {
        placesAgain_ = true;
        return;
    }
    placesReading_ = true;
    placesAgain_ = false;
    const bool watchNeeded = mountWatch_ == nullptr;
    RunOffGuiThread(
        this,
        [watchNeeded] {
            auto places = std::make_shared<TPlaces>(ReadPlaces());
            // The kernel marks this file with POLLPRI whenever the mount table changes.
            const int table =
                watchNeeded ? ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC) : -1;
            return std::make_pair(places, table);
        },
        [this](std::pair<std::shared_ptr<TPlaces>, int> read) {
            if (read.second >= 0 && !mountWatch_) {
                mountTable_.Reset(read.second);
                mountWatch_ =
                    new QSocketNotifier(mountTable_.Get(), QSocketNotifier::Exception, this);
                connect(mountWatch_, &QSocketNotifier::activated, this,
                        &TOpenDialogWindow::ReadPlacesAgain);
            } else if (read.second >= 0) {
                ::close(read.second);
            }
            placesReading_ = false;
            ShowPlaces(*read.first);
            if (placesAgain_)
                ReadPlacesAgain();
        });
}

void TOpenDialogWindow::ShowPlaces(TPlaces& read) {
    places_->clear();
    for (const TPlace& place : read.places) {
        const QStyle::StandardPixmap icon = place.isVolume                 ? QStyle::SP_DriveHDIcon
                                            : place.folder == "/"          ? QStyle::SP_ComputerIcon
                                            : place.folder == HomeFolder() ? QStyle::SP_DirHomeIcon
                                                                           : QStyle::SP_DirIcon;
        auto* item = new QListWidgetItem(style()->standardIcon(icon), place.name, places_);
        item->setData(kFolderRole, QByteArray::fromStdString(place.folder));
        item->setToolTip(place.toolTip);
    }
    // The folder shown was on a volume that has gone: show the nearest folder that is left.
    const std::string volume = MountPointOf(folder_, mountPoints_);
    const bool volumeGone = !mountPoints_.empty() && volume != "/" &&
                            std::find(read.mountPoints.begin(), read.mountPoints.end(), volume) ==
                                read.mountPoints.end();
    mountPoints_ = std::move(read.mountPoints);
    if (!volumeGone)
        return;
    const std::string gone = folder_;
    RunOffGuiThread(
        this, [volume] { return NearestExistingFolder(ParentFolder(volume)); },
        [this, gone, volume](std::string nearest) {
            if (folder_ != gone)
                return; // the user has gone elsewhere meanwhile
            OpenFolder(nearest, false);
            Warn(
                QStringLiteral("Носитель «%1» больше не доступен: папка\n%2\n"
                               "пропала. Показана папка %3.")
                    .arg(Shown(volume.substr(volume.rfind('/') + 1)), Shown(gone), Shown(nearest)));
        });
}

std::vector<std::string> TOpenDialogWindow::ListedNamesShownAs(const QString& shown) const {
    return model_->NamesShownAs(shown);
}

std::string TOpenDialogWindow::PathInFolder(const std::string& name) const {
    return folder_ == "/" ? "/" + name : folder_ + "/" + name;
}

std::string TOpenDialogWindow::TypedPath(const QString& typed) const {
    QString name = typed;
    if (name == QLatin1String("~") || name.startsWith(QLatin1String("~/")))
        name = QDir::homePath() + name.mid(1);
    return ResolvePath(folder_, QFile::encodeName(name).toStdString());
}
