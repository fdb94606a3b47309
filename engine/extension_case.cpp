#include "engine/extension_case.h"

namespace {

// Fixed to the 26 Latin letters: no locale, no Unicode table. Every byte of a multi-byte UTF-8
// letter is 0x80 or above, so such letters pass unchanged.
char MapLetter(char byte, TCaseDirection direction) {
    if (direction == cdUpper && byte >= 'a' && byte <= 'z') {
        return static_cast<char>(byte - 0x20);
    }
    if (direction == cdLower && byte >= 'A' && byte <= 'Z') {
        return static_cast<char>(byte + 0x20);
    }
    return byte;
}

} // namespace

void ChangeExtensionCase(const TSelection& selection, TCaseDirection direction,
                         TRunReport& report) {
    // The whole extension, however long: no buffer of fixed size cuts it.
    WalkExtensions(selection, report, [&](std::string_view extension, std::string& newName) {
        for (const char byte : extension) {
            newName += MapLetter(byte, direction);
        }
    });
}
