// The text of a run's journal: what it says (the folder, the process, the renames planned) and
// how that is written and read back whole, with a check sum on its last line. Plain text in,
// plain values out: where it is kept is run_journal.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
    std::string volumeLabel; // for people; empty if unknown
    // The folder's path from the root of its file system: with `volume`, the folder wherever
    // the card is mounted now. Empty if unknown: the folder is `folderPath`, by device and inode.
    std::string withinVolume;
    std::int64_t started = 0; // when the journal was written, in seconds since 1970
    std::int64_t processId = 0;
    std::uint64_t processStart = 0; // tells a reused process id apart (process_identity.h)
    std::vector<TJournalRename> renames;
    // What the run knew it left between two steps when it ended (a passing name, an empty
    // placeholder it could not remove), bare names; written only where its journal stays.
    std::vector<std::string> leftOpen;
};

std::string EncodeJournal(const TRunJournal& journal);
// False unless `text` is a whole journal, its last line and check sum included; a journal of
// the first version reads with no label, path within the volume or start time.
bool DecodeJournal(std::string_view text, TRunJournal& journal);
