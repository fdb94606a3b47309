// The journal of one folder of a run: written when the walk first needs it there, planning the
// renames that the rest of the selection asks for in that folder; marked with what a refusal
// left between two steps; at the run's end removed once the folder is durable, else kept.
#pragma once

#include "engine/chosen_paths.h"
#include "engine/rename_in_place.h"
#include "engine/run_journal.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>

// What a journal says of the folder open as `handle` at `folderPath`, known by `identity`, and
// of this process, before its renames: the folder by path, device and inode, its volume and its
// path within it, the start time.
TRunJournal JournalHead(int handle, const std::string& folderPath, const struct stat& identity);

class TFolderJournal {
public:
    // Writes the journal of `folder`, open as `handle` at `folderPath` and known by `identity`,
    // into RunJournalFolder (none where that is empty), planning the renames that `compose`
    // gives the files of `selection` in that folder from the one at `from` on. 0 or the errno
    // with which it could not be written.
    int Write(TRenameFolder& folder, int handle, const std::string& folderPath,
              const struct stat& identity, const TSelection& selection, const TComposeName& compose,
              std::int32_t from);
    bool Written() const { return written_.lock.Valid(); }
    // The rename refused as `refusal` says may have left something between two steps.
    void Refused(const TRefusal& refusal);
    // The run has ended, the folder made durable, or not as `syncError` says: the journal goes,
    // unless the run left something there between two steps, or the folder is not durable.
    // True when it stays for the next start.
    bool End(int syncError);

private:
    TWrittenJournal written_;
    TRunJournal planned_; // as written, for marking what the run leaves open
    bool unsettled_ = false;
};
