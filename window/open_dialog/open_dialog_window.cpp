#include "window/open_dialog/open_dialog_window.h"

#include "window/open_dialog/byte_path.h"
#include "window/open_dialog/file_list_view.h"
#include "window/open_dialog/file_name_text.h"
#include "window/open_dialog/folder_model.h"
#include "window/open_dialog/folder_reader.h"
#include "window/texts/system_error_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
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
#include <QStringListModel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

std::string CurrentFolder() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).native();
    return error ? QFile::encodeName(QDir::homePath()).toStdString() : folder;
}

QString Shown(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

enum class TKind { Missing, File, Folder };

TKind KindOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode) ? TKind::Folder : TKind::File;
    // A broken link is still a name in the folder that can be renamed.
    return lstat(path.c_str(), &status) == 0 ? TKind::File : TKind::Missing;
}

QToolButton* MakeToolButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& text,
                            const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setText(text);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TOpenDialogWindow::TOpenDialogWindow(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Открыть"));
    setSizeGripEnabled(true);
    resize(760, 500);

    pathBox_ = new QLineEdit(this);
    pathBox_->setObjectName(QStringLiteral("pathBox"));
    completions_ = new QStringListModel(this);
    completer_ = new QCompleter(completions_, this);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setModelSorting(QCompleter::CaseSensitivelySortedModel);
    pathBox_->setCompleter(completer_);
    backButton_ = MakeToolButton(this, QStyle::SP_ArrowBack, QStringLiteral("Назад"),
                                 QStringLiteral("Назад к папке, показанной раньше"));
    upButton_ = MakeToolButton(this, QStyle::SP_ArrowUp, QStringLiteral("Вверх"),
                               QStringLiteral("В папку уровнем выше"));
    homeButton_ = MakeToolButton(this, QStyle::SP_DirHomeIcon, QStringLiteral("Домой"),
                                 QStringLiteral("В домашнюю папку"));
    for (QToolButton* button : {backButton_, upButton_, homeButton_})
        button->setFocusPolicy(Qt::NoFocus);
    backButton_->setObjectName(QStringLiteral("backButton"));
    upButton_->setObjectName(QStringLiteral("upButton"));
    homeButton_->setObjectName(QStringLiteral("homeButton"));

    model_ = new TFolderModel(this);
    list_ = new TFileListView(this);
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setModel(model_);
    QHeaderView* header = list_->header();
    header->setSectionResizeMode(TFolderModel::NameColumn, QHeaderView::Stretch);
    const QFontMetrics metrics = list_->fontMetrics();
    const int padding = 4 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    header->resizeSection(TFolderModel::SizeColumn,
                          metrics.horizontalAdvance(QStringLiteral("1023,9 КиБ")) + padding);
    header->resizeSection(TFolderModel::DateColumn,
                          metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + padding);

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
    layout->addWidget(list_, 1);
    layout->addLayout(statusRow);
    layout->addLayout(nameRow);
    layout->addLayout(lastRow);

    setTabOrder(pathBox_, list_);
    setTabOrder(list_, fileNameBox_);
    setTabOrder(fileNameBox_, openButton_);
    setTabOrder(openButton_, cancelButton_);
    setTabOrder(cancelButton_, hiddenBox_);

    auto* hiddenKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(hiddenKey, &QShortcut::activated, hiddenBox_, &QCheckBox::toggle);
    connect(hiddenBox_, &QCheckBox::toggled, this, [this](bool show) {
        model_->SetShowHidden(show);
        if (!reader_)
            ShowCounts();
        ShowSelection();
    });
    connect(backButton_, &QToolButton::clicked, this, [this] {
        if (history_.empty())
            return;
        const std::string folder = history_.back();
        history_.pop_back();
        OpenFolder(folder, false);
    });
    connect(upButton_, &QToolButton::clicked, this,
            [this] { OpenFolder(ParentFolder(folder_), true); });
    connect(homeButton_, &QToolButton::clicked, this,
            [this] { OpenFolder(QFile::encodeName(QDir::homePath()).toStdString(), true); });
    connect(pathBox_, &QLineEdit::textEdited, this, &TOpenDialogWindow::UpdateCompletion);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            &TOpenDialogWindow::GoToTypedFolder);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TOpenDialogWindow::ShowSelection);
    connect(list_, &TFileListView::ConfirmRequested, this, &TOpenDialogWindow::ConfirmFromList);
    connect(list_, &QAbstractItemView::doubleClicked, this, &TOpenDialogWindow::ConfirmFromList);
    connect(openButton_, &QPushButton::clicked, this, &TOpenDialogWindow::Confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(progressTimer_, &QTimer::timeout, this, &TOpenDialogWindow::ShowProgress);

    OpenFolder(CurrentFolder(), false);
    fileNameBox_->setFocus();
}

