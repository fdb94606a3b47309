// What one run did, filled by the run as it goes: the files it renamed, the files it did not
// rename with the reason for each, how far it has come, and a stop that another thread may ask.
// One report per run, passed in by whoever starts it: no run sees what another one left.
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
    // The old name ends in a dot or a space, which the file system (vfat) drops when it looks
    // a name up: it finds the file of the name without them, or none.
    rfEndNotHeld,
    // The file is there, but the file system cannot store the new name and answered as if the
    // file were gone: exFAT through FUSE gives ENOENT for a name holding '*' (card_names.h).
    rfNameNotStored,
};

struct TRefusal {
    std::string bareName; // the name the file had when the run came to it
    std::string newName;  // the name the run meant to give it
    TRefusalReason reason = rfOtherError;
    int systemError = 0; // the errno behind the refusal; 0 when the engine refused by itself
    std::string leftAs;  // set when the file is under this name, not (or not only) bareName
    // For rfNameTaken: the entry that holds newName, spelt as on disk ("X1.TXT" where "x1.txt"
    // was wanted); empty where the holder is not known.
    std::string holderName;
    // Set when an empty file that the rename made to hold the new name could be removed neither
    // by the rename nor after it, and stays under this name; the file itself is under bareName,
    // or where leftAs says.
    std::string emptyFileLeftAs = {};
};

struct TRunReport {
    // The files the run did not rename, in selection order. A name that a run leaves alone by
    // its own rule (no dot, in the extension runs) is no refusal.
    std::vector<TRefusal> refusals;
    // The files that bear the name the run gave them: each rename done, a name that already
    // was right included; neither a refused file nor one left alone by the run's own rule.
    std::int32_t renamed = 0;
    // The errno when the run's journal could not be written: the run goes on, and what a crash
    // leaves between two steps is not put right by the next start. 0 when it was, or none was
    // needed. Written before the run renames in the folder, read by another thread as the
    // run goes on.
    std::atomic<int> journalError{0};
    // The files visited so far; read by another thread while the run goes on.
    std::atomic<std::int32_t> visited{0};
    // Set while the run waits for a card to write out what it has renamed (card_sync.h): no
    // file comes meanwhile, and the card is not stalled for it. Read by another thread.
    std::atomic<bool> writingToCard{false};
    // The errno of the last write-out that failed (the card pulled, an I/O error): the renames
    // are not known to be on the card, and the journal stays for the next start with the card
    // in. 0 when every rename of the run is on its medium. Set before the run returns.
    std::atomic<int> syncError{0};
    // The errno with which the medium of a folder of the run went away (the card pulled, its
    // FUSE process gone): every rename there from then on was refused without a call. 0 while
    // every medium answered. Set before the run returns.
    std::atomic<int> mediumGone{0};
    // Whether the run left a journal for the next start, which puts right what it left
    // unfinished once the card is back (folder_journal.h). Set before the run returns.
    std::atomic<bool> journalKept{false};
    // Set by another thread: the walk stops before its next file.
    std::atomic<bool> stopRequested{false};
};
