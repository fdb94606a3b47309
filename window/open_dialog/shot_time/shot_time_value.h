// The moment a photo or a video was taken, as the shot time reader gives it: a value of its
// own, so that the reader's parts can use it without the reader's interface.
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
