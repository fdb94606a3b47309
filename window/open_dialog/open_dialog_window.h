// The program's open dialog: the places «Места» beside a folder's entries in a list, read off
// the GUI thread and sortable by name, size, date or the time a photo was taken; a path box with
// «Вверх», «Назад» and home, a file-name box for typed names, hidden files on Ctrl+H. The choice is
// the exact paths, as the file system's bytes, in typed or in the list's order. No call of it waits
// for the disk.
#pragma once

#include "handles/file_descriptor.h"

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QStringListModel;
class QTimer;
class QToolButton;
class TFileListView;
class TFolderModel;
class TShotTimeLoader;
struct TFolderListing;
struct TPlaces;

class TOpenDialogWindow : public QDialog {
    Q_OBJECT

public:
    // Opens at the folder of the last confirmed choice where it still exists, else at the
    // current directory.
    explicit TOpenDialogWindow(QWidget* owner);
    ~TOpenDialogWindow() override;

    // After an accepted exec: the chosen paths, one or more, duplicates the user typed kept;
    // handed over, not copied.
    std::vector<std::string> TakeChosenPaths() { return std::move(chosen_); }

    // The folder shown, as bytes; true while it is being read (or the dialog still finds the
    // folder to start at).
    const std::string& Folder() const { return folder_; }
    bool IsReading() const { return reading_; }
    // True while it reads, or looks up the names typed.
    // True while it reads, looks up the names typed, or holds a choice until the sort by shot
    // time it waits for is done.
    bool IsBusy() const { return reading_ || checkingNames_ || confirmAfterShotSort_; }
    // True while shot times are read (or about to be): of the rows in view, or all of them for a
    // sort by «Снято».
    bool IsReadingShotTimes() const;
    // True while the places are being read.
    bool IsReadingPlaces() const { return placesReading_; }

    // A list of this many files or fewer shows their names in the file-name box.
    static constexpr int kNamesShownAtMost = 100;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TReadJob {
        std::atomic<bool> stop{false};
        std::atomic<std::int64_t> read{0};
        std::string left; // the folder shown before, to go back to if this one is not found
        bool keptInHistory = false;
    };
    enum class TKind { Missing, File, Folder };

    void OpenFolder(const std::string& folder, bool keepHistory);
    void GoUp();
    void GoBack();
    void ShowListing(const std::shared_ptr<TReadJob>& job, TFolderListing& listing);
    void ShowProgress();
    void ShowShotProgress();
    void ShowCounts();
    void ShowSelection();
    void ShowFolderInPathBox();
    void ConfirmFromList();
    void Confirm();
    void ChooseChecked(const QStringList& names, const std::vector<std::string>& paths,
                       const std::vector<TKind>& kinds);
    void AcceptChoice(std::vector<std::string> paths);
    void GoToTypedFolder();
    void UpdateCompletion(const QString& text);
    void ShowCompletions(const QString& folderText, const std::vector<std::string>& names);
    void ReadPlacesAgain();
    void ShowPlaces(TPlaces& places);
    void Warn(const QString& text);
    // The selected files' rows in list order; for a selection small enough to name.
    std::vector<int> SelectedFileRows() const;
    std::vector<std::string> SelectedFilePaths() const;
    std::int64_t SelectedFileCount() const;
    std::string PathInFolder(const std::string& name) const;
    // The listed entries whose name shows as `shown`: the bytes of each.
    std::vector<std::string> ListedNamesShownAs(const QString& shown) const;
    std::string TypedPath(const QString& typed) const;

    QListWidget* places_;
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
    bool reading_ = true;
    int readError_ = 0;                // of the folder shown
    std::vector<std::string> history_; // folders shown before, for «Назад»
    QString selectionText_;            // what the file-name box shows for the list's selection
    std::vector<std::string> chosen_;
    std::shared_ptr<TReadJob> job_;
    bool checkingNames_ = false; // typed names are being looked up

    TShotTimeLoader* shotTimes_; // the dates of «Снято»
    bool confirmAfterShotSort_ = false;

    bool placesReading_ = false;
    bool placesAgain_ = false; // the mount table changed while the places were read
    std::vector<std::string> mountPoints_;
    TFileDescriptor mountTable_;
    QSocketNotifier* mountWatch_ = nullptr;
};
