// What a run did not do, and what another thread may ask of a run while it goes on: the files
// it did not rename with the reason for each, the number of files it has visited, and a stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Why a file kept its name. The engine names the reason; the window words it.
enum TRefusalReason : std::int32_t {
    rfNameTaken,      // another entry holds the new name, letter case not counting
    rfNameNotAllowed, // empty, "." or "..", holding '/' or a NUL byte, too long for the folder
    rfFileGone,       // no entry of the old name
    rfNotPermitted,   // no permission, a read-only file system, a file in use
    rfOtherError,     // anything else; systemError tells what
};

struct TRefusal {
    std::string bareName; // the name the file had when the run came to it
    std::string newName;  // the name the run meant to give it
    TRefusalReason reason = rfOtherError;
    int systemError = 0; // the errno behind the refusal; 0 when the engine refused by itself
    std::string leftAs;  // set when the file is under this name, not (or not only) bareName
};

// The files the last run did not rename, in selection order; emptied as a run starts. A name
// that a run leaves alone by its own rule (no dot, in the extension runs) is no refusal.
extern std::vector<TRefusal> RunRefusals;

// Set by another thread: the walk stops before its next file. Whoever starts a run clears it.
extern std::atomic<bool> StopRequested;

// The files that the current run has visited so far; 0 as a run starts.
extern std::atomic<std::int32_t> FilesVisited;
