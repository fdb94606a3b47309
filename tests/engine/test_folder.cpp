/*
 * Gives the engine tests a real directory to work on and a way to judge what a run left there. A
 * test creates files whose content is derived from their original name, so a file can still be
 * recognised after a rename. Listing then reads the directory back into a map, which is compared
 * with ExpectedListing or handed to Broken when a file may rightly stand under either name.
 */
#include "test_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

TTestFolder::TTestFolder(const std::string& parent) {
    const fs::path base = parent.empty() ? fs::temp_directory_path() : fs::path(parent);
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string
    // that ends in them.
    std::string pattern = (base / "zelumbar-engine-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a folder in " + base.string());
    }
    path_ = pattern;
}

TTestFolder::~TTestFolder() {
    // The error_code overload reports a failed removal here instead of throwing, since an
    // exception leaving a destructor would end the test process.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TTestFolder::Create(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::ofstream file(PathOf(name), std::ios::binary);
        file << ContentFor(name);
        // A stream that failed to open stays failed through the write, so this one check covers
        // both steps.
        if (!file) {
            throw std::runtime_error("cannot create " + PathOf(name));
        }
    }
}

void TTestFolder::CreateFolder(const std::string& name) {
    fs::create_directory(PathOf(name));
}

std::map<std::string, std::string> TTestFolder::Listing() const {
    std::map<std::string, std::string> listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            listing[name] = "<folder>";
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        // A file that cannot be opened reads as an empty string, which Broken prints as "empty".
        listing[name] = std::string(std::istreambuf_iterator<char>(file), {});
    }
    return listing;
}

TSelection TTestFolder::Select(const std::vector<std::string>& names) const {
    TSelection selection;
    for (const std::string& name : names) {
        selection.paths.push_back(PathOf(name));
    }
    selection.count = static_cast<std::int32_t>(selection.paths.size());
    return selection;
}

std::string VfatFolder() {
    const char* folder = std::getenv("ZELUMBAR_VFAT_FOLDER");
    return folder == nullptr ? std::string() : std::string(folder);
}

std::map<std::string, std::string>
ExpectedListing(const std::vector<std::string>& created,
                const std::map<std::string, std::string>& renames) {
    std::map<std::string, std::string> listing;
    for (const std::string& name : created) {
        const auto renamed = renames.find(name);
        // The key is the final name but the content comes from the created one: with a renamed to
        // b, the entry is b holding "content of a".
        listing[renamed == renames.end() ? name : renamed->second] = TTestFolder::ContentFor(name);
    }
    return listing;
}

std::string Broken(const std::map<std::string, std::string>& listing,
                   const std::map<std::string, std::string>& planned) {
    std::string broken;
    std::set<std::string> seen;
    for (const auto& [name, content] : listing) {
        bool known = false;
        for (const auto& [oldName, newName] : planned) {
            if (content == TTestFolder::ContentFor(oldName) &&
                (name == oldName || name == newName)) {
                // insert reports false for an old name already seen, so a second copy is not
                // known. With a planned as b and both present holding "content of a", a is
                // accepted and b is reported.
                known = seen.insert(oldName).second;
            }
        }
        if (!known) {
            broken += "'" + name + "' (" + (content.empty() ? "empty" : content) + ") ";
        }
    }
    for (const auto& [oldName, newName] : planned) {
        if (seen.count(oldName) == 0) {
            broken += "'" + oldName + "' lost ";
        }
    }
    return broken;
}

std::vector<std::string> JournalsIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code missing;
    // With the error code, a folder that cannot be opened gives an end iterator and the loop is
    // skipped.
    for (const auto& entry : fs::directory_iterator(folder, missing)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

int OpenDescriptorCount() {
    int count = 0;
    // The iteration holds a descriptor of its own that is counted too, so compare two results
    // rather than reading one as exact.
    for ([[maybe_unused]] const fs::directory_entry& entry :
         fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}
