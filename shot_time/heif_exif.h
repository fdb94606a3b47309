// The Exif block of a HEIF image (HEIC, AVIF): the item of type "Exif" that the `meta` box
// lists, read where its location points. Exiv2's own HEIF reader is not used: it allocates
// an item's length as the file states it, up to 4 GiB, before it reads anything.
#pragma once

#include "shot_time/file_regions.h"

#include <string_view>

// True when `head` begins with an `ftyp` box that names a HEIF image brand, not a movie's.
bool IsHeif(std::string_view head);

// The TIFF bytes of the image's Exif item, valid until `file` is read again; empty when there
// is none or the boxes that lead to it are damaged.
std::string_view FindHeifExif(TFileRegions& file);
