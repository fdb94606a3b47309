/*
 * Compares the part of a name after its last dot, in lower case, with a fixed list of extensions.
 */
#include "shot_time/shot_time_names.h"

#include <array>

bool HasShotTimeExtension(std::string_view name) {
    static constexpr std::array<std::string_view, 19> kExtensions{
        "jpg", "jpeg", "jpe",  "tif",  "tiff", "cr2", "nef", "nrw", "arw", "dng",
        "orf", "rw2",  "heic", "heif", "avif", "mp4", "m4v", "mov", "3gp"};
    const std::size_t dot = name.rfind('.');
    // A name whose only dot comes first, as ".jpg", has no extension. The limit of 4 keeps the
    // loop below inside `lower`; "a." passes with an empty extension, which matches nothing.
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot - 1 > 4)
        return false;
    char lower[4] = {};
    const std::string_view extension = name.substr(dot + 1);
    for (std::size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view folded(lower, extension.size());
    for (const std::string_view known : kExtensions) {
        if (folded == known)
            return true;
    }
    return false;
}
