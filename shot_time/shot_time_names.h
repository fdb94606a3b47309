// Which names are of the kinds of file that carry a shot time, by their extension: the dialog
// shows the column «Снято» for a folder that holds one, without opening any file to know.
#pragma once

#include <string_view>

// True for the extensions of JPEG, TIFF and the raw formats built on it, HEIF and MP4/MOV
// movies, in any letter case ("IMG_0001.JPG", "clip.mov"); false for a name without one.
bool HasShotTimeExtension(std::string_view name);
