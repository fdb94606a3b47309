#include "window/open_dialog/shot_time/exif_shot_time.h"

#include "window/open_dialog/shot_time/civil_time.h"

#include <exiv2/exiv2.hpp>

namespace {

// Once per process, before any thread reads: Exiv2's XMP toolkit (a raw file may hold XMP) must
// be set up on one thread, and its warnings about damaged files would go to stderr.
void PrepareExiv2() {
    static const bool prepared = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
        return true;
    }();
    (void)prepared;
}

std::string_view TextOf(const Exiv2::ExifData& exif, std::uint16_t tag, std::string& text) {
    const auto found = exif.findKey(Exiv2::ExifKey(tag, "Photo"));
    if (found == exif.end())
        return {};
    text = found->toString();
    return text;
}

struct TDateTags {
    std::uint16_t dateTime, subSeconds, offset;
};
constexpr TDateTags kOriginal{0x9003, 0x9291, 0x9011};
constexpr TDateTags kDigitized{0x9004, 0x9292, 0x9012};

std::optional<TShotTime> ShotTimeFromExifData(const Exiv2::ExifData& exif) {
    std::string text;
    for (const TDateTags& tags : {kOriginal, kDigitized}) {
        std::optional<TShotTime> time = ParseExifDateTime(TextOf(exif, tags.dateTime, text));
        if (!time)
            continue;
        time->milliseconds = ParseSubSeconds(TextOf(exif, tags.subSeconds, text));
        const std::optional<int> offset = ParseUtcOffset(TextOf(exif, tags.offset, text));
        time->seconds = offset ? SecondsOfUtcClock(time->year, time->month, time->day, time->hour,
                                                   time->minute, time->second) -
                                     *offset
                               : SecondsOfLocalClock(*time);
        return time;
    }
    return std::nullopt;
}

const Exiv2::byte* BytesOf(std::string_view bytes) {
    return reinterpret_cast<const Exiv2::byte*>(bytes.data());
}

} // namespace

std::optional<TShotTime> ShotTimeFromExifBlock(std::string_view tiff) {
    PrepareExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, BytesOf(tiff), static_cast<std::uint32_t>(tiff.size()));
        return ShotTimeFromExifData(exif);
    } catch (...) { // Exiv2 throws on damaged data; such a file has no date
        return std::nullopt;
    }
}

std::optional<TShotTime> ShotTimeFromImage(std::string_view image) {
    PrepareExiv2();
    try {
        const auto read =
            Exiv2::ImageFactory::open(BytesOf(image), static_cast<long>(image.size()));
        if (!read.get())
            return std::nullopt;
        try {
            read->readMetadata();
        } catch (...) {
            // The head ends inside a part that Exiv2 then calls damaged; the Exif it decoded
            // before that still stands.
        }
        return ShotTimeFromExifData(read->exifData());
    } catch (...) {
        return std::nullopt;
    }
}
