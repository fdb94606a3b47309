// What the dialog keeps from one use to the next in the user's configuration (QSettings, under
// XDG_CONFIG_HOME): the folder of the last confirmed choice, and the list's sort. A
// configuration that cannot be read or written is as good as none: nothing is reported.
// Both work off the GUI thread.
#pragma once

#include <Qt>

#include <string>

struct TDialogSettings {
    std::string folder; // as bytes; empty when none is kept
    int sortColumn = 0;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};

// Call off the GUI thread; it waits for the writes KeepDialogSettings started before, so a
// dialog opened next sees what the last one kept.
TDialogSettings LoadDialogSettings();
// Queues the write for the one thread that writes them in turn; an empty folder leaves the
// kept one.
void KeepDialogSettings(const TDialogSettings& settings);
// Until every write started has ended: before the program ends, or a test reads the file.
void WaitForDialogSettingsWritten();
