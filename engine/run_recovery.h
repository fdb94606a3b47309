// What the program does as it starts with the journals that interrupted runs left: in each
// folder that is reachable, a file under a passing name of that run goes on to its planned new
// name, or back to its old one, and an empty placeholder goes; nothing is ever replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TRecovery {
    std::int32_t putRight = 0;            // files brought under their old or planned new name
    std::vector<std::string> notPutRight; // full paths left as they were found
    std::vector<std::string> unreadable;  // journals that did not read back whole: not acted on
    std::int32_t kept = 0;                // journals of folders not reachable now, for later
};

// Goes through the journals of `journalFolder`. A journal of a process still running is left
// alone; one whose folder is not there now (the card not inserted) is kept for a later start;
// one that does not read back whole is renamed to *.unreadable, so that it is told once. Every
// other journal is acted on and removed.
TRecovery RecoverInterruptedRuns(const std::string& journalFolder);
