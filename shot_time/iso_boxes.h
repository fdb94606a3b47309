// The boxes of ISO base media files (MP4, QuickTime MOV, HEIF): a box's header, the top-level
// box of a given type found by reading only the headers before it, and a cursor over the
// big-endian fields inside a box.
#pragma once

#include "shot_time/file_regions.h"

#include <cstdint>
#include <optional>
#include <string_view>

struct TBox {
    std::string_view type;
    std::uint64_t header = 0, size = 0; // size takes the header in
};

// The box whose header begins `bytes`, `room` bytes from its start to the end of what holds it
// (a size of 0 runs up to there); nothing when the header does not fit or its size cannot be.
std::optional<TBox> BoxAt(std::string_view bytes, std::uint64_t room);

// The first `length` bytes (at most) of the body of the first top-level box of `type`;
// nothing when the boxes before it break off, or end, first. Valid until `file` is read again.
std::optional<std::string_view> TopBoxBody(TFileRegions& file, std::string_view type,
                                           std::size_t length);

// The type of the file's first box when it begins like an ISO media or QuickTime file
// ("ftyp", "moov", "mdat"...), else empty.
std::string_view FirstBoxType(std::string_view head);

// Big-endian fields read one after another; a read past the end gives 0 and spoils the cursor.
class TFieldCursor {
public:
    explicit TFieldCursor(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Take(std::size_t length); // 0 to 8 bytes
    std::string_view TakeBytes(std::size_t length);
    bool Good() const { return good_; }
    std::string_view Rest() const { return good_ ? bytes_.substr(at_) : std::string_view(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool good_ = true;
};
