// The program's open dialog: a folder's entries in a list read once off the GUI thread, a path
// box with «Вверх», «Назад» and home, a file-name box for typed names, hidden files on Ctrl+H.
// The choice is the exact paths, as the file system's bytes, in typed or in the list's order.
#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStringListModel;
class QTimer;
class QToolButton;
class TFileListView;
class TFolderModel;
struct TFolderListing;

class TOpenDialogWindow : public QDialog {
    Q_OBJECT

public:
    // Opens at the current directory.
    explicit TOpenDialogWindow(QWidget* owner);
    ~TOpenDialogWindow() override;

    // After an accepted exec: the chosen paths, one or more, duplicates the user typed kept;
    // handed over, not copied.
    std::vector<std::string> TakeChosenPaths() { return std::move(chosen_); }

    // The folder shown, as bytes; true while it is being read.
    const std::string& Folder() const { return folder_; }
    bool IsReading() const { return reader_ != nullptr; }

    // A list of this many files or fewer shows their names in the file-name box.
    static constexpr int NamesShownAtMost = 100;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TReadJob {
        std::atomic<bool> stop{false};
        std::atomic<std::int64_t> read{0};
    };

    void OpenFolder(const std::string& folder, bool keepHistory);
    void StopReading();
    void ShowListing(const std::shared_ptr<TReadJob>& job,
                     const std::shared_ptr<TFolderListing>& listing);
    void ShowProgress();
    void ShowCounts();
    void ShowSelection();
    void ConfirmFromList();
    void Confirm();
    bool ChooseTyped(const QStringList& names);
    void GoToTypedFolder();
    void UpdateCompletion(const QString& text);
    // The selected files' rows in list order; for a selection small enough to name.
    std::vector<int> SelectedFileRows() const;
    std::vector<std::string> SelectedFilePaths() const;
    std::int64_t SelectedFileCount() const;
    std::string PathInFolder(const std::string& name) const;
    std::string ListedNameShownAs(const QString& shown) const;
    std::string TypedPath(const QString& typed) const;

    QLineEdit* pathBox_;
    QCompleter* completer_;
    QStringListModel* completions_;
    QString completionsFolder_;
    QToolButton* backButton_;
    QToolButton* upButton_;
    QToolButton* homeButton_;
    TFileListView* list_;
    TFolderModel* model_;
    QLabel* status_;
    QProgressBar* progress_;
    QTimer* progressTimer_;
    QLineEdit* fileNameBox_;
    QCheckBox* hiddenBox_;
    QPushButton* openButton_;
    QPushButton* cancelButton_;

    std::string folder_;
    int readError_ = 0;                // of the folder shown
    std::vector<std::string> history_; // folders shown before, for «Назад»
    QString selectionText_;            // what the file-name box shows for the list's selection
    std::vector<std::string> chosen_;
    std::shared_ptr<TReadJob> job_;
    std::unique_ptr<std::thread> reader_;
};
