#include "engine/run_recovery.h"

#include "engine/case_folding.h"
#include "engine/passing_name.h"
#include "engine/process_identity.h"
#include "engine/rename_in_place.h"
#include "engine/run_journal.h"
#include "engine/system_calls.h"
#include "engine/volume_identity.h"
#include "handles/directory_stream.h"
#include "handles/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace {

struct TEntry {
    bool exists = false;
    struct stat status {};
    bool Empty() const { return exists && S_ISREG(status.st_mode) && status.st_size == 0; }
    bool SameAs(const TEntry& other) const {
        return exists && other.exists && status.st_dev == other.status.st_dev &&
               status.st_ino == other.status.st_ino;
    }
};

// Puts right the renames of one journal in its folder, opened as `folder`.
class TRepair {
public:
    TRepair(int folder, const TRunJournal& journal, TFolderRepair& result)
        : folder_(folder), journal_(journal), result_(result),
          renameFolder_(TFileDescriptor(fcntl(folder, F_DUPFD_CLOEXEC, 0)), 0) {}

    void Run() {
        ReadNames();
        const std::map<std::string, std::string> passing = PassingNames();
        for (const TJournalRename& rename : journal_.renames) {
            const auto found = passing.find(rename.oldName);
            if (found != passing.end()) {
                FromPassingName(rename, found->second);
            } else {
                BesideOldName(rename);
            }
        }
    }

private:
    void ReadNames() {
        const TDirectoryStream entries =
            TDirectoryStream::Duplicate(folder_, SystemCalls.fdopendir);
        if (!entries.Valid()) {
            return;
        }
        entries.Rewind(); // the offset is shared with the folder read before
        while (const dirent* entry = SystemCalls.readdir(entries.Get())) {
            names_.insert(entry->d_name);
            ++folded_[Folded(entry->d_name)];
        }
    }

    // The entries that are passing names of the journal's process, by the old name they hold.
    std::map<std::string, std::string> PassingNames() {
        std::map<std::string, std::string> byOldName;
        for (const std::string& name : names_) {
            TPassingName parsed;
            if (!ParsePassingName(name, parsed) || parsed.processId != journal_.processId) {
                continue;
            }
            const TJournalRename* planned = nullptr;
            for (const TJournalRename& rename : journal_.renames) {
                if (IsPassingNameOf(name, parsed, rename.oldName)) {
                    planned = &rename;
                    break;
                }
            }
            if (planned == nullptr || byOldName.count(planned->oldName) != 0) {
                NotPutRight(name);
            } else {
                byOldName[planned->oldName] = name;
            }
        }
        return byOldName;
    }

    TEntry Look(const std::string& name) {
        TEntry entry;
        entry.exists =
            names_.count(name) != 0 &&
            SystemCalls.fstatat(folder_, name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) == 0;
        return entry;
    }

    bool Remove(const std::string& name) {
        if (SystemCalls.unlinkat(folder_, name.c_str(), 0) != 0) {
            NotPutRight(name, errno);
            return false;
        }
        names_.erase(name);
        --folded_[Folded(name)];
        return true;
    }

    std::string Folded(std::string_view name) {
        std::string folded;
        FoldName(name, folded);
        return folded;
    }

    void NotPutRight(const std::string& name, int error = 0) {
        result_.notPutRight.push_back({name, error});
    }

    void PutRight(const TJournalRename& rename, const std::string& after) {
        result_.putRight.push_back({rename.oldName, after});
    }

