// The shot time in Exif metadata, read by Exiv2: DateTimeOriginal with its sub-seconds and
// time zone offset, else DateTimeDigitized. DateTime is not used: an editor rewrites it on
// every save, as it does the file's modification date.
#pragma once

#include "window/open_dialog/shot_time/shot_time.h"

#include <optional>
#include <string_view>

// From an Exif block: a TIFF structure, as a JPEG's APP1 segment holds it.
std::optional<TShotTime> ShotTimeFromExifBlock(std::string_view tiff);

// From the head of a TIFF-based raw file in memory, whose kind Exiv2 tells by its magic.
std::optional<TShotTime> ShotTimeFromImage(std::string_view image);
