/*
 * Turns clicks, keys and typed text into FolderRequested, while folder_ changes in ShowFolder
 * alone, so a request has no effect here until the owner answers with that call. GoBack and
 * GoForward move the history lists before they ask, which is why they ask with keepHistory false.
 * Completion runs beside this: an edit picks the folder part of the text, the names come from
 * known_ or from a read on another thread, and completionsFolder_ decides whether a late answer
 * still counts.
 */
#include "window/open_dialog/path_bar.h"

#include "window/open_dialog/byte_path.h"
#include "window/open_dialog/folder_reader.h"
#include "window/open_dialog/typed_choice.h"
#include "window/texts/visible_name.h"
#include "window/threads/off_gui_thread.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>

namespace {

// NoFocus keeps the button out of the Tab order, and a click leaves the keyboard focus where it
// was.
QToolButton* MakeToolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                            const QString& text, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setText(text);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TPathBar::TPathBar(QWidget* parent) : QWidget(parent) {
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("pathBox"));
    // eventFilter needs this to see the box lose its focus.
    box_->installEventFilter(this);
    completions_ = new QStringListModel(this);
    completer_ = new QCompleter(completions_, this);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    // The completer searches a model declared sorted by halving it, so the list must stay in the
    // case-sensitive order that ShowCompletions gives it.
    completer_->setModelSorting(QCompleter::CaseSensitivelySortedModel);
    box_->setCompleter(completer_);
    auto* label = new QLabel(QStringLiteral("&Папка:"), this);
    label->setBuddy(box_);
    backButton_ = MakeToolButton(this, "backButton", QStyle::SP_ArrowBack, QStringLiteral("Назад"),
                                 QStringLiteral("Назад к папке, показанной раньше (Alt+Влево)"));
    upButton_ = MakeToolButton(this, "upButton", QStyle::SP_ArrowUp, QStringLiteral("Вверх"),
                               QStringLiteral("В папку уровнем выше (Alt+Вверх)"));
    homeButton_ = MakeToolButton(this, "homeButton", QStyle::SP_DirHomeIcon,
                                 QStringLiteral("Домой"), QStringLiteral("В домашнюю папку"));
    backButton_->setEnabled(false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(box_, 1);
    row->addWidget(backButton_);
    row->addWidget(upButton_);
    row->addWidget(homeButton_);

    // The keys work anywhere in the dialog's window.
    auto shortcut = [this](QKeySequence keys, auto act) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, act);
    };
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Up), [this] { GoUp(); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { GoBack(); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { GoForward(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        box_->setFocus(Qt::ShortcutFocusReason);
        box_->selectAll();
    });
    connect(backButton_, &QToolButton::clicked, this, &TPathBar::GoBack);
    connect(upButton_, &QToolButton::clicked, this, &TPathBar::GoUp);
    connect(homeButton_, &QToolButton::clicked, this, &TPathBar::GoHome);
    // textEdited, unlike textChanged, is not sent for setText, so ShowFolderInBox starts no
    // completion.
    connect(box_, &QLineEdit::textEdited, this, &TPathBar::UpdateCompletion);
    // The one way a typed folder is opened: the box's Return, whether the completion list
    // took the key first or not. The completion's choice itself only fills the box.
    connect(box_, &QLineEdit::returnPressed, this, &TPathBar::GoToTyped);
}

// Nothing is kept for the first folder, when folder_ is still empty, nor when the same folder is
// shown again. From /a, a call with /b and keepLeft puts /a on back_, empties forward_ and returns
// true.
bool TPathBar::ShowFolder(const std::string& folder, bool keepLeft) {
    const bool kept = keepLeft && folder != folder_ && !folder_.empty();
    if (kept) {
        back_.push_back(folder_);
        forward_.clear();
    }
    folder_ = folder;
    // Typed text is resolved against folder_, so the next edit must build its list anew.
    completionsFolder_.clear();
    ShowFolderInBox();
    EnableButtons();
    return kept;
}

// Call it only after a ShowFolder that returned true; otherwise an older entry would be lost.
void TPathBar::DropLastKept() {
    if (!back_.empty())
        back_.pop_back();
    EnableButtons();
}

void TPathBar::EnableButtons() {
    backButton_->setEnabled(!back_.empty());
    upButton_->setEnabled(folder_ != "/");
}

// With back_ holding /a and /b while /c is shown, /b is requested, back_ keeps /a and forward_
// gains /c. The buttons follow when ShowFolder is called.
void TPathBar::GoBack() {
    if (back_.empty())
        return;
    const std::string folder = back_.back();
    back_.pop_back();
    forward_.push_back(folder_);
    emit FolderRequested(folder, false);
}

void TPathBar::GoForward() {
    if (forward_.empty())
        return;
    const std::string folder = forward_.back();
    forward_.pop_back();
    back_.push_back(folder_);
    emit FolderRequested(folder, false);
}

void TPathBar::GoUp() {
    if (folder_ != "/")
        emit FolderRequested(ParentFolder(folder_), true);
}

void TPathBar::GoHome() {
    emit FolderRequested(QFile::encodeName(QDir::homePath()).toStdString(), true);
}

void TPathBar::SetShowHidden(bool show) {
    showHidden_ = show;
    // Makes the next edit fetch the names again under the new setting.
    completionsFolder_.clear();
}

// Text left without Return is replaced by the folder shown. A popup taking the focus is excepted:
// resetting then would hide the completion list and wipe what is being typed.
bool TPathBar::eventFilter(QObject* watched, QEvent* event) {
    // Outside the box, the box names the folder whose entries the list shows.
    if (watched == box_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        ShowFolderInBox();
    return QWidget::eventFilter(watched, event);
}

void TPathBar::ShowFolderInBox() {
    completer_->popup()->hide();
    box_->setText(ShownName(folder_));
}

// Text that resolves to the folder already shown asks for nothing and just has its spelling
// restored.
void TPathBar::GoToTyped() {
    const std::string path = TypedPath(folder_, box_->text());
    if (path == folder_) {
        ShowFolderInBox();
    } else {
        emit FolderRequested(path, true);
    }
}

void TPathBar::UpdateCompletion(const QString& text) {
    // Everything up to the last slash: "/home/us" gives "/home/". Text without a slash gives an
    // empty part and no completion; while the part stays the same, the completer narrows the list
    // it has.
    const QString folderText = text.left(text.lastIndexOf(QLatin1Char('/')) + 1);
    if (folderText.isEmpty() || folderText == completionsFolder_)
        return;
    completionsFolder_ = folderText;
    const std::string folder = TypedPath(folder_, folderText);
    std::vector<std::string> names;
    if (known_ && known_(folder, names)) {
        ShowCompletions(folderText, names);
        return;
    }
    // Otherwise the previous folder's paths would be offered while this one is read.
    completions_->setStringList({});
    RunOffGuiThread(
        this, [folder, withHidden = showHidden_] { return ReadSubfolderNames(folder, withHidden); },
        [this, folderText](const std::vector<std::string>& read) {
            // The user may have typed on into another folder during the read; its names are then
            // dropped.
            if (folderText == completionsFolder_)
                ShowCompletions(folderText, read);
        });
}

void TPathBar::ShowCompletions(const QString& folderText, const std::vector<std::string>& names) {
    QStringList paths;
    // The folder part stays as typed, so the paths match the box's text; the closing slash lets
    // typing go on inside the chosen folder.
    for (const std::string& name : names)
        paths << folderText + ShownName(name) + QLatin1Char('/');
    paths.sort();
    completions_->setStringList(paths);
    // A late read must not open a list over a box the user has left or refilled.
    if (box_->hasFocus() && box_->text().startsWith(folderText)) {
        completer_->setCompletionPrefix(box_->text());
        completer_->complete();
    }
}
