#include "engine/extension_replacement.h"

void ReplaceExtensions(const TSelection& selection, const std::string& newExtension) {
    WalkSelection(selection, [&](std::int32_t, std::string_view bareName, std::string& newName) {
        const TNameSplit split = SplitAtLastDot(bareName);
        if (split.dotPosition == 0) {
            return false;
        }
        newName = split.base;
        newName += '.';
        newName += newExtension;
        return true;
    });
}
