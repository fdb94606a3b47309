// The moment a photo or a video was taken, read from the file itself: Exif DateTimeOriginal of
// JPEG, TIFF-based raw and HEIF files, the creation time of an MP4/MOV movie header. Only the
// file's head is read; a file that is damaged, hostile or not a regular file has no date.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

struct TShotTime {
    // The sort key: the moment, seconds since the epoch, then the thousandths of a second that
    // tell apart the shots of a burst.
    std::int64_t seconds = 0;
    std::int16_t milliseconds = 0;
    // The wall clock to show, as the camera's clock read: an Exif date as written; a movie's
    // time, which is kept in UTC, in the local time zone.
    std::int16_t year = 0;
    std::int8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;

    friend bool operator==(const TShotTime&, const TShotTime&) = default;
};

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
