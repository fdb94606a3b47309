// The creation time of an MP4 or QuickTime movie: the `mvhd` box inside `moov`, found by a walk
// over the top-level boxes that reads only their headers, wherever `moov` lies (a camera writes
// it after the media data, at the end of the file).
#pragma once

#include "shot_time/file_regions.h"
#include "shot_time/shot_time_value.h"

#include <optional>

// The movie's creation time (seconds since 1904 in UTC); nothing when the header is missing,
// damaged or holds 0, as a camera without a set clock writes.
std::optional<TShotTime> ShotTimeFromMovie(TFileRegions& file);