TOpenDialogWindow::~TOpenDialogWindow() {
    StopReading();
}

void TOpenDialogWindow::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The path box opens folders; everywhere else Return confirms, once.
        if (focusWidget() == pathBox_)
            GoToTypedFolder();
        else
            Confirm();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TOpenDialogWindow::OpenFolder(const std::string& folder, bool keepHistory) {
    if (KindOf(folder) != TKind::Folder) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("%1\nПапка не найдена.").arg(Shown(folder)));
        return;
    }
    StopReading();
    if (keepHistory && folder != folder_ && !folder_.empty())
        history_.push_back(folder_);
    folder_ = folder;
    pathBox_->setText(Shown(folder_));
    backButton_->setEnabled(!history_.empty());
    upButton_->setEnabled(folder_ != "/");
    model_->SetEntries({}, 0);
    ShowSelection();

    job_ = std::make_shared<TReadJob>();
    // A plain thread: Qt's QThread::create brings std::future, and with it a need of the
    // dynamic loader's thread-local storage, into the program.
    reader_ = std::make_unique<std::thread>([this, job = job_, folder = folder_] {
        auto listing = std::make_shared<TFolderListing>(ReadFolder(folder, job->stop, job->read));
        // Qt's queued call: the listing is shown on the GUI thread, in its own event loop.
        QMetaObject::invokeMethod(
            this, [this, job, listing] { ShowListing(job, listing); }, Qt::QueuedConnection);
    });
    ShowProgress();
    progressTimer_->start();
}

void TOpenDialogWindow::StopReading() {
    if (!reader_)
        return;
    job_->stop = true;
    reader_->join();
    reader_.reset();
    progressTimer_->stop();
    progress_->hide();
}

void TOpenDialogWindow::ShowListing(const std::shared_ptr<TReadJob>& job,
                                    const std::shared_ptr<TFolderListing>& listing) {
    if (job != job_ || !reader_)
        return;    // a folder left before its read was done
    StopReading(); // the read is done: this joins its thread
    model_->SetEntries(std::move(listing->entries), listing->folderCount);
    readError_ = listing->error;
    completionsFolder_.clear();
    ShowCounts();
    ShowSelection();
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
    status_->setText(text);
}

void TOpenDialogWindow::ShowProgress() {
    if (!job_ || !reader_)
        return;
    status_->setText(QStringLiteral("Чтение папки… прочитано записей: %1").arg(job_->read.load()));
    progress_->setVisible(job_->read.load() > 0);
}

std::vector<int> TOpenDialogWindow::SelectedFileRows() const {
    std::vector<int> rows;
    const int firstFile = model_->FirstFileRow();
    for (const QItemSelectionRange& range : list_->selectionModel()->selection())
        for (int row = std::max(range.top(), firstFile); row <= range.bottom(); ++row)
            rows.push_back(row);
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
    for (std::size_t row = 0; row < selected.size(); ++row)
        if (selected[row])
            paths.push_back(PathInFolder(model_->EntryAt(static_cast<int>(row)).name));
    return paths;
}

