#include "shot_time/exif_shot_time.h"

#include "shot_time/civil_time.h"

#include <libexif/exif-data.h>

#include <memory>
#include <string>

namespace {

constexpr std::string_view kExifHeader{"Exif\0\0", 6};
// libexif reads no further than this into an Exif block, as a JPEG segment holds no more.
constexpr std::size_t kMaxExif = 0xFFFE;

struct TExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

struct TDateTags {
    ExifTag dateTime, subSeconds, offset;
};
constexpr TDateTags kOriginal{EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_SUB_SEC_TIME_ORIGINAL,
                              EXIF_TAG_OFFSET_TIME_ORIGINAL};
constexpr TDateTags kDigitized{EXIF_TAG_DATE_TIME_DIGITIZED, EXIF_TAG_SUB_SEC_TIME_DIGITIZED,
                               EXIF_TAG_OFFSET_TIME_DIGITIZED};

std::string_view TextOf(ExifContent* exif, ExifTag tag) {
    const ExifEntry* entry = exif_content_get_entry(exif, tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data)
        return {};
    return {reinterpret_cast<const char*>(entry->data), entry->size};
}

} // namespace

std::optional<TShotTime> ShotTimeFromExifSegment(std::string_view segment) {
    const std::unique_ptr<ExifData, TExifDataRelease> data(exif_data_new());
    if (!data)
        return std::nullopt;
    // As read, not mended: the mending that libexif does by default (adding the entries the
    // standard asks for) is of no use here and takes 22 µs of the 26 µs of a camera's block.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(segment.data()),
                        static_cast<unsigned>(std::min(segment.size(), kMaxExif)));
    ExifContent* exif = data->ifd[EXIF_IFD_EXIF];
    for (const TDateTags& tags : {kOriginal, kDigitized}) {
        std::optional<TShotTime> time = ParseExifDateTime(TextOf(exif, tags.dateTime));
        if (!time)
            continue;
        time->milliseconds = ParseSubSeconds(TextOf(exif, tags.subSeconds));
        const std::optional<int> offset = ParseUtcOffset(TextOf(exif, tags.offset));
        time->seconds = offset ? SecondsOfUtcClock(time->year, time->month, time->day, time->hour,
                                                   time->minute, time->second) -
                                     *offset
                               : SecondsOfLocalClock(*time);
        return time;
    }
    return std::nullopt;
}

std::optional<TShotTime> ShotTimeFromTiff(std::string_view tiff) {
    if (tiff.size() < 8)
        return std::nullopt;
    std::string segment(kExifHeader);
    segment.append(tiff.substr(0, kMaxExif - kExifHeader.size()));
    // Olympus and Panasonic put their own number where TIFF has 42; the IFDs are TIFF's.
    const bool little = tiff[0] == 'I';
    segment[kExifHeader.size() + (little ? 2 : 3)] = 42;
    segment[kExifHeader.size() + (little ? 3 : 2)] = 0;
    return ShotTimeFromExifSegment(segment);
}
