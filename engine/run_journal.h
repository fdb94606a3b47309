// The journal of a run that renames in two steps: written once, before the first two-step
// rename in a folder, so that the next start can put right what a crash, a power cut or a
// pulled card left between two steps; removed when the run ends. Nothing is written per file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct TJournalRename {
    std::string oldName;
    std::string newName;
    // No other entry held the new name when the journal was written: an empty file found
    // under it can only be the run's placeholder.
    bool newNameWasFree = false;
};

struct TRunJournal {
    std::string folderPath;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string volume; // "uuid:…" or "label:…" of the folder's file system; empty if unknown
    std::int64_t processId = 0;
    std::uint64_t processStart = 0; // field 22 of /proc/<pid>/stat: tells a reused id apart
    std::vector<TJournalRename> renames;
};

// Where the runs write their journals; empty (the engine's own default): nowhere. The program
// sets it to DefaultJournalFolder() as it starts.
extern std::string RunJournalFolder;

// $XDG_STATE_HOME/zelumbar, or ~/.local/state/zelumbar; empty when neither can be told.
std::string DefaultJournalFolder();

// The start time of process `processId` in clock ticks since boot; 0 when there is none.
std::uint64_t ProcessStartTime(std::int64_t processId);

// The UUID or label of the mounted file system on `device`, as udev names it; empty if none.
std::string VolumeOf(dev_t device);

std::string EncodeJournal(const TRunJournal& journal);
// False unless `text` is a whole journal, its last line and check sum included.
bool DecodeJournal(std::string_view text, TRunJournal& journal);

// Writes `journal` into `folder` (made if missing) through a temporary file, synced and
// renamed into place; gives 0 and the journal's path, or the errno.
int WriteRunJournal(const std::string& folder, const TRunJournal& journal, std::string& path);
