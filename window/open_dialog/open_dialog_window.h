// The program's open dialog: the places «Места» beside a folder's entries in a list, read off
// the GUI thread and sortable by name, size, date or the time a photo was taken; a path bar with
// «Вверх», «Назад» and home, a file-name box for typed names, hidden files on Ctrl+H. The choice is
// the exact paths, as the file system's bytes, in typed or in the list's order. No call of it waits
// for the disk. The window holds the frame: the parts beside the list speak to it by signals.
#pragma once

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTimer;
class TFileListView;
class TFolderModel;
class TPathBar;
class TPlacesPanel;
class TShotTimeCache;
class TTypedChoice;
struct TFolderListing;
struct TShotReadProgress;
struct TShotResult;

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
    // True while it reads, looks up the names typed, holds a choice until the sort by shot
    // time it waits for is done, or waits for its warning to be answered.
    bool IsBusy() const;
    // True while the shot times of the folder's photos are being read.
    bool IsReadingShotTimes() const { return shotJob_ != nullptr; }
    // True while the places are being read.
    bool IsReadingPlaces() const;

    // A list of this many files or fewer shows their names in the file-name box.
    static constexpr int kNamesShownAtMost = 100;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct TReadJob {
        std::atomic<bool> stop{false};
        std::atomic<std::int64_t> read{0};
        std::string left; // the folder shown before, to go back to if this one is not found
        bool keptInHistory = false;
        bool fallback = false; // the dialog came here on its own from a folder it could not read
    };
    struct TShotJob;

    void MakeList();
    void MakeLayout();
    void Connect();
    void OpenFolder(const std::string& folder, bool keepHistory, bool fallback = false);
    void LeaveFailedFolder(const TReadJob& job, int error);
    void ShowListing(const std::shared_ptr<TReadJob>& job, TFolderListing& listing);
    void ShowProgress();
    void StartShotTimeRead();
    void StopShotTimeRead();
    void TakeShotTimes(const std::shared_ptr<TShotJob>& job, const std::vector<TShotResult>& dates);
    void ShotTimesRead(const std::shared_ptr<TShotJob>& job);
    void SortByShotTimeKeepingSelection();
    QString ShotProgressText() const;
    void ShowCounts();
    void ShowSelection();
    void ConfirmFromList();
    void Confirm();
    void OpenTypedFolder(const std::string& folder);
    void AcceptChoice(std::vector<std::string> paths);
    void ShowVolumeGone(const std::string& volume, const std::string& gone,
                        const std::string& nearest);
    // One box at a time, never a loop of its own: a warning while one is shown is dropped.
    void Warn(const QString& text);
    bool KnownSubfolders(const std::string& folder, std::vector<std::string>& names) const;
    // The selected files' rows in list order; for a selection small enough to name.
    std::vector<int> SelectedFileRows() const;
    std::vector<std::string> SelectedFilePaths() const;
    std::int64_t SelectedFileCount() const;
    std::string PathInFolder(const std::string& name) const;

    TPlacesPanel* places_;
    TPathBar* pathBar_;
    TTypedChoice* typedChoice_;
    TFileListView* list_;
    TFolderModel* model_;
    QLabel* status_;
    QProgressBar* progress_;
    QTimer* progressTimer_;
    QLineEdit* fileNameBox_;
    QCheckBox* hiddenBox_;
    QPushButton* openButton_;
    QPushButton* cancelButton_;
    QPointer<QMessageBox> warning_; // the warning shown, until it is answered

    std::string folder_;
    bool reading_ = true;
    int readError_ = 0;     // of the folder shown
    QString selectionText_; // what the file-name box shows for the list's selection
    std::vector<std::string> chosen_;
    std::shared_ptr<TReadJob> job_;

    std::shared_ptr<TShotJob> shotJob_;         // the read of shot times under way
    std::shared_ptr<TShotTimeCache> shotCache_; // every date read while the dialog lives
    bool confirmAfterShotSort_ = false;
};
