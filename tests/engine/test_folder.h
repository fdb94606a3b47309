// A real temporary folder for the engine tests: files with distinct contents, the listing of
// what is on disk, and the selection of full paths that the runs take.
#pragma once

#include "engine/rename_batch.h"

#include <map>
#include <string>
#include <vector>

class TTestFolder {
public:
    // A fresh folder below `parent` (the system's temporary folder when empty).
    explicit TTestFolder(const std::string& parent = "");
    ~TTestFolder();
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

    // Creates each file with a content of its own ("content of <name>").
    void Create(const std::vector<std::string>& names);
    void CreateFolder(const std::string& name);
    // Bare name to content of every entry; a folder shows as "<folder>".
    std::map<std::string, std::string> Listing() const;
    TSelection Select(const std::vector<std::string>& names) const;

    static std::string ContentFor(const std::string& name) { return "content of " + name; }

private:
    std::string path_;
};

// The folder of a vfat card mounted for the tests (by tests/vfat/run_in_uml.sh, inside
// user-mode Linux), from ZELUMBAR_VFAT_FOLDER; empty when the tests run without one.
std::string VfatFolder();

// The listing expected after a run: `renames` maps a created name to the name it ends under;
// every other created file keeps its name, and each keeps its original content.
std::map<std::string, std::string>
ExpectedListing(const std::vector<std::string>& created,
                const std::map<std::string, std::string>& renames);

// Empty when every planned file (old name to new name) is there once, under its old or new
// name, with its own content, and nothing else is; else what is wrong, for a failure's message.
std::string Broken(const std::map<std::string, std::string>& listing,
                   const std::map<std::string, std::string>& planned);

// The names in `folder`, as the journals of a state folder; none when it cannot be read.
std::vector<std::string> JournalsIn(const std::string& folder);

// How many descriptors this process holds open, as /proc/self/fd lists them.
int OpenDescriptorCount();
