// What the start's repair found and did, folder by folder: the values the recovery hands the
// window, filled by each folder's repair (folder_repair.h).
#pragma once

#include <cstdint>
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
