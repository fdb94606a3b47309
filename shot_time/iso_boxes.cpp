/*
 * Walks the boxes of a file by their headers and decodes the big-endian fields inside them. BoxAt
 * reads one header through a TFieldCursor and accepts only a size that fits what holds the box;
 * TopBoxBody uses it to step from header to header until the wanted type turns up.
 */
#include "shot_time/iso_boxes.h"

#include <algorithm>
#include <array>

namespace {

// A movie has a handful of top-level boxes; a list longer than this is not one.
constexpr int kMaxTopBoxes = 1024;

} // namespace

std::optional<TBox> BoxAt(std::string_view bytes, std::uint64_t room) {
    TFieldCursor fields(bytes);
    TBox box;
    box.size = fields.Take(4);
    box.type = fields.TakeBytes(4);
    box.header = 8;
    if (box.size == 1) { // the 64-bit size follows the type
        box.size = fields.Take(8);
        box.header = 16;
    } else if (box.size == 0) {
        box.size = room;
    }
    // A size below the header would make `size - header` wrap in the callers. The upper bound is
    // `room`, not the length of `bytes`, because TopBoxBody passes no more than the header.
    if (!fields.Good() || box.size < box.header || box.size > room)
        return std::nullopt;
    return box;
}

std::optional<std::string_view> TopBoxBody(TFileRegions& file, std::string_view type,
                                           std::size_t length) {
    const std::uint64_t size = static_cast<std::uint64_t>(file.Size());
    std::uint64_t offset = 0;
    for (int boxes = 0; boxes < kMaxTopBoxes && offset < size; ++boxes) {
        const std::uint64_t room = size - offset;
        const std::optional<TBox> box = BoxAt(
            file.Read(static_cast<std::int64_t>(offset), std::min<std::uint64_t>(16, room)), room);
        if (!box)
            return std::nullopt;
        // Compared before the next Read, since `type` is a view into what the last one returned;
        // `header` and `size` are copies.
        if (box->type == type) {
            const std::uint64_t body = std::min<std::uint64_t>(box->size - box->header, length);
            const std::string_view bytes =
                file.Read(static_cast<std::int64_t>(offset + box->header), body);
            if (bytes.size() != body)
                return std::nullopt;
            return bytes;
        }
        offset += box->size;
    }
    return std::nullopt;
}

std::string_view FirstBoxType(std::string_view head) {
    static constexpr std::array<std::string_view, 7> kFirstBoxes{"ftyp", "moov", "mdat", "free",
                                                                 "skip", "wide", "pnot"};
    if (head.size() < 8)
        return {};
    for (std::string_view type : kFirstBoxes) {
        if (head.substr(4, 4) == type)
            return type;
    }
    return {};
}

std::uint64_t TFieldCursor::Take(std::size_t length) {
    const std::string_view bytes = TakeBytes(length);
    std::uint64_t value = 0;
    // Without the cast a byte from 0x80 up could be sign-extended over the higher ones; 00 00 01
    // 80 gives 384.
    for (const char byte : bytes)
        value = value << 8 | static_cast<unsigned char>(byte);
    return value;
}

std::string_view TFieldCursor::TakeBytes(std::size_t length) {
    // Compared with what is left, as `at_ + length` could wrap; `at_` stays within the bytes, so
    // the difference cannot.
    if (!good_ || length > bytes_.size() - at_) {
        good_ = false;
        return {};
    }
    const std::string_view bytes = bytes_.substr(at_, length);
    at_ += length;
    return bytes;
}
