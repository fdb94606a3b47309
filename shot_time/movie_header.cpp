/*
 * Finds `mvhd` among the children of `moov` and turns its creation field, counted from 1904, into
 * a shot time counted from 1970.
 */
#include "shot_time/movie_header.h"

#include "shot_time/civil_time.h"
#include "shot_time/iso_boxes.h"

#include <limits>

namespace {

// `mvhd` is the first box in `moov` as every writer puts it; this much of `moov` is read.
constexpr std::size_t kMoovHead = 64 << 10;
constexpr std::int64_t kSeconds1904To1970 = 2082844800;

std::optional<TShotTime> CreationTime(std::string_view mvhd) {
    TFieldCursor fields(mvhd);
    const bool wide = fields.Take(1) == 1; // version 1: 64-bit times
    fields.Take(3);                        // flags
    const std::uint64_t created = fields.Take(wide ? 8 : 4);
    // The check against the signed maximum must precede the cast. A moment up to the start of 1970
    // gives no date: 2082844800 is refused, 2082844801 becomes second 1 of the epoch.
    if (!fields.Good() || created == 0 || created > std::numeric_limits<std::int64_t>::max() ||
        static_cast<std::int64_t>(created) <= kSeconds1904To1970)
        return std::nullopt;
    return ShotTimeOfMoment(static_cast<std::int64_t>(created) - kSeconds1904To1970);
}

} // namespace

std::optional<TShotTime> ShotTimeFromMovie(TFileRegions& file) {
    std::optional<std::string_view> moov = TopBoxBody(file, "moov", kMoovHead);
    while (moov && !moov->empty()) {
        // When `moov` was cut at kMoovHead, a box that runs past the cut fails here and ends the
        // search.
        const std::optional<TBox> box = BoxAt(*moov, moov->size());
        if (!box)
            return std::nullopt;
        if (box->type == "mvhd")
            return CreationTime(moov->substr(box->header, box->size - box->header));
        moov->remove_prefix(box->size);
    }
    return std::nullopt;
}
