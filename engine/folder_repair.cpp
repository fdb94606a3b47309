#include "engine/folder_repair.h"

#include "engine/case_folding.h"
#include "engine/case_probe.h"
#include "engine/passing_name.h"
#include "engine/rename_in_place.h"
#include "engine/system_calls.h"
#include "handles/directory_stream.h"
#include "handles/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// The repair of one folder by one journal (RepairFolder): the folder's names, as listed and as
// changed by the repair, and what it has told so far.
class TRepair {
public:
    TRepair(int folder, const TRunJournal& journal, TFolderRepair& result)
        : folder_(folder), journal_(journal), result_(result) {}

    TRepairOutcome Run() {
        if (!ReadNames()) {
            return roLeft;
        }
        RemoveCaseProbes();
        const std::unordered_map<std::string, std::string> passing = PassingNames();
        // A passing name of the run is proof enough; without one, most files of the run must be
        // there under their old or new names: a folder made since at that path (a camera's new
        // DCIM folder holds some of the same names) is not touched. A card cut mid-run can lose
        // the entry of the file in flight: that one is told missing.
        if (passing.empty() && !MostFilesOfTheRunThere()) {
            return roNotTheFolder;
        }
        for (const TJournalRename& rename : journal_.renames) {
            const auto found = passing.find(rename.oldName);
            if (found != passing.end()) {
                FromPassingName(rename, found->second);
            } else {
                BesideOldName(rename);
            }
        }
        return left_ ? roLeft : roDone;
    }

private:
    // The folder listed once, for the repair's looks and for the moves' index of its names.
    bool ReadNames() {
        const TDirectoryStream entries =
            TDirectoryStream::Duplicate(folder_, SystemCalls.fdopendir);
        if (!entries.Valid()) {
            return false;
        }
        entries.Rewind(); // the offset is shared with the folder read before
        std::vector<std::string> listed;
        errno = 0;
        while (const dirent* entry = SystemCalls.readdir(entries.Get())) {
            listed.emplace_back(entry->d_name);
        }
        // Without the whole list no step can be told safe: nothing is changed.
        if (errno != 0) {
            return false;
        }
        for (const std::string& name : listed) {
            names_.insert(name);
            ++folded_[Folded(name)];
        }
        renameFolder_ = std::make_unique<TRenameFolder>(DuplicateDescriptor(folder_), listed);
        return true;
    }

    // At least half the run's files under their old or new names, one of them a file with
    // content: an empty file under a planned name is no sign of the run.
    bool MostFilesOfTheRunThere() {
        std::size_t there = 0;
        bool whole = false;
        for (const TJournalRename& rename : journal_.renames) {
            const bool old = names_.count(rename.oldName) != 0;
            const bool renamed = !old && names_.count(rename.newName) != 0;
            there += old || renamed ? 1 : 0;
            if (!whole && (old || renamed)) {
                const TEntry file = Look(old ? rename.oldName : rename.newName);
                whole = file.exists && !file.Empty();
            }
        }
        return whole && 2 * there >= journal_.renames.size();
    }

    // The empty file with which the journal's process learnt how the folder changes letter
    // case (case_probe.h): no file of the user's.
    void RemoveCaseProbes() {
        std::vector<std::string> probes;
        for (const std::string& name : names_) {
            if (IsCaseProbeOf(name, journal_.processId)) {
                probes.push_back(name);
            }
        }
        for (const std::string& probe : probes) {
            if (const TEntry seen = Look(probe); seen.Empty()) {
                RemovePlaceholder(probe, seen);
            }
        }
    }

    // The entries that are passing names of the journal's process, by the old name they hold.
    std::unordered_map<std::string, std::string> PassingNames() {
        std::unordered_map<std::string_view, const TJournalRename*> byOld;
        for (const TJournalRename& rename : journal_.renames) {
            byOld.emplace(rename.oldName, &rename);
        }
        std::unordered_map<std::string, std::string> byOldName;
        for (const std::string& name : names_) {
            TPassingName parsed;
            if (ParseShortPassingName(name, parsed)) {
                if (parsed.processId == journal_.processId) {
                    ShortPassingNameOf(name, parsed, byOldName);
                }
                continue;
            }
            if (!ParsePassingName(name, parsed) || parsed.processId != journal_.processId) {
                continue;
            }
            const TJournalRename* planned = nullptr;
            const auto whole = byOld.find(parsed.heldName);
            if (whole != byOld.end() && IsPassingNameOf(name, parsed, whole->second->oldName)) {
                planned = whole->second;
            } else if (name.size() >= kLongestName) {
                // Cut at the front: only the old name's end is held.
                for (const TJournalRename& rename : journal_.renames) {
                    if (IsPassingNameOf(name, parsed, rename.oldName)) {
                        planned = &rename;
                        break;
                    }
                }
            }
            if (planned == nullptr) {
                continue; // another run's of the same process id, or not a run's at all
            }
            if (byOldName.count(planned->oldName) != 0) {
                NotPutRight(name, EEXIST);
            } else {
                byOldName[planned->oldName] = name;
            }
        }
        return byOldName;
    }

