// The system calls through which the engine touches the folders it renames in and the folder of
// its journals, gathered in one table so that the tests can make any of them fail, wait or let
// another actor in at a chosen moment: the walk, the rename, the holder listing, the journal's
// storage, the recovery and the name limit all call through it. Past it go only what is no
// folder of the user's nor of the journals: the kernel's own tables in /proc (the mounts, the
// path of an open descriptor, a process's start, the write-back delay), the udev links of
// /dev/disk and a card's first sectors read from its device, by which its volume is known
// again (volume_identity.h); and closing, duplicating or rewinding a descriptor that the table
// opened, which change nothing on disk. The program never changes the table. A preview's
// rename folders call a table of their own instead, which answers from a folder's listing in
// memory and touches no disk (folder_stand_in.h).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

struct TSystemCalls {
    int (*openat)(int folder, const char* path, int flags, ...) = ::openat;
    int (*renameat2)(int fromFolder, const char* from, int toFolder, const char* to,
                     unsigned int flags) = ::renameat2;
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to) = ::renameat;
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to,
                  int flags) = ::linkat;
    int (*unlinkat)(int folder, const char* name, int flags) = ::unlinkat;
    int (*fstatat)(int folder, const char* name, struct stat* status, int flags) = ::fstatat;
    int (*mknodat)(int folder, const char* name, mode_t mode, dev_t device) = ::mknodat;
    dirent* (*readdir)(DIR* entries) = ::readdir;
    int (*fstat)(int descriptor, struct stat* status) = ::fstat;
    DIR* (*fdopendir)(int folder) = ::fdopendir;
    int (*mkdirat)(int folder, const char* name, mode_t mode) = ::mkdirat;
    ssize_t (*read)(int descriptor, void* buffer, size_t size) = ::read;
    ssize_t (*write)(int descriptor, const void* buffer, size_t size) = ::write;
    int (*fsync)(int descriptor) = ::fsync;
    // The lock that tells a journal's owner: held by the run that wrote it, taken by a repair.
    int (*flock)(int descriptor, int operation) = ::flock;
    // Makes a run's renames durable on its card before its journal goes.
    int (*syncfs)(int descriptor) = ::syncfs;
    // Tells which kind of file system a folder is on, and so how its renames are made durable
    // and how long a name it takes.
    int (*fstatfs)(int descriptor, struct statfs* status) = ::fstatfs;
};

extern TSystemCalls SystemCalls;
