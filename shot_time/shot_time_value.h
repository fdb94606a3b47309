// The moment a photo or a video was taken, as the reader gives it: a key to sort by and the wall
// clock to show. Its own header, so the format readers need not know the reader that calls them.
#pragma once

#include <cstdint>

struct TShotTime {
    // The sort key: the moment, seconds since the epoch, then the thousandths of a second that
    // tell apart the shots of a burst.
    std::int64_t seconds = 0;
    std::int16_t milliseconds = 0;
    // The wall clock to show, as the camera's clock read: an Exif date as written; a movie's
    // time, which is kept in UTC, in the local time zone.
    std::int16_t year = 0;
    std::int8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;

    friend bool operator==(const TShotTime&, const TShotTime&) = default;
};
