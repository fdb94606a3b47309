// The names of the files in the journal folder, run-<process>-<start>-<serial> and an ending
// that says what the file is: made by the journal's storage, read back by the recovery.
#pragma once

#include "engine/process_identity.h"

#include <cstdint>
#include <string>
#include <string_view>

enum TJournalFileKind {
    jfJournal,      // ".journal": a whole journal, written before the run's first two-step rename
    jfBeingWritten, // ".tmp": being written, locked by its writer; without the lock, cut
    jfUnreadable,   // ".unreadable": set aside, as it is no journal that reads back whole
    jfOther,        // not a file of the journals
};

struct TJournalFileName {
    TProcessIdentity process;
    std::uint64_t serial = 0; // of the journals of one process
};

std::string JournalFileName(const TJournalFileName& name, TJournalFileKind kind);

// What a file of the journal folder is, by its ending alone.
TJournalFileKind KindOfJournalFile(std::string_view fileName);

// The fields of a name JournalFileName made, whatever its kind; false for any other name.
bool ParseJournalFileName(std::string_view fileName, TJournalFileName& parsed);

// `fileName` (of a kind other than jfOther) with the ending of `kind` instead of its own.
std::string WithJournalKind(std::string_view fileName, TJournalFileKind kind);
