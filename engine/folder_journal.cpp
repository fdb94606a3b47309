/*
 * Builds a folder's rename plan by composing the new names ahead of time, writes it as a journal
 * and decides at the end whether that journal stays. Write keeps the plan in planned_ only once it
 * is on disk; Refused adds the names a failed rename left behind; End then rewrites, removes or
 * leaves the file. Where no journal was written, End has nothing to do and gives false.
 */
#include "engine/folder_journal.h"

#include "engine/process_identity.h"
#include "engine/system_calls.h"
#include "engine/volume_identity.h"

#include <ctime>
#include <fcntl.h>
#include <unordered_map>
#include <utility>

TRunJournal JournalHead(int handle, const std::string& folderPath, const struct stat& identity) {
    TRunJournal journal;
    journal.folderPath = folderPath;
    journal.device = identity.st_dev;
    journal.inode = identity.st_ino;
    const TVolume volume = VolumeOf(identity.st_dev);
    journal.volume = volume.identity;
    journal.volumeLabel = volume.label;
    if (!journal.volume.empty()) {
        journal.withinVolume = PathWithinVolume(PathOfDescriptor(handle), identity.st_dev);
    }
    journal.started = time(nullptr);
    const TProcessIdentity process = ThisProcess();
    journal.processId = process.id;
    journal.processStart = process.start;
    return journal;
}

namespace {

// Whether a file of the selection is in the folder `identity`: asked of the system once for each
// held folder or folder text.
class TInFolder {
public:
    explicit TInFolder(const struct stat& identity) : identity_(identity) {}

    // Both maps start an answer at false, so a folder whose stat fails counts as another folder
    // and is not asked about again. The text keys are views, not copies: what `pathFolder` points
    // at must outlive this object.
    bool Holds(const TFileDescriptor* held, std::string_view pathFolder) {
        bool* known = nullptr;
        bool added = false;
        if (held != nullptr) {
            const auto found = byHeld_.try_emplace(held, false);
            known = &found.first->second;
            added = found.second;
        } else {
            const auto found = byText_.try_emplace(pathFolder, false);
            known = &found.first->second;
            added = found.second;
        }
        if (added) {
            struct stat status;
            const int result =
                held != nullptr
                    ? SystemCalls.fstat(held->Get(), &status)
                    : SystemCalls.fstatat(AT_FDCWD, std::string(pathFolder).c_str(), &status, 0);
            *known = result == 0 && status.st_dev == identity_.st_dev &&
                     status.st_ino == identity_.st_ino;
        }
        return *known;
    }

private:
    const struct stat& identity_;
    std::unordered_map<std::string_view, bool> byText_;
    std::unordered_map<const TFileDescriptor*, bool> byHeld_;
};

} // namespace

int TFolderJournal::Write(TRenameFolder& folder, int handle, const std::string& folderPath,
                          const struct stat& identity, const TSelection& selection,
                          const TComposeName& compose, std::int32_t from) {
    // Also 0, as nothing failed: only Written() tells this from a journal on disk.
    if (RunJournalFolder.empty()) {
        return 0;
    }
    TRunJournal journal = JournalHead(handle, folderPath, identity);
    TInFolder inFolder(identity);
    std::string newName;
    const auto held = static_cast<std::int64_t>(selection.paths.size());
    // Ends at the smaller of the two sizes: with count 5, three paths and `from` 1, files 1 and 2
    // are looked at.
    for (std::int32_t i = from; i < selection.count && i < held; ++i) {
        const std::string& path = selection.paths[static_cast<std::size_t>(i)];
        const std::string_view bareName = BareName(path);
        newName.clear();
        // The folder is checked first, so `compose` is not called for files elsewhere.
        if (!inFolder.Holds(HeldFolderOf(selection, i), FolderOf(path, bareName)) ||
            !compose(i, bareName, newName)) {
            continue;
        }
        const std::string_view stored = StoredNewName(bareName, newName);
        if (stored != bareName) {
            // Whether the new name is free is recorded now, because the repair removes an empty
            // file under that name only if it was free.
            journal.renames.push_back(
                {std::string(bareName), std::string(stored), folder.NewNameFree(bareName, stored)});
        }
    }
    const int error = WriteRunJournal(RunJournalFolder, journal, written_);
    if (error == 0) {
        planned_ = std::move(journal);
    }
    return error;
}

void TFolderJournal::Refused(const TRefusal& refusal) {
    // An unclean error keeps the journal even when no name is known to be left.
    if (refusal.leftAs.empty() && refusal.emptyFileLeftAs.empty() &&
        IsCleanRefusal(refusal.systemError)) {
        return;
    }
    unsettled_ = true;
    for (const std::string* name : {&refusal.leftAs, &refusal.emptyFileLeftAs}) {
        if (!name->empty()) {
            planned_.leftOpen.push_back(*name);
        }
    }
}

bool TFolderJournal::End(int syncError) {
    if (!Written()) {
        return false;
    }
    // Comes before the sync result: even a durable folder keeps its journal while something in it
    // is unsettled.
    if (unsettled_) {
        // Marked with what is known to be open; where that fails, the journal as written serves
        // the next start as well.
        RewriteRunJournal(planned_, written_);
        return true;
    }
    if (syncError == 0) {
        RemoveJournal(written_.path);
        return false;
    }
    return true;
}
