// The program's start: the application object with its title, Qt's own Russian texts, the one
// window Form1 and the message loop. Returns 0 however the program ends.
#pragma once

int AppMain(int& argc, char** argv);