    // Adds the short passing name `name` to `byOldName` under the old name of its rename. Its
    // old name may be cut at the front, and old names of other lengths may end alike: where it
    // is the passing name of several renames, the file is the one under neither its old nor
    // its new name. Where that tells no single rename, the entry is left, and the journal with
    // it. Such names are few: the file in flight, and those a run could not bring on.
    void ShortPassingNameOf(const std::string& name, const TPassingName& parsed,
                            std::unordered_map<std::string, std::string>& byOldName) {
        std::vector<const TJournalRename*> owners;
        for (const TJournalRename& rename : journal_.renames) {
            if (IsShortPassingNameOf(name, parsed, rename.oldName)) {
                owners.push_back(&rename);
            }
        }
        if (owners.empty()) {
            return; // another run's of the same process id, or not a run's at all
        }
        if (owners.size() > 1) {
            std::erase_if(owners, [this](const TJournalRename* rename) {
                return folded_[Folded(rename->oldName)] != 0 ||
                       folded_[Folded(rename->newName)] != 0;
            });
        }
        if (owners.size() != 1 || byOldName.count(owners.front()->oldName) != 0) {
            NotPutRight(name, EEXIST);
            return;
        }
        byOldName[owners.front()->oldName] = name;
    }

    // An entry of the listing that cannot be looked at now may be anything of the run: it
    // keeps the journal.
    TEntry Look(const std::string& name) {
        TEntry entry;
        if (names_.count(name) == 0) {
            return entry;
        }
        entry.exists =
            SystemCalls.fstatat(folder_, name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) == 0;
        if (!entry.exists && unseen_.insert(name).second) {
            NotPutRight(name, errno != 0 ? errno : EIO);
        }
        return entry;
    }

    void Forget(const std::string& name) {
        names_.erase(name);
        --folded_[Folded(name)];
    }

    // Removes `name`, a second link of the file under `other`, only while both still are. A
    // file of one link seen under two names is one entry found by both (a card that ignores
    // letter case, `name` and `other` alike but for it) or two entries of one content (a cut
    // card): unlinking either there frees the content the other still points at.
    bool RemoveSecondLink(const std::string& name, const std::string& other,
                          const TJournalRename& rename) {
        const TEntry now = Look(name);
        const TEntry file = Look(other);
        if (!now.SameAs(file)) {
            return Changed(name);
        }
        if (now.status.st_nlink < 2) {
            Doubled(rename);
            return false;
        }
        return Unlink(name);
    }

    // Under both names, neither of which may be removed: told, and the journal stays.
    void Doubled(const TJournalRename& rename) {
        result_.doubled.push_back({rename.oldName, rename.newName});
        left_ = true;
    }

    // Removes `name`, the run's empty placeholder, only while it is still the very empty
    // regular file seen, made since the run began.
    bool RemovePlaceholder(const std::string& name, const TEntry& seen) {
        const TEntry now = Look(name);
        // FAT keeps local time to two seconds: a card written under another zone's offset
        // reads up to 14 hours off. An empty file older than that is not the run's.
        constexpr std::int64_t kClockSlack = 26 * 3600;
        const bool sinceTheRun =
            journal_.started == 0 || now.status.st_mtime + kClockSlack >= journal_.started;
        if (!now.Empty() || !now.SameAs(seen) || !sinceTheRun) {
            return Changed(name);
        }
        return Unlink(name);
    }

    bool Unlink(const std::string& name) {
        if (SystemCalls.unlinkat(folder_, name.c_str(), 0) != 0) {
            NotPutRight(name, errno);
            return false;
        }
        Forget(name);
        return true;
    }

