// The journals of the runs, one per folder of a run: written before the first two-step rename in
// a folder (on a card, before its first rename of any kind), so that the next start can put
// right what a crash, a power cut or a pulled card left, and removed when the run ends. Nothing
// is written per file. Their text is journal_format.h, their file names journal_file_name.h;
// every call goes through the table of system calls.
//
// What holds of them, each pinned by the tests named (tests/engine/):
//  1. A journal is on its disk before the first rename it covers: written to a new file, synced
//     (fsync), renamed into place, its folder synced. (DurableRuns.ACardIsSyncedWholeBefore-
//     ItsJournalGoes, RunRecovery.EveryCutIsPutRight)
//  2. Its run holds it locked (flock) from its creation to its end; a start acts only on a
//     journal whose lock it takes, and while the path still names it.
//     (RunJournal.JournalOfALiveRunIsLeftAlone, RecoveryRace.TwoRecoveriesAtOnceLoseNothing)
//  3. It goes only once every rename it covers is durable: the folder synced on a file system
//     whose journal orders it (ext4 and the like), the card synced whole (syncfs) elsewhere
//     (durable_renames.h); a failed sync keeps it. (RunJournal.JournalStaysUntilTheFolderIs-
//     Synced, DurableRuns.ACardThatFailsItsSyncKeepsTheJournalForTheNextStart)
//  4. It stays while its run left anything between two steps, rewritten with what was left;
//     a refusal that left nothing (a full card included) keeps none.
//     (RunRecovery.EveryCutIsPutRight, DurableRuns.ACardThatIsFullKeepsNoJournal)
//  5. A repair removes no entry it cannot tell apart from the user's file, and goes only once
//     what it did is durable as in 3. (CutCardRepairCases.NothingIsRemovedThatCannotBeToldApart,
//     CutCardRepair.BothSpellingsOfOneEntryAreLeftAndTold)
//  6. A journal that another user owns, or that others may write, is never acted on.
//     (CutCardRepair.JournalsNotTheUsersOwnAreSetAsideUnread)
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
