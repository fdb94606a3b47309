// The moment a photo or a video was taken, read from the file itself: Exif DateTimeOriginal of
// JPEG, TIFF-based raw and HEIF files, the creation time of an MP4/MOV movie header. Only the
// file's head is read; a file that is damaged, hostile or not a regular file has no date.
#pragma once

#include "shot_time/shot_time_value.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

// The date of the regular file `name` in the folder `folder` (a descriptor, or AT_FDCWD for a
// path). A link is followed to a regular file; a FIFO, a device or a folder is never opened.
std::optional<TShotTime> ReadShotTime(int folder, const std::string& name);

// The same for a file whose status the caller read already (with fstatat following links, as
// a folder's listing does): one system call fewer, 1 µs of 16. Nothing when it is not a regular
// file, or when the file opened is another than `listed` (replaced since).
std::optional<TShotTime> ReadShotTime(int folder, const std::string& name,
                                      const struct stat& listed);

// The date of the regular file open as `file`: the same as above once the file is open. The
// descriptor's offset is not used or moved.
std::optional<TShotTime> ReadShotTimeOf(int file);
