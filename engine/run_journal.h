// The journals of the runs that rename in two steps, in their folder: one is written before the
// first two-step rename in a folder, so that the next start can put right what a crash, a power
// cut or a pulled card left between two steps, and removed when the run ends. Nothing is
// written per file. Their text is journal_format.h, their file names journal_file_name.h; every
// call goes through the table of system calls.
#pragma once

#include "engine/journal_file_name.h"
#include "engine/journal_format.h"
#include "handles/file_descriptor.h"

#include <string>
#include <vector>

// Where the runs write their journals; empty (the engine's own default): nowhere. The program
// sets it to DefaultJournalFolder() as it starts.
extern std::string RunJournalFolder;

// $XDG_STATE_HOME/zelumbar, or ~/.local/state/zelumbar; empty when neither can be told.
std::string DefaultJournalFolder();

// A journal written by this process, held locked (flock) for as long as `lock` is open: the
// lock, not the process id, tells a start that its run still goes on.
struct TWrittenJournal {
    std::string path;
    TFileDescriptor lock;
};

// Writes `journal` into `folder` (made if missing) through a temporary file, locked from its
// creation on, synced and renamed into place; gives 0 and the journal, or the errno.
int WriteRunJournal(const std::string& folder, const TRunJournal& journal,
                    TWrittenJournal& written);

// Writes `journal` over the journal `written` of this process, through a temporary file locked
// before it takes the journal's name, so that the journal is never unlocked nor partly
// written; gives 0, with `written` holding the new lock, or the errno, the old one left.
int RewriteRunJournal(const TRunJournal& journal, TWrittenJournal& written);

// A file of the journal folder, by its full path, with what its name says.
struct TJournalFile {
    std::string path;
    TJournalFileKind kind = jfOther;
    bool named = false; // `name` read from a name JournalFileName made
    TJournalFileName name;
};

// The journals and the journals cut while written of `folder`, by their names' order.
std::vector<TJournalFile> ListJournalFolder(const std::string& folder);

// Renames the journal at `path` to its *.unreadable name, so that it is told once; gives that
// name, or `path` where it cannot be renamed.
std::string SetJournalAside(const std::string& path);

// Removes the journal, or the journal cut while written, at `path`.
void RemoveJournal(const std::string& path);
