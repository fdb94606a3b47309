// Small photo and video files made byte by byte for the shot time tests and the fuzzer's seeds:
// JPEG with an Exif segment, TIFF and the raw formats built on it, HEIF with an Exif item, MP4
// and QuickTime movies with a movie header; every part can be given hostile values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shot_fixtures {

// An IFD entry: ASCII text (its count is the text's length and the NUL), or a SHORT or LONG.
struct TIfdEntry {
    std::uint16_t tag = 0, type = 2;
    std::uint32_t count = 0;
    std::string text;         // type 2
    std::uint32_t number = 0; // types 3 and 4
};
TIfdEntry Ascii(std::uint16_t tag, const std::string& text);
TIfdEntry Long(std::uint16_t tag, std::uint32_t number);

constexpr std::uint16_t kDateTime = 0x0132, kDateTimeOriginal = 0x9003, kDateTimeDigitized = 0x9004,
                        kSubSecTimeOriginal = 0x9291, kOffsetTimeOriginal = 0x9011, kMake = 0x010F,
                        kDngVersion = 0xC612;

struct TTiff {
    bool bigEndian = false;
    std::string magic;       // the first 4 bytes; empty: TIFF's own for the byte order
    std::string afterHeader; // between the 8-byte header and IFD0 (CR2's, RW2's longer headers)
    std::vector<TIfdEntry> ifd0, exif; // an Exif IFD is written when `exif` is not empty
    bool exifPointerToIfd0 = false;    // the Exif IFD pointer loops back to IFD0
    bool ifd0NextToItself = false;     // IFD0's next-IFD offset points at IFD0
};
std::string Tiff(const TTiff& layout);

// The Exif IFD entries of a shot: DateTimeOriginal, with sub-seconds and offset when given.
std::vector<TIfdEntry> Shot(const std::string& dateTime, const std::string& subSeconds = "",
                            const std::string& offset = "");

// A real 1×1 grey baseline JPEG, its APP1 "Exif" segment holding `tiff` (none when empty),
// after `paddingSegments` APP2 segments of 60 000 bytes each.
std::string Jpeg(const std::string& tiff, int paddingSegments = 0);
// The same image without any Exif, for a writer to add it.
std::string PlainJpeg();

struct THeif {
    std::string brand = "heic";
    std::string tiff;                   // the Exif item; none when empty
    int ilocVersion = 0;                // 0 or 1
    std::size_t imageBytes = 1000;      // image data in `mdat` before the Exif item
    std::uint32_t forcedExifLength = 0; // a hostile extent length when not 0
};
std::string Heif(const THeif& layout);

struct TMovie {
    std::string brand = "isom"; // no `ftyp` when empty (an old QuickTime file)
    std::uint64_t created = 0;  // seconds since 1904
    int version = 0;            // of `mvhd`: 0 with 32-bit times, 1 with 64-bit
    bool moovFirst = true;      // else after `mdat`
    std::size_t mediaBytes = 4096;
    bool largeMdatSize = false;                           // `mdat` with a 64-bit size
    std::uint64_t forcedMoovSize = 0, forcedMvhdSize = 0; // hostile sizes when not 0
};
std::string Movie(const TMovie& layout);
// The 8-byte header of a box, or the 16-byte one with a 64-bit size.
std::string BoxHeader(const std::string& type, std::uint64_t size, bool large = false);

// Seconds since 1904-01-01 UTC of a UTC wall clock.
std::uint64_t Seconds1904(int year, int month, int day, int hour, int minute, int second);

} // namespace shot_fixtures
