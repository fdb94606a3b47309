#include "engine/rename_batch.h"

#include "engine/rename_in_place.h"

#include <map>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

std::int32_t ProcessedTotal = 0;

std::string_view BareName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

TNameSplit SplitAtLastDot(std::string_view bareName) {
    const std::size_t dot = bareName.rfind('.');
    if (dot == std::string_view::npos) {
        return {0, bareName, {}};
    }
    return {static_cast<std::int32_t>(dot + 1), bareName.substr(0, dot), bareName.substr(dot + 1)};
}

namespace {

// The folders of one run, each opened and read once, however the selection mixes them. A
// folder is what it is, not how its path is spelt: F, F/ and a symbolic link to F are one
// folder with one index of its names.
class TRunFolders {
public:
    TRenameFolder& For(std::string_view folderPath) {
        if (last_ != nullptr && folderPath == lastPath_) {
            return *last_;
        }
        lastPath_.assign(folderPath);
        TRenameFolder*& folder = byPath_[lastPath_];
        if (folder == nullptr) {
            folder = Open(lastPath_);
        }
        last_ = folder;
        return *last_;
    }

private:
    TRenameFolder* Open(const std::string& folderPath) {
        int error = 0;
        TFileDescriptor opened = TRenameFolder::Open(folderPath, error);
        struct stat status;
        if (opened.Valid() && fstat(opened.Get(), &status) != 0) {
            error = errno;
            opened.Reset();
        }
        if (!opened.Valid()) {
            refused_.push_back(std::make_unique<TRenameFolder>(TFileDescriptor(), error));
            return refused_.back().get();
        }
        auto& folder = byIdentity_[{status.st_dev, status.st_ino}];
        if (!folder) {
            folder = std::make_unique<TRenameFolder>(std::move(opened), 0);
        }
        return folder.get();
    }

    std::map<std::pair<dev_t, ino_t>, std::unique_ptr<TRenameFolder>> byIdentity_;
    std::vector<std::unique_ptr<TRenameFolder>> refused_;
    std::unordered_map<std::string, TRenameFolder*> byPath_;
    std::string lastPath_;
    TRenameFolder* last_ = nullptr;
};

std::string_view FolderOf(std::string_view path, std::string_view bareName) {
    std::string_view folder = path.substr(0, path.size() - bareName.size());
    if (folder.size() > 1) {
        folder.remove_suffix(1); // the separating '/', except for the root itself
    }
    return folder;
}

} // namespace

void WalkSelection(const TSelection& selection, TRunReport& report, const TComposeName& compose) {
    TRunFolders folders;
    std::string newName;
    TRefusal refusal;
    const auto held = static_cast<std::int64_t>(selection.paths.size());
    for (std::int32_t i = 0; i < selection.count && i < held; ++i) {
        if (report.stopRequested.load(std::memory_order_relaxed)) {
            break;
        }
        // Unsigned, so that even the 2^31st file cannot overflow.
        ProcessedTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(ProcessedTotal) + 1u);
        report.visited.store(i + 1, std::memory_order_relaxed);
        const std::string& path = selection.paths[static_cast<std::size_t>(i)];
        const std::string_view bareName = BareName(path);
        newName.clear();
        if (!compose(i, bareName, newName)) {
            continue;
        }
        if (RenameInPlace(folders.For(FolderOf(path, bareName)), bareName, newName, &refusal)) {
            ++report.renamed;
        } else {
            report.refusals.push_back(std::move(refusal));
            refusal = TRefusal();
        }
    }
}

void WalkExtensions(const TSelection& selection, TRunReport& report,
                    const TComposeExtension& compose) {
    WalkSelection(selection, report,
                  [&](std::int32_t, std::string_view bareName, std::string& newName) {
                      const TNameSplit split = SplitAtLastDot(bareName);
                      if (split.dotPosition == 0) {
                          return false;
                      }
                      newName = split.base;
                      newName += '.';
                      compose(split.extension, newName);
                      return true;
                  });
}
