// Wall-clock dates as metadata writes them, "YYYY:MM:DD HH:MM:SS" in Exif, and their moment:
// with the time zone offset that the file gives, or else in the local time zone.
#pragma once

#include "shot_time/shot_time_value.h"

#include <optional>
#include <string_view>

// The fields of `text`, or nothing for a text that is not a real date ("0000:00:00 00:00:00",
// blanks from a camera whose clock was never set, a 31st of April).
std::optional<TShotTime> ParseExifDateTime(std::string_view text);

// Exif's sub-second text ("5" is half a second) as thousandths; 0 for no or bad text.
std::int16_t ParseSubSeconds(std::string_view text);

// Exif's offset text "+03:00" as seconds east of UTC, or nothing.
std::optional<int> ParseUtcOffset(std::string_view text);

// Seconds since the epoch of a wall clock in UTC (the proleptic Gregorian calendar).
std::int64_t SecondsOfUtcClock(int year, int month, int day, int hour, int minute, int second);

// Seconds since the epoch of the wall clock of `time` in the local time zone, as mktime reads it
// (in a repeated hour of a change of clocks, either of the two moments).
std::int64_t SecondsOfLocalClock(const TShotTime& time);

// The shot time of the moment `seconds` with the wall clock of the local time zone.
std::optional<TShotTime> ShotTimeOfMoment(std::int64_t seconds);
