// The Exif block of a JPEG file: the TIFF structure inside its APP1 "Exif" segment, found by a
// walk over the segments before the image data. A camera writes it first, within 64 KiB.
#pragma once

#include "shot_time/file_regions.h"

#include <string_view>

// True when `head` begins like a JPEG file.
bool LooksLikeJpeg(std::string_view head);

// The file's Exif segment ("Exif\0\0" and the TIFF bytes), valid until `file` is read again;
// empty when the segments end, break or go on for too long before one is found.
std::string_view FindJpegExif(TFileRegions& file);
