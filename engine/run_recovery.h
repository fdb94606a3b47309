// What the program does as it starts with the journals that interrupted runs left: in each
// folder that is reachable, a file under a passing name of that run goes on to its planned new
// name, or back to its old one, and an empty placeholder goes; nothing is ever replaced.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Bare names: the file's name before the interrupted run, and the name it bears now (its old
// one again when it went back).
struct TRepairedFile {
    std::string before;
    std::string after;
};

struct TUnrepairedFile {
    std::string name; // bare name as found
    int error = 0;    // the errno of the step that failed; 0: not the run's, left as found
};

struct TFolderRepair {
    std::string folderPath;
    std::string volumeLabel; // the card's label where known, else empty
    std::vector<TRepairedFile> putRight;
    std::vector<TUnrepairedFile> notPutRight;
    // Files of the run that kept their old names: it never reached them.
    std::int32_t neverReached = 0;
    // Found empty under the new name, the old name gone: the file's content did not reach the
    // card before it lost its power (FAT writes a renamed file's entry first empty). Told, not
    // put right: nothing of the file is left to find.
    std::vector<std::string> emptied = {};
    // Listed under both its old and its new name (one entry seen twice, or two entries of one
    // file, as a cut card can leave them): neither is removed, as removing one on such a card
    // frees the other's content; the journal stays. `before` the old name, `after` the new one.
    std::vector<TRepairedFile> doubled = {};
    // Files of the run under none of their names, the folder holding the rest of the run.
    std::vector<std::string> missing = {};
};

// A journal whose folder is not reachable now (the card not inserted): it waits for it.
struct TKeptJournal {
    std::string folderPath;
    std::string volumeLabel;
};

struct TRecovery {
    std::vector<TFolderRepair> folders;
    std::vector<std::string> unreadable; // journals set aside, by path
    // Journals set aside unread because another user owns them or may write them, by path.
    std::vector<std::string> notOwned = {};
    std::vector<TKeptJournal> kept;
};

// How long the recovery waits for a journal's folder to open, in seconds: a card that does not
// answer by then (stalled) is left for a later start.
extern double RecoveryFolderWait;

// Goes through the journals of `journalFolder`. A journal whose lock another process holds (its
// run still going, or another start repairing it) is left alone; one whose folder is not there
// now (the card not inserted, not answering, another folder at its path) is kept for a later
// start; one that is no regular file of a bounded size, does not read back whole or plans a name
// that is not a bare one is renamed to *.unreadable, so that it is told once. Every other
// journal is acted on, and removed once nothing of its run is left between two steps and its
// folder is synced. `progress` is told the journals done of all; `stop`, once set, ends the
// recovery before its next journal.
TRecovery RecoverInterruptedRuns(
    const std::string& journalFolder,
    const std::function<void(std::int32_t done, std::int32_t all)>& progress = {},
    const std::atomic<bool>* stop = nullptr);

// The files put right, in all folders.
std::int32_t PutRightCount(const TRecovery& recovery);