    // The name is no longer what the step was for (another program, or a repair at the same
    // moment, has changed it): left alone, and left for a later look.
    bool Changed(const std::string& name) {
        NotPutRight(name, EAGAIN);
        return false;
    }

    std::string Folded(std::string_view name) {
        std::string folded;
        FoldName(name, folded);
        return folded;
    }

    // `error` 0: not the run's, left as it was found; anything else keeps the journal.
    void NotPutRight(const std::string& name, int error) {
        result_.notPutRight.push_back({name, error});
        left_ = left_ || error != 0;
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
        if (!file.exists) {
            return; // told by the look
        }
        if (file.SameAs(old) || file.SameAs(target)) {
            // A second link of the file, made and not yet taken away.
            const std::string& other = file.SameAs(old) ? rename.oldName : rename.newName;
            if (RemoveSecondLink(passing, other, rename)) {
                PutRight(rename, other);
            }
            return;
        }
        if (old.exists && file.Empty()) {
            // The placeholder of the move away from the old name, which the file still holds.
            if (RemovePlaceholder(passing, file)) {
                PutRight(rename, rename.oldName);
            }
            return;
        }
        if (target.Empty() && rename.newNameWasFree) {
            // The placeholder of the move onto the new name, while the file is still passing.
            RemovePlaceholder(rename.newName, target);
        }
        // The new name as the run would give it: not where another entry holds it in other
        // letters. The old name was the file's own before the run: exactly free is enough.
        // An empty file without its old name is the file itself, whose content did not reach
        // the card: brought to its name all the same, and told as empty.
        const bool emptied = file.Empty() && !old.exists;
        if (folded_[Folded(rename.newName)] == 0 &&
            renameFolder_->MoveNoReplace(passing, rename.newName) == 0) {
            Forget(passing);
            emptied ? result_.emptied.push_back(rename.newName) : PutRight(rename, rename.newName);
            return;
        }
        const int error = renameFolder_->MoveNoReplace(passing, rename.oldName);
        if (error == 0) {
            Forget(passing);
            emptied ? result_.emptied.push_back(rename.oldName) : PutRight(rename, rename.oldName);
            return;
        }
        NotPutRight(passing, error);
    }

    // No passing name: a placeholder under the new name, or a second link, may be left.
    void BesideOldName(const TJournalRename& rename) {
        if (rename.oldName == rename.newName) {
            return;
        }
        const bool oldThere = names_.count(rename.oldName) != 0;
        const bool newThere = names_.count(rename.newName) != 0;
        if (!oldThere && !newThere) {
            result_.missing.push_back(rename.oldName);
            return;
        }
        if (!newThere) {
            ++result_.neverReached; // or refused, under its old name
            return;
        }
        if (!oldThere) {
            // Renamed; empty, the file's content did not reach the card before it was cut.
            if (Look(rename.newName).Empty()) {
                result_.emptied.push_back(rename.newName);
            }
            return;
        }
        const TEntry old = Look(rename.oldName);
        const TEntry target = Look(rename.newName);
        if (old.SameAs(target)) {
            // Linked under the new name, the old name not yet removed: the rename is done.
            if (RemoveSecondLink(rename.oldName, rename.newName, rename)) {
                PutRight(rename, rename.newName);
            }
        } else if (old.exists && target.Empty()) {
            // An empty file the run did not find there could only be its placeholder, or the
            // new entry of a rename cut before its old one went: the file is whole under its
            // old name, and the empty entry holds nothing of it.
            if (!rename.newNameWasFree) {
                NotPutRight(rename.newName, 0);
            } else if (RemovePlaceholder(rename.newName, target)) {
                PutRight(rename, rename.oldName);
            }
        } else if (old.exists && target.exists && rename.newNameWasFree) {
            // The new name was free and the run never made a second file there: one file under
            // two entries, as a cut card can leave it.
            Doubled(rename);
        } else if (old.exists) {
            ++result_.neverReached;
        }
    }

    int folder_;
    const TRunJournal& journal_;
    TFolderRepair& result_;
    std::unique_ptr<TRenameFolder> renameFolder_; // once the folder is listed
    std::unordered_set<std::string> names_;
    std::unordered_map<std::string, int> folded_; // how many entries fold to each folding
    std::unordered_set<std::string> unseen_;      // names whose look failed, told once
    bool left_ = false;
};

} // namespace

TRepairOutcome RepairFolder(int folder, const TRunJournal& journal, TFolderRepair& result) {
    return TRepair(folder, journal, result).Run();
}
