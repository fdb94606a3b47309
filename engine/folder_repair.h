// One folder's repair after an interrupted run, by its journal: a file under a passing name
// of the run goes on to its planned new name or back to its old one, an empty placeholder or
// case probe of the run goes, and what cannot be told safe is left and told.
#pragma once

#include "engine/journal_format.h"
#include "engine/repair_result.h"

enum TRepairOutcome {
    roDone,        // nothing of the run is left between two steps: the journal may go
    roLeft,        // something stays between two steps: the journal stays for a later start
    roNotTheFolder // not the run's files: another folder now at that path
};

// Puts right the renames of `journal` in its folder, opened as `folder`, and tells in `result`
// what became of each. Every step looks at the name it is about to change right before it, and
// moves only by the runs' no-replace way: another repair or a run that changed the name since
// is never undone.
TRepairOutcome RepairFolder(int folder, const TRunJournal& journal, TFolderRepair& result);
