#include "shot_time/jpeg_exif.h"

namespace {

// Past these the walk gives up: segments a camera writes before its Exif are few and small.
constexpr int kMaxSegments = 64;
constexpr std::int64_t kMaxOffset = 1 << 20;

constexpr std::string_view kExifSignature{"Exif\0\0", 6};

unsigned Byte(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

} // namespace

bool LooksLikeJpeg(std::string_view head) {
    return head.size() >= 3 && Byte(head, 0) == 0xFF && Byte(head, 1) == 0xD8 &&
           Byte(head, 2) == 0xFF;
}

std::string_view FindJpegExif(TFileRegions& file) {
    std::int64_t offset = 2; // past the start-of-image marker
    for (int segment = 0; segment < kMaxSegments && offset < kMaxOffset; ++segment) {
        const std::string_view marker = file.Read(offset, 4);
        if (marker.size() < 4 || Byte(marker, 0) != 0xFF)
            return {};
        const unsigned kind = Byte(marker, 1);
        if (kind == 0xFF) { // a fill byte before the marker
            ++offset;
            continue;
        }
        if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD7)) { // markers without a length
            offset += 2;
            continue;
        }
        if (kind == 0xDA || kind == 0xD9) // the image data, or its end: no Exif before it
            return {};
        const std::size_t length = Byte(marker, 2) << 8 | Byte(marker, 3);
        if (length < 2)
            return {};
        if (kind == 0xE1 && length >= 2 + kExifSignature.size()) {
            const std::string_view payload = file.Read(offset + 4, length - 2);
            if (payload.substr(0, kExifSignature.size()) == kExifSignature)
                return payload;
        }
        offset += 2 + static_cast<std::int64_t>(length);
    }
    return {};
}
