// Opening a folder of a card that may have stopped answering (a stalled card, a FUSE daemon
// that hangs): the open runs on a helper thread, and the caller waits for it a bounded time
// only. A helper that is still waiting when the time is up is left to finish on its own; what
// it opens then is closed by the state it shares with the caller, whoever lets go last.
#pragma once

#include "handles/file_descriptor.h"

#include <string>

// The folder `path`, opened for reading (O_DIRECTORY) through the table of system calls, or
// nothing: `error` is the errno, or ETIMEDOUT where no answer came within `seconds`.
TFileDescriptor OpenFolderWithin(const std::string& path, double seconds, int& error);
