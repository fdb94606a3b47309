#include "engine/run_recovery.h"

#include "engine/case_folding.h"
#include "engine/rename_in_place.h"
#include "engine/run_journal.h"
#include "handles/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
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

// Puts right the renames of one journal in its folder, opened as `folder`.
class TRepair {
public:
    TRepair(int folder, const TRunJournal& journal, TRecovery& result)
        : folder_(folder), journal_(journal), result_(result),
          renameFolder_(TFileDescriptor(fcntl(folder, F_DUPFD_CLOEXEC, 0)), 0) {}

    void Run() {
        ReadNames();
        RemoveCaseProbes();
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
        DIR* entries = fdopendir(fcntl(folder_, F_DUPFD_CLOEXEC, 0));
        if (entries == nullptr) {
            return;
        }
        rewinddir(entries); // the offset is shared with the folder read before
        while (const dirent* entry = readdir(entries)) {
            names_.insert(entry->d_name);
            ++folded_[Folded(entry->d_name)];
        }
        closedir(entries);
    }

    // The empty file, named zelumbar-<pid>-<serial>-case-probe in either letter case, with which
    // the journal's process learnt how the folder changes letter case: no file of the user's.
    void RemoveCaseProbes() {
        const std::string prefix = "zelumbar-" + std::to_string(journal_.processId) + "-";
        const std::string suffix = "-case-probe";
        std::vector<std::string> probes;
        for (const std::string& name : names_) {
            std::string lower = name;
            for (char& c : lower) {
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
            }
            if (lower.size() > prefix.size() + suffix.size() && lower.rfind(prefix, 0) == 0 &&
                lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                lower.find_first_not_of("0123456789", prefix.size()) ==
                    lower.size() - suffix.size() &&
                Look(name).Empty()) {
                probes.push_back(name);
            }
        }
        for (const std::string& probe : probes) {
            Remove(probe);
        }
    }

    // The entries named zelumbar-<pid>-<serial>-<old name> by the journal's process, by the
    // old name they hold (cut at the front where the whole would have been too long).
    std::map<std::string, std::string> PassingNames() {
        const std::string prefix = "zelumbar-" + std::to_string(journal_.processId) + "-";
        std::map<std::string, std::string> byOldName;
        for (const std::string& name : names_) {
            if (name.rfind(prefix, 0) != 0) {
                continue;
            }
            std::size_t at = prefix.size();
            while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
                ++at;
            }
            const std::string held = at < name.size() && name[at] == '-' ? name.substr(at + 1) : "";
            const TJournalRename* planned = nullptr;
            for (const TJournalRename& rename : journal_.renames) {
                const bool whole = rename.oldName == held;
                const bool cut = !held.empty() && rename.oldName.size() > held.size() &&
                                 rename.oldName.compare(rename.oldName.size() - held.size(),
                                                        held.size(), held) == 0;
                if (whole || (cut && name.size() > 250)) {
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
        entry.exists = names_.count(name) != 0 &&
                       fstatat(folder_, name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) == 0;
        return entry;
    }

    bool Remove(const std::string& name) {
        if (unlinkat(folder_, name.c_str(), 0) != 0) {
            NotPutRight(name);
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

    void NotPutRight(const std::string& name) {
        result_.notPutRight.push_back(journal_.folderPath + "/" + name);
    }

    // The file was on its way through a passing name: a move was cut before, after or
    // between its steps.
    void FromPassingName(const TJournalRename& rename, const std::string& passing) {
        const TEntry file = Look(passing);
        const TEntry old = Look(rename.oldName);
        const TEntry target = Look(rename.newName);
        if (file.SameAs(old) || file.SameAs(target)) {
            // A second link of the file, made and not yet taken away.
            result_.putRight += Remove(passing) ? 1 : 0;
            return;
        }
        if (old.exists && file.Empty()) {
            // The placeholder of the move away from the old name, which the file still holds.
            result_.putRight += Remove(passing) ? 1 : 0;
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
        if ((folded_[Folded(rename.newName)] == 0 &&
             renameFolder_.MoveNoReplace(passing, rename.newName) == 0) ||
            renameFolder_.MoveNoReplace(passing, rename.oldName) == 0) {
            ++result_.putRight;
            return;
        }
        NotPutRight(passing);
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
            result_.putRight += Remove(rename.oldName) ? 1 : 0;
        } else if (target.Empty()) {
            // An empty file the run did not find there could only be its placeholder.
            if (rename.newNameWasFree) {
                result_.putRight += Remove(rename.newName) ? 1 : 0;
            } else {
                NotPutRight(rename.newName);
            }
        }
    }

    int folder_;
    const TRunJournal& journal_;
    TRecovery& result_;
    TRenameFolder renameFolder_;
    std::unordered_set<std::string> names_;
    std::unordered_map<std::string, int> folded_; // how many entries fold to each folding
};

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The process and start time that a journal's file name carries: run-<pid>-<start>-<n>.
bool ProcessOfName(const std::string& name, std::int64_t& processId, std::uint64_t& start) {
    std::istringstream fields(name.substr(4));
    char dash1 = 0;
    char dash2 = 0;
    return name.rfind("run-", 0) == 0 && fields >> processId >> dash1 >> start >> dash2 &&
           dash1 == '-' && dash2 == '-';
}

bool Alive(std::int64_t processId, std::uint64_t start) {
    return start != 0 && ProcessStartTime(processId) == start;
}

void Recover(const std::string& path, TRecovery& result) {
    std::string text;
    TRunJournal journal;
    if (!ReadWhole(path, text) || !DecodeJournal(text, journal)) {
        const std::string aside = path.substr(0, path.size() - 8) + ".unreadable";
        result.unreadable.push_back(rename(path.c_str(), aside.c_str()) == 0 ? aside : path);
        return;
    }
    if (Alive(journal.processId, journal.processStart)) {
        return;
    }
    const TFileDescriptor folder(
        open(journal.folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status;
    const bool reachable = folder.Valid() && fstat(folder.Get(), &status) == 0 &&
                           (!journal.volume.empty() ? VolumeOf(status.st_dev) == journal.volume
                                                    : status.st_dev == journal.device &&
                                                          status.st_ino == journal.inode);
    if (!reachable) {
        ++result.kept;
        return;
    }
    TRepair(folder.Get(), journal, result).Run();
    unlink(path.c_str());
}

} // namespace

TRecovery RecoverInterruptedRuns(const std::string& journalFolder) {
    TRecovery result;
    std::vector<std::string> journals;
    if (DIR* entries = opendir(journalFolder.c_str())) {
        while (const dirent* entry = readdir(entries)) {
            const std::string name = entry->d_name;
            std::int64_t processId = 0;
            std::uint64_t start = 0;
            if (EndsWith(name, ".journal")) {
                journals.push_back(journalFolder + "/" + name);
            } else if (EndsWith(name, ".tmp") && ProcessOfName(name, processId, start) &&
                       !Alive(processId, start)) {
                // Cut while it was written, before the run's first rename.
                unlink((journalFolder + "/" + name).c_str());
            }
        }
        closedir(entries);
    }
    std::sort(journals.begin(), journals.end());
    for (const std::string& path : journals) {
        Recover(path, result);
    }
    return result;
}
