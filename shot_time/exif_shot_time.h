// The shot time in Exif metadata, read by libexif: DateTimeOriginal with its sub-seconds and
// time zone offset, else DateTimeDigitized. DateTime is not used: an editor rewrites it on
// every save, as it does the file's modification date.
#pragma once

#include "shot_time/shot_time_value.h"

#include <optional>
#include <string_view>

// From an Exif segment as a JPEG's APP1 holds it: "Exif\0\0", then a TIFF structure.
std::optional<TShotTime> ShotTimeFromExifSegment(std::string_view segment);

// From a TIFF structure: a HEIF's Exif item, or the head of a TIFF-based raw file, whose first
// 64 KiB are read (the raw formats that change TIFF's magic number, ORF and RW2, included).
std::optional<TShotTime> ShotTimeFromTiff(std::string_view tiff);
