// The program's start: the application object with its title, Qt's own Russian texts, the one
// window Form1, shown before the repair of interrupted runs goes on behind it
// (start_recovery.h), and the message loop. AppMain returns 0, or 128 + the number of a quit
// signal (SIGTERM, SIGINT, SIGHUP) that stopped a run; outside a run such a signal ends it at
// once, during the repair too.
// A run that a stop does not end within a second (a card that does not answer) is left behind
// with its journal: the program's windows go and it ends at once with the signal's status, or
// kStuckRunStatus after «Остановить» or the close box; the status reaches the parent once the
// kernel lets the stuck thread go (when the card answers or is pulled).
#pragma once

// The run was cut off, not finished: the next start puts its files right from the journal.
inline constexpr int kStuckRunStatus = 1;

// Gives the running application its title, version, icon, desktop entry and Russian texts.
void SetUpApplication();

int AppMain(int& argc, char** argv);
