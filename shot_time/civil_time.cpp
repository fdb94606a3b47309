#include "shot_time/civil_time.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The number of `digits` decimal digits at `text[at]`, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::optional<TShotTime> ParseExifDateTime(std::string_view text) {
    // Some writers end the text with blanks or NULs, some use '-' in the date.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    if (!((text[4] == ':' && text[7] == ':') || (text[4] == '-' && text[7] == '-')))
        return std::nullopt;
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2),
              second = Digits(text, 17, 2);
    if (year < 1800 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    TShotTime time;
    time.year = static_cast<std::int16_t>(year);
    time.month = static_cast<std::int8_t>(month);
    time.day = static_cast<std::int8_t>(day);
    time.hour = static_cast<std::int8_t>(hour);
    time.minute = static_cast<std::int8_t>(minute);
    time.second = static_cast<std::int8_t>(second);
    return time;
}

std::int16_t ParseSubSeconds(std::string_view text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.remove_suffix(1);
    int thousandths = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        if (i < 3)
            thousandths += (text[i] - '0') * (i == 0 ? 100 : i == 1 ? 10 : 1);
    }
    return static_cast<std::int16_t>(thousandths);
}

std::optional<int> ParseUtcOffset(std::string_view text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':')
        return std::nullopt;
    const int hours = Digits(text, 1, 2), minutes = Digits(text, 4, 2);
    if (hours < 0 || hours > 14 || minutes < 0 || minutes > 59)
        return std::nullopt;
    const int seconds = (hours * 60 + minutes) * 60;
    return text[0] == '+' ? seconds : -seconds;
}

std::int64_t SecondsOfUtcClock(int year, int month, int day, int hour, int minute, int second) {
    // Days from 1970-01-01 of a civil date (H. Hinnant's days_from_civil).
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

namespace {

std::int64_t MktimeOf(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// The local zone's offset over one hour of wall clock, as mktime gives it at the hour's first
// and last second; `regular` when those agree, so that no change of clocks falls inside it.
struct THourOffset {
    std::string zone; // the TZ that it was learnt under
    std::int64_t hour = 0;
    std::int64_t offset = 0;
    bool known = false, regular = false;
};

} // namespace

std::int64_t SecondsOfLocalClock(const TShotTime& time) {
    // mktime takes a lock of the C library and looks at the zone's file again on every call:
    // the dialog's reading threads spent most of their time waiting there for one another. A
    // shoot's photos share their hours, so each thread asks mktime about an hour once (the
    // reading threads live for one read, which is as long as it trusts the answer).
    thread_local THourOffset last;
    const std::int64_t clock =
        SecondsOfUtcClock(time.year, time.month, time.day, time.hour, time.minute, time.second);
    const std::int64_t hour = clock - (time.minute * 60 + time.second);
    const char* zone = std::getenv("TZ");
    const std::string_view zoneNow = zone ? zone : "";
    if (!last.known || last.hour != hour || last.zone != zoneNow) {
        const std::int64_t first = MktimeOf(time.year, time.month, time.day, time.hour, 0, 0);
        const std::int64_t end = MktimeOf(time.year, time.month, time.day, time.hour, 59, 59);
        last.zone = zoneNow;
        last.hour = hour;
        last.offset = hour - first;
        last.regular = first != -1 && end != -1 && hour + 3599 - end == last.offset;
        last.known = true;
    }
    return last.regular
               ? clock - last.offset
               : MktimeOf(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

std::optional<TShotTime> ShotTimeOfMoment(std::int64_t seconds) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&moment, &local) || local.tm_year + 1900 > 9999)
        return std::nullopt;
    TShotTime time;
    time.seconds = seconds;
    time.year = static_cast<std::int16_t>(local.tm_year + 1900);
    time.month = static_cast<std::int8_t>(local.tm_mon + 1);
    time.day = static_cast<std::int8_t>(local.tm_mday);
    time.hour = static_cast<std::int8_t>(local.tm_hour);
    time.minute = static_cast<std::int8_t>(local.tm_min);
    time.second = static_cast<std::int8_t>(local.tm_sec);
    return time;
}
