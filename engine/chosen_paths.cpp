/*
 * Splits paths at their last slash and opens each distinct folder text at most once; paths with
 * the same folder share its descriptor, and the result keeps the order of the paths, so one index
 * serves both.
 */
#include "engine/chosen_paths.h"

#include "engine/system_calls.h"

#include <fcntl.h>
#include <unordered_map>

const TFileDescriptor* HeldFolderOf(const TSelection& selection, std::int32_t index) {
    // A negative index becomes a huge unsigned number, so the bound check answers nullptr for it
    // too.
    const auto at = static_cast<std::size_t>(index);
    return at < selection.folders.size() ? selection.folders[at].get() : nullptr;
}

std::string_view BareName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view FolderOf(std::string_view path, std::string_view bareName) {
    std::string_view folder = path.substr(0, path.size() - bareName.size());
    // "/a/b.jpg" leaves "/a/" and gives "/a"; "/b.jpg" leaves "/", which must stay.
    if (folder.size() > 1) {
        folder.remove_suffix(1);
    }
    return folder;
}

std::vector<std::shared_ptr<const TFileDescriptor>>
HoldFolders(const std::vector<std::string>& paths) {
    std::vector<std::shared_ptr<const TFileDescriptor>> folders;
    folders.reserve(paths.size());
    std::unordered_map<std::string_view, std::shared_ptr<const TFileDescriptor>> byText;
    for (const std::string& path : paths) {
        const std::string_view folder = FolderOf(path, BareName(path));
        // A new key starts as a null pointer and keeps it when the open fails, so that folder is
        // not tried again.
        auto [held, added] = byText.try_emplace(folder);
        // A relative folder would depend on the current directory, and c_str() would end at a NUL
        // and name another folder.
        if (added && !folder.empty() && folder.front() == '/' &&
            folder.find('\0') == std::string_view::npos) {
            auto opened = std::make_shared<TFileDescriptor>(SystemCalls.openat(
                AT_FDCWD, std::string(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (opened->Valid()) {
                held->second = std::move(opened);
            }
        }
        folders.push_back(held->second);
    }
    return folders;
}
