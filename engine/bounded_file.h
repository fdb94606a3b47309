// Reading a file that anyone may have put in the journal folder: opened without following a
// link and without waiting on a FIFO, taken only as a regular file of a bounded size, and read
// with that bound, so that no file there can stop the start or fill the memory.
#pragma once

#include "handles/file_descriptor.h"

#include <cstddef>
#include <string>

// Far above the largest real journal (a run of a million files is about 60 MiB).
constexpr std::size_t kLongestJournal = 64u << 20;

enum TBoundedRead {
    brRead,     // the whole text
    brNotAFile, // a link, a FIFO, a device, a folder, or larger than the bound: never one
    brNotNow,   // the system failed (EIO, EPERM...): it may read at a later start
};

// Opens `name` of the folder `folder` (a descriptor, or AT_FDCWD with a full path) for reading,
// never following a link at its last step and never blocking; `error` is the errno when it
// holds nothing (ELOOP for a link).
TFileDescriptor OpenWithoutWaiting(int folder, const std::string& name, int& error);

// Reads the regular file `descriptor` whole into `text` when it is at most `most` bytes long;
// `error` is the errno of brNotNow.
TBoundedRead ReadBounded(int descriptor, std::size_t most, std::string& text, int& error);
