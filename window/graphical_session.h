// Whether the program can open a window at all, asked before QApplication exists: without a
// display server Qt's platform plugin fails inside QApplication's constructor and aborts the
// program with advice to reinstall it.
#pragma once

// The one line the program prints, in Russian and English, when there is no graphical session.
extern const char kNoGraphicalSessionText[];

// True when the platform Qt is asked for (-platform, else QT_QPA_PLATFORM) needs no display
// server (offscreen, minimal, vnc...), or when an X server or Wayland compositor that it may use
// accepts a connection.
bool GraphicalSessionReachable(int argc, char** argv);
