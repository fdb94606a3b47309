#include "shot_time/shot_time.h"

#include "handles/file_descriptor.h"
#include "shot_time/exif_shot_time.h"
#include "shot_time/file_regions.h"
#include "shot_time/heif_exif.h"
#include "shot_time/iso_boxes.h"
#include "shot_time/jpeg_exif.h"
#include "shot_time/movie_header.h"

#include <array>
#include <sys/stat.h>

namespace {

// Enough to tell every format and to hold a phone's whole Exif segment; a larger segment (a
// camera's, with its thumbnail) is read on its own. Reading 64 KiB at once would cost some
// 6 µs more a photo in the page cache, 40% of a plain open + read + close.
constexpr std::size_t kHead = 8 << 10;

// TIFF in either byte order, and the raw formats that change its magic number: Olympus ORF
// ("IIRO", "IIRS", "MMOR") and Panasonic RW2 ("IIU\0"). CR2, NEF, ARW and DNG are plain TIFF.
bool LooksLikeTiff(std::string_view head) {
    static constexpr std::array<std::string_view, 6> kMagic{
        std::string_view("II*\0", 4), std::string_view("MM\0*", 4), "IIRO", "IIRS", "MMOR",
        std::string_view("IIU\0", 4)};
    for (std::string_view magic : kMagic) {
        if (head.substr(0, 4) == magic)
            return true;
    }
    return false;
}

std::optional<TShotTime> ReadRegularFile(int descriptor, std::int64_t size) {
    TFileRegions file(descriptor, size);
    const std::string_view head = file.Head(kHead);
    if (LooksLikeJpeg(head)) {
        const std::string_view exif = FindJpegExif(file);
        return exif.empty() ? std::nullopt : ShotTimeFromExifSegment(exif);
    }
    // A raw file keeps its Exif in the first few KiB after the header, its previews and image
    // data after that.
    if (LooksLikeTiff(head))
        return ShotTimeFromTiff(file.Head(64 << 10));
    if (IsHeif(head)) {
        const std::string_view exif = FindHeifExif(file);
        return exif.empty() ? std::nullopt : ShotTimeFromTiff(exif);
    }
    if (!FirstBoxType(head).empty())
        return ShotTimeFromMovie(file);
    return std::nullopt;
}

} // namespace

std::optional<TShotTime> ReadShotTime(int folder, const std::string& name) {
    struct stat listed {};
    if (fstatat(folder, name.c_str(), &listed, 0) != 0)
        return std::nullopt;
    return ReadShotTime(folder, name, listed);
}

std::optional<TShotTime> ReadShotTime(int folder, const std::string& name,
                                      const struct stat& listed) {
    // Looked at before it is opened: opening a FIFO would wait for a writer (O_NONBLOCK stops
    // that too), opening a device may act on it. What is opened must be what was looked at.
    if (!S_ISREG(listed.st_mode))
        return std::nullopt;
    const TFileDescriptor file(
        openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.Valid() || fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != listed.st_dev || opened.st_ino != listed.st_ino)
        return std::nullopt;
    return ReadRegularFile(file.Get(), opened.st_size);
}

std::optional<TShotTime> ReadShotTimeOf(int file) {
    struct stat opened {};
    if (fstat(file, &opened) != 0 || !S_ISREG(opened.st_mode))
        return std::nullopt;
    return ReadRegularFile(file, opened.st_size);
}
