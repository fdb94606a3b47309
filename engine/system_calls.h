// The system calls through which the engine touches the file system, gathered in one table so
// that the tests can make any of them fail, wait or let another actor in at a chosen moment.
// The program never changes the table.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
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
};

extern TSystemCalls SystemCalls;
