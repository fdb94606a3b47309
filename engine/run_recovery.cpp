#include "engine/run_recovery.h"

#include "engine/bounded_file.h"
#include "engine/durable_renames.h"
#include "engine/folder_repair.h"
#include "engine/folder_within_time.h"
#include "engine/passing_name.h"
#include "engine/run_journal.h"
#include "engine/system_calls.h"
#include "engine/volume_identity.h"
#include "handles/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

// The rules RenameInPlace holds a name to: a journal that plans anything else was not written
// by a run, and nothing of it is acted on.
bool IsBareName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= kLongestName &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool PlansBareNames(const TRunJournal& journal) {
    if (journal.folderPath.empty() || journal.folderPath[0] != '/' ||
        journal.folderPath.find('\0') != std::string::npos) {
        return false;
    }
    for (const TJournalRename& rename : journal.renames) {
        if (!IsBareName(rename.oldName) || !IsBareName(rename.newName)) {
            return false;
        }
    }
    for (const std::string& name : journal.leftOpen) {
        if (!IsBareName(name)) {
            return false;
        }
    }
    return true;
}

// The journal at `path`, opened and locked, while it is still that journal.
enum TTaken { tkTaken, tkNotNow, tkALink, tkNotOurs };

TTaken Take(const std::string& path, TFileDescriptor& file) {
    int error = 0;
    file = OpenWithoutWaiting(AT_FDCWD, path, error);
    if (!file.Valid()) {
        return error == ELOOP ? tkALink : tkNotNow;
    }
    // A run still going, or another start repairing it right now, holds the lock.
    if (SystemCalls.flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        return tkNotNow;
    }
    // Taken only while the path still names it: another start may have removed it or set it
    // aside while we waited for the lock.
    struct stat held;
    struct stat named;
    if (SystemCalls.fstat(file.Get(), &held) != 0 || held.st_nlink == 0 ||
        SystemCalls.fstatat(AT_FDCWD, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        return tkNotNow;
    }
    // A journal that another user wrote, or could have rewritten, would move this user's files
    // as that user wishes: never acted on.
    if (held.st_uid != geteuid() || (held.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return tkNotOurs;
    }
    return tkTaken;
}

class TRecoverer {
public:
    TRecoverer(TRecovery& result, double folderWait) : result_(result), folderWait_(folderWait) {}

    void Recover(const std::string& path) {
        TFileDescriptor file;
        const TTaken taken = Take(path, file);
        if (taken == tkALink) {
            result_.unreadable.push_back(SetJournalAside(path));
            return;
        }
        if (taken == tkNotOurs) {
            result_.notOwned.push_back(SetJournalAside(path));
            return;
        }
        if (taken != tkTaken) {
            return; // another owner, or the journal folder failing now: a later start
        }
        std::string text;
        int error = 0;
        const TBoundedRead read = ReadBounded(file.Get(), kLongestJournal, text, error);
        if (read == brNotNow) {
            return;
        }
        TRunJournal journal;
        if (read == brNotAFile || !DecodeJournal(text, journal) || !PlansBareNames(journal)) {
            result_.unreadable.push_back(SetJournalAside(path));
            return;
        }
        text = std::string();
        const TKeptJournal waiting{journal.folderPath, journal.volumeLabel};
        const TFileDescriptor folder = FindFolder(journal);
        if (!folder.Valid()) {
            result_.kept.push_back(waiting);
            return;
        }
        TFolderRepair repair{journal.folderPath, journal.volumeLabel, {}, {}, 0};
        const TRepairOutcome outcome = RepairFolder(folder.Get(), journal, repair);
        if (outcome == roNotTheFolder) {
            result_.kept.push_back(waiting);
            return;
        }
        if (outcome == roDone &&
            MakeRenamesDurable(folder.Get(), DurableWayOf(folder.Get())) == 0) {
            RemoveJournal(path);
        }
        if (!repair.putRight.empty() || !repair.notPutRight.empty() || repair.neverReached > 0 ||
            !repair.emptied.empty() || !repair.doubled.empty() || !repair.missing.empty()) {
            result_.folders.push_back(std::move(repair));
        }
    }

private:
    // The journal's folder where its card is now: the same volume and path within it, else,
    // for a journal that knows no volume, the same device and inode at its path.
    TFileDescriptor FindFolder(const TRunJournal& journal) {
        std::vector<std::string> candidates;
        if (!journal.volume.empty() && !journal.withinVolume.empty()) {
            candidates = FoldersOnVolume(journal.volume, journal.withinVolume);
        } else {
            candidates = {journal.folderPath};
        }
        // The journals of one card that does not answer share one wait.
        const std::string& card = !journal.volume.empty() ? journal.volume : journal.folderPath;
        if (stalled_.count(card) != 0) {
            return TFileDescriptor();
        }
        for (const std::string& candidate : candidates) {
            int error = 0;
            TFileDescriptor folder = OpenFolderWithin(candidate, folderWait_, error);
            if (error == ETIMEDOUT) {
                stalled_.insert(card);
                return TFileDescriptor(); // the card does not answer: a later start
            }
            struct stat status;
            if (!folder.Valid() || SystemCalls.fstat(folder.Get(), &status) != 0) {
                continue;
            }
            const bool same =
                !journal.volume.empty()
                    ? VolumeOf(status.st_dev).identity == journal.volume
                    : status.st_dev == journal.device && status.st_ino == journal.inode;
            if (same) {
                return folder;
            }
        }
        return TFileDescriptor();
    }

    TRecovery& result_;
    double folderWait_;
    std::unordered_set<std::string> stalled_; // cards, or folders, that did not answer
};

// A journal cut while it was written, before its run renamed anything, whose writer is gone.
void RemoveCutJournal(const std::string& path) {
    TFileDescriptor file;
    if (Take(path, file) == tkTaken) {
        RemoveJournal(path);
    }
}

} // namespace

double RecoveryFolderWait = 3;

TRecovery RecoverInterruptedRuns(const std::string& journalFolder,
                                 const std::function<void(std::int32_t, std::int32_t)>& progress,
                                 const std::atomic<bool>* stop) {
    TRecovery result;
    const std::vector<TJournalFile> files = ListJournalFolder(journalFolder);
    for (const TJournalFile& file : files) {
        if (file.kind == jfBeingWritten) {
            RemoveCutJournal(file.path);
        }
    }
    TRecoverer recoverer(result, RecoveryFolderWait);
    const auto all = static_cast<std::int32_t>(files.size());
    std::int32_t done = 0;
    for (const TJournalFile& file : files) {
        if (stop != nullptr && stop->load()) {
            break;
        }
        if (file.kind == jfJournal) {
            recoverer.Recover(file.path);
        }
        if (progress) {
            progress(++done, all);
        }
    }
    return result;
}

std::int32_t PutRightCount(const TRecovery& recovery) {
    std::size_t count = 0;
    for (const TFolderRepair& folder : recovery.folders) {
        count += folder.putRight.size();
    }
    return static_cast<std::int32_t>(count);
}
