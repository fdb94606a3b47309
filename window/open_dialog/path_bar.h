// The dialog's path bar: «Папка:» names the folder shown and takes a typed one, with a completion
// of its subfolders read off the GUI thread; «Назад», «Вверх» and «Домой» beside it, and the keys
// Alt+Left, Alt+Up and Ctrl+L. It keeps the history (the folders shown before, and those gone
// back from) and asks for a folder by a signal; the window opens it and says so by ShowFolder.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCompleter;
class QLineEdit;
class QStringListModel;
class QToolButton;

class TPathBar : public QWidget {
    Q_OBJECT

public:
    explicit TPathBar(QWidget* parent);

    // `folder` is shown now; with `keepLeft` the one shown before goes on the back list (and the
    // forward list is dropped). True when it went on the list.
    bool ShowFolder(const std::string& folder, bool keepLeft);
    // Takes the folder ShowFolder last kept off the back list again: the folder asked for was
    // never shown.
    void DropLastKept();
    const std::string& Folder() const { return folder_; }

    void GoBack();
    void GoForward();
    void GoUp();
    void GoHome();

    // The completion offers hidden folders too.
    void SetShowHidden(bool show);
    // How the completion learns the subfolders of the folder shown without a read, when the
    // list has them: true and the names, else false.
    using TKnownSubfolders =
        std::function<bool(const std::string& folder, std::vector<std::string>& names)>;
    void SetKnownSubfolders(TKnownSubfolders known) { known_ = std::move(known); }
    // The box where a folder is typed, for the tab order and the dialog's Return.
    QLineEdit* Box() const { return box_; }

signals:
    void FolderRequested(const std::string& folder, bool keepHistory);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFolderInBox();
    void GoToTyped();
    void UpdateCompletion(const QString& text);
    void ShowCompletions(const QString& folderText, const std::vector<std::string>& names);
    void EnableButtons();

    QLineEdit* box_;
    QCompleter* completer_;
    QStringListModel* completions_;
    QString completionsFolder_;
    QToolButton* backButton_;
    QToolButton* upButton_;
    QToolButton* homeButton_;
    TKnownSubfolders known_;
    bool showHidden_ = false;

    std::string folder_;
    std::vector<std::string> back_;    // folders shown before, for «Назад»
    std::vector<std::string> forward_; // folders gone back from
};
