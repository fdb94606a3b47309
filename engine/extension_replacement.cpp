/*
 * Hands WalkExtensions a callback that ignores the old extension and appends the typed one to the
 * new name.
 */
#include "engine/extension_replacement.h"

void ReplaceExtensions(const TSelection& selection, const std::string& newExtension,
                       TRunReport& report, TWalkFolders* folders) {
    WalkExtensions(
        selection, report, [&](std::string_view, std::string& newName) { newName += newExtension; },
        folders);
}