void TOpenDialogWindow::ShowSelection() {
    const std::int64_t count = SelectedFileCount();
    QString text;
    if (count > NamesShownAtMost) {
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
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    const QModelIndex current = list_->currentIndex();
    // Return or a double click on one folder opens it.
    if (SelectedFileCount() == 0 && current.isValid() && current.row() < model_->FirstFileRow()) {
        OpenFolder(PathInFolder(model_->EntryAt(current.row()).name), true);
        return;
    }
    Confirm();
}

void TOpenDialogWindow::Confirm() {
    const QString text = fileNameBox_->text();
    if (!selectionText_.isEmpty() && text == selectionText_) {
        // The box shows the list's selection: take the selected files by their bytes.
        chosen_ = SelectedFilePaths();
        accept();
        return;
    }
    const QStringList names = ParseFileNames(text);
    if (names.isEmpty()) {
        const QModelIndex current = list_->currentIndex();
        if (list_->hasFocus() && current.isValid() && current.row() < model_->FirstFileRow())
            OpenFolder(PathInFolder(model_->EntryAt(current.row()).name), true);
        return;
    }
    if (ChooseTyped(names))
        accept();
}

bool TOpenDialogWindow::ChooseTyped(const QStringList& names) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        std::string path = TypedPath(name);
        TKind kind = KindOf(path);
        if (kind == TKind::Missing && name.contains(QChar::ReplacementCharacter)) {
            // A name shown with replacement characters stands for the bytes it was made from.
            const std::string listed = ListedNameShownAs(name);
            if (!listed.empty()) {
                path = PathInFolder(listed);
                kind = KindOf(path);
            }
        }
        if (kind == TKind::Folder && names.size() == 1) {
            OpenFolder(path, true);
            fileNameBox_->clear();
            selectionText_.clear();
            return false;
        }
        if (kind != TKind::File) {
            const QString problem = kind == TKind::Folder ? QStringLiteral("Это папка, а не файл.")
                                                          : QStringLiteral("Файл не найден.");
            QMessageBox::warning(
                this, windowTitle(),
                QStringLiteral("%1\n%2\nПроверьте, правильно ли указано имя файла.")
                    .arg(name, problem));
            // Back to the box, to mend the name.
            activateWindow();
            fileNameBox_->setFocus();
            return false;
        }
        paths.push_back(path);
    }
    chosen_ = std::move(paths);
    return true;
}

void TOpenDialogWindow::GoToTypedFolder() {
    const std::string path = TypedPath(pathBox_->text());
    if (path != folder_ || !reader_)
        OpenFolder(path, true);
}

void TOpenDialogWindow::UpdateCompletion(const QString& text) {
    const QString folderText = text.left(text.lastIndexOf(QLatin1Char('/')) + 1);
    if (folderText.isEmpty() || folderText == completionsFolder_)
        return;
    completionsFolder_ = folderText;
    const std::string folder = TypedPath(folderText);
    QStringList paths;
    if (folder == folder_ && !reader_) {
        for (int row = 0; row < model_->FirstFileRow(); ++row)
            paths << folderText + model_->EntryAt(row).ShownName() + QLatin1Char('/');
    } else if (DIR* dir = opendir(folder.c_str())) {
        // Another folder: its subfolders' names only, by the kind the listing gives.
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && !hiddenBox_->isChecked())
                continue;
            if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
                continue;
            const bool isFolder = entry->d_type == DT_DIR ||
                                  ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                   KindOf(folder + "/" + name) == TKind::Folder);
            if (isFolder)
                paths << folderText + QFile::decodeName(name) + QLatin1Char('/');
        }
        closedir(dir);
    }
    paths.sort();
    completions_->setStringList(paths);
}

std::string TOpenDialogWindow::ListedNameShownAs(const QString& shown) const {
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->EntryAt(row).ShownName() == shown)
            return model_->EntryAt(row).name;
    return {};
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