    // The file was on its way through a passing name: a move was cut before, after or
    // between its steps.
    void FromPassingName(const TJournalRename& rename, const std::string& passing) {
        const TEntry file = Look(passing);
        const TEntry old = Look(rename.oldName);
        const TEntry target = Look(rename.newName);
        if (file.SameAs(old) || file.SameAs(target)) {
            // A second link of the file, made and not yet taken away.
            if (Remove(passing)) {
                PutRight(rename, file.SameAs(old) ? rename.oldName : rename.newName);
            }
            return;
        }
        if (old.exists && file.Empty()) {
            // The placeholder of the move away from the old name, which the file still holds.
            if (Remove(passing)) {
                PutRight(rename, rename.oldName);
            }
            return;
        }
        if (target.Empty() && !target.SameAs(file)) {
            // The placeholder of the move onto the new name, while the file is still passing.
            if (!rename.newNameWasFree || !Remove(rename.newName)) {
                NotPutRight(passing);
                return;
            }
        }
        // The new name as the run would give it: not where another entry holds it in other
        // letters. The old name was the file's own before the run: exactly free is enough.
        if (folded_[Folded(rename.newName)] == 0 &&
            renameFolder_.MoveNoReplace(passing, rename.newName) == 0) {
            PutRight(rename, rename.newName);
            return;
        }
        const int error = renameFolder_.MoveNoReplace(passing, rename.oldName);
        if (error == 0) {
            PutRight(rename, rename.oldName);
            return;
        }
        NotPutRight(passing, error);
    }

    // No passing name: a placeholder under the new name, or a second link, may be left.
    void BesideOldName(const TJournalRename& rename) {
        if (rename.oldName == rename.newName) {
            return;
        }
        const TEntry old = Look(rename.oldName);
        const TEntry target = Look(rename.newName);
        if (!old.exists || !target.exists) {
            return;
        }
        if (old.SameAs(target)) {
            // Linked under the new name, the old name not yet removed: the rename is done.
            if (Remove(rename.oldName)) {
                PutRight(rename, rename.newName);
            }
        } else if (target.Empty()) {
            // An empty file the run did not find there could only be its placeholder.
            if (rename.newNameWasFree) {
                if (Remove(rename.newName)) {
                    PutRight(rename, rename.oldName);
                }
            } else {
                NotPutRight(rename.newName);
            }
        }
    }

    int folder_;
    const TRunJournal& journal_;
    TFolderRepair& result_;
    TRenameFolder renameFolder_;
    std::unordered_set<std::string> names_;
    std::unordered_map<std::string, int> folded_; // how many entries fold to each folding
};

void Recover(const std::string& path, TRecovery& result) {
    std::string text;
    TRunJournal journal;
    if (!ReadJournalText(path, text) || !DecodeJournal(text, journal)) {
        result.unreadable.push_back(SetJournalAside(path));
        return;
    }
    if (IsRunning({journal.processId, journal.processStart})) {
        return;
    }
    const TFileDescriptor folder(SystemCalls.openat(AT_FDCWD, journal.folderPath.c_str(),
                                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status;
    const bool reachable = folder.Valid() && SystemCalls.fstat(folder.Get(), &status) == 0 &&
                           (!journal.volume.empty() ? VolumeOf(status.st_dev) == journal.volume
                                                    : status.st_dev == journal.device &&
                                                          status.st_ino == journal.inode);
    const std::string label =
        journal.volume.rfind("label:", 0) == 0 ? journal.volume.substr(6) : std::string();
    if (!reachable) {
        result.kept.push_back({journal.folderPath, label});
        return;
    }
    TFolderRepair repair{journal.folderPath, label, {}, {}, 0};
    TRepair(folder.Get(), journal, repair).Run();
    if (!repair.putRight.empty() || !repair.notPutRight.empty()) {
        result.folders.push_back(std::move(repair));
    }
    RemoveJournal(path);
}

} // namespace

TRecovery RecoverInterruptedRuns(const std::string& journalFolder,
                                 const std::function<void(std::int32_t, std::int32_t)>& progress,
                                 const std::atomic<bool>* stop) {
    TRecovery result;
    const std::vector<TJournalFile> files = ListJournalFolder(journalFolder);
    for (const TJournalFile& file : files) {
        // Cut while it was written, before the run's first rename.
        if (file.kind == jfBeingWritten && file.named && !IsRunning(file.name.process)) {
            RemoveJournal(file.path);
        }
    }
    const auto all = static_cast<std::int32_t>(files.size());
    std::int32_t done = 0;
    for (const TJournalFile& file : files) {
        if (stop != nullptr && stop->load()) {
            break;
        }
        if (file.kind == jfJournal) {
            Recover(file.path, result);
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
