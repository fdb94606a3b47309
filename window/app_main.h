// The program's start: the application object with its title, Qt's own Russian texts, the one
// window Form1 and the message loop. AppMain returns 0, or 128 + the number of a quit signal
// (SIGTERM, SIGINT, SIGHUP) that stopped a run; outside a run such a signal ends it at once.
#pragma once

// Gives the running application its title, version, icon, desktop entry and Russian texts.
void SetUpApplication();

int AppMain(int& argc, char** argv);
