#include "shot_time/heif_exif.h"

#include "shot_time/iso_boxes.h"

#include <array>
#include <optional>

namespace {

// A `meta` box lists the items and their places; a phone's is a few KiB.
constexpr std::size_t kMaxMeta = 256 << 10;

struct TExtent {
    std::uint64_t offset = 0, length = 0;
};

// The children of a box body, each handed to `visit` with its type and body.
template <typename Visit> void ForEachChild(std::string_view body, Visit visit) {
    while (!body.empty()) {
        const std::optional<TBox> box = BoxAt(body, body.size());
        if (!box)
            return;
        visit(box->type, body.substr(box->header, box->size - box->header));
        body.remove_prefix(box->size);
    }
}

// The id of the first item of type "Exif" in an `iinf` body.
std::optional<std::uint64_t> ExifItemId(std::string_view iinf) {
    TFieldCursor fields(iinf);
    const std::uint64_t version = fields.Take(1);
    fields.Take(3);
    fields.Take(version == 0 ? 2 : 4); // the entry count; the boxes that follow tell it too
    if (!fields.Good())
        return std::nullopt;
    std::optional<std::uint64_t> id;
    ForEachChild(fields.Rest(), [&](std::string_view type, std::string_view infe) {
        TFieldCursor entry(infe);
        const std::uint64_t entryVersion = entry.Take(1);
        entry.Take(3);
        if (id || type != "infe" || entryVersion < 2)
            return; // versions 0 and 1 have no item type
        const std::uint64_t itemId = entry.Take(entryVersion == 2 ? 2 : 4);
        entry.Take(2); // protection index
        if (entry.TakeBytes(4) == "Exif" && entry.Good())
            id = itemId;
    });
    return id;
}

// The first extent of item `id` in an `iloc` body, when it lies in this file.
std::optional<TExtent> ItemExtent(std::string_view iloc, std::uint64_t id) {
    TFieldCursor fields(iloc);
    const std::uint64_t version = fields.Take(1);
    fields.Take(3);
    const std::uint64_t sizes = fields.Take(1), moreSizes = fields.Take(1);
    const std::size_t offsetSize = sizes >> 4, lengthSize = sizes & 15,
                      baseOffsetSize = moreSizes >> 4,
                      indexSize = version >= 1 ? moreSizes & 15 : 0;
    for (const std::size_t size : {offsetSize, lengthSize, baseOffsetSize, indexSize}) {
        if (size != 0 && size != 4 && size != 8)
            return std::nullopt;
    }
    if (lengthSize == 0) // an extent to the end of the file; and each extent takes bytes
        return std::nullopt;
    const std::uint64_t items = fields.Take(version < 2 ? 2 : 4);
    for (std::uint64_t item = 0; item < items && fields.Good(); ++item) {
        const std::uint64_t itemId = fields.Take(version < 2 ? 2 : 4);
        const std::uint64_t method = version >= 1 ? fields.Take(2) & 15 : 0;
        fields.Take(2); // data reference: 0, this file
        const std::uint64_t base = fields.Take(baseOffsetSize);
        const std::uint64_t extents = fields.Take(2);
        for (std::uint64_t extent = 0; extent < extents && fields.Good(); ++extent) {
            fields.Take(indexSize);
            const TExtent found{base + fields.Take(offsetSize), fields.Take(lengthSize)};
            if (itemId == id && extent == 0 && fields.Good()) {
                if (method != 0 || found.offset < base) // not a place in the file; overflow
                    return std::nullopt;
                return found;
            }
        }
    }
    return std::nullopt;
}

} // namespace

bool IsHeif(std::string_view head) {
    static constexpr std::array<std::string_view, 12> kImageBrands{"heic", "heix", "heim", "heis",
                                                                   "hevc", "hevx", "hevm", "hevs",
                                                                   "mif1", "msf1", "avif", "avis"};
    const std::optional<TBox> ftyp = BoxAt(head, head.size());
    if (!ftyp || ftyp->type != "ftyp")
        return false;
    // The major brand, then after the minor version the compatible brands.
    for (std::uint64_t at = 8; at + 4 <= ftyp->size; at += at == 8 ? 8 : 4) {
        for (const std::string_view brand : kImageBrands) {
            if (head.substr(at, 4) == brand)
                return true;
        }
    }
    return false;
}

std::string_view FindHeifExif(TFileRegions& file) {
    const std::optional<std::string_view> meta = TopBoxBody(file, "meta", kMaxMeta);
    if (!meta || meta->size() < 4)
        return {};
    std::optional<std::uint64_t> id;
    std::string_view iloc;
    ForEachChild(meta->substr(4), [&](std::string_view type, std::string_view body) {
        if (type == "iinf" && !id) {
            id = ExifItemId(body);
        } else if (type == "iloc" && iloc.empty()) {
            iloc = body;
        }
    });
    if (!id)
        return {};
    const std::optional<TExtent> extent = ItemExtent(iloc, *id);
    if (!extent || extent->offset > static_cast<std::uint64_t>(file.Size()) ||
        extent->length > TFileRegions::kMaxRegion)
        return {};
    // The item begins with the distance from its fifth byte to the TIFF header.
    TFieldCursor item(file.Read(static_cast<std::int64_t>(extent->offset),
                                static_cast<std::size_t>(extent->length)));
    const std::uint64_t skip = item.Take(4);
    item.TakeBytes(static_cast<std::size_t>(std::min<std::uint64_t>(skip, extent->length)));
    return item.Rest();
}
