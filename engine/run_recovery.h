// What the program does as it starts with the journals that interrupted runs left: in each
// folder that is reachable, a file under a passing name of that run goes on to its planned new
// name, or back to its old one, and an empty placeholder goes; nothing is ever replaced.
#pragma once

#include "engine/repair_result.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How long the recovery waits for a journal's folder to open, in seconds: a card that does not
// answer by then (stalled) is left for a later start.
extern double RecoveryFolderWait;

// Goes through the journals of `journalFolder`. A journal whose lock another process holds (its
// run still going, or another start repairing it) is left alone; one whose folder is not there
// now (the card not inserted, not answering, another folder at its path) is kept for a later
// start; one that is no regular file of a bounded size, does not read back whole or plans a name
// that is not a bare one is renamed to *.unreadable, so that it is told once. Every other
// journal is acted on, and removed once nothing of its run is left between two steps and its
// folder is synced. `progress` is told the journals done of all; `stop`, once set, ends the
// recovery before its next journal.
TRecovery RecoverInterruptedRuns(
    const std::string& journalFolder,
    const std::function<void(std::int32_t done, std::int32_t all)>& progress = {},
    const std::atomic<bool>* stop = nullptr);

// The files put right, in all folders.
std::int32_t PutRightCount(const TRecovery& recovery);
