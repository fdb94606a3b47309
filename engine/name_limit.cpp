#include "engine/name_limit.h"

#include "engine/card_names.h"
#include "engine/file_system_kind.h"
#include "engine/mount_table.h"
#include "engine/rename_in_place.h"
#include "engine/system_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace {

// The long names of the FAT family and NTFS hold 255 UTF-16 units; f_namelen gives the bytes
// a local code page may need.
constexpr std::int64_t kUtf16NameMax = 255;

// A FUSE file system on a block device is exFAT or NTFS in practice (exfat-fuse, ntfs-3g);
// one named by its subtype tells which.
bool FuseCountsUtf16(std::string_view mountType) {
    return mountType == "fuseblk" || mountType.starts_with("fuseblk.") ||
           mountType == "fuse.exfat" || mountType == "fuse.ntfs-3g" || mountType == "fuse.ntfs";
}

// The mount table's type of the mount of `device`; empty when it is not there.
std::string MountTypeOf(dev_t device) {
    const std::string wanted = DeviceNumbers(device);
    for (const TMount& mount : ReadMountTable()) {
        if (mount.device == wanted) {
            return mount.fsType;
        }
    }
    return {};
}

// The longest of the names that `compose` gives the files of `selection`, as stored.
template <typename TCompose>
std::int64_t LongestName(const TSelection& selection, TNameUnit unit, TCompose compose) {
    std::int64_t longest = 0;
    std::string newName;
    const auto held = static_cast<std::int64_t>(selection.paths.size());
    for (std::int32_t i = 0; i < selection.count && i < held; ++i) {
        const std::string_view bareName = BareName(selection.paths[static_cast<std::size_t>(i)]);
        newName.clear();
        if (compose(i, bareName, newName)) {
            longest = std::max(longest, NameLength(StoredNewName(bareName, newName), unit));
        }
    }
    return longest;
}

} // namespace

TNameLimit NameLimitOf(std::int64_t fsType, std::int64_t nameMax, std::string_view mountType) {
    const bool utf16 = fsType == kMsdosMagic || fsType == kExfatMagic || fsType == kNtfsMagic ||
                       fsType == kNtfs3Magic ||
                       (fsType == kFuseMagic && FuseCountsUtf16(mountType));
    const bool fatNames = KeepsFatNames(fsType, mountType);
    if (utf16) {
        return {nameMax > 0 ? std::min(nameMax, kUtf16NameMax) : kUtf16NameMax, nuUtf16Units,
                fatNames};
    }
    return {nameMax > 0 ? nameMax : 0, nuBytes, fatNames};
}

TNameLimit FolderNameLimit(int folder) {
    struct statfs system {};
    if (SystemCalls.fstatfs(folder, &system) != 0) {
        return {};
    }
    std::string mountType;
    struct stat status {};
    if (static_cast<std::int64_t>(system.f_type) == kFuseMagic &&
        SystemCalls.fstat(folder, &status) == 0) {
        mountType = MountTypeOf(status.st_dev);
    }
    return NameLimitOf(static_cast<std::int64_t>(system.f_type),
                       static_cast<std::int64_t>(system.f_namelen), mountType);
}

TNameLimit SelectionNameLimit(const TSelection& selection) {
    if (selection.paths.empty()) {
        return {};
    }
    if (!selection.folders.empty() && selection.folders[0] && selection.folders[0]->Valid()) {
        return FolderNameLimit(selection.folders[0]->Get());
    }
    const std::string& path = selection.paths[0];
    const std::size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path.substr(0, slash);
    const TFileDescriptor folder(
        SystemCalls.openat(AT_FDCWD, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder.Valid() ? FolderNameLimit(folder.Get()) : TNameLimit();
}

bool NamePasses(std::int64_t length, const TNameLimit& limit) {
    return limit.maximum == 0 || length <= limit.maximum;
}

std::int64_t LongestNumberedName(const TSelection& selection, std::string_view baseText,
                                 std::int32_t firstNumber, bool twoDigit, TNameUnit unit) {
    return LongestName(
        selection, unit, [&](std::int32_t index, std::string_view bareName, std::string& newName) {
            // Wrapping as the run's numbers do.
            const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(firstNumber) +
                                                          static_cast<std::uint32_t>(index));
            ComposeNumberedName(baseText, number, twoDigit, bareName, newName);
            return true;
        });
}

std::int64_t LongestReplacedName(const TSelection& selection, std::string_view newExtension,
                                 TNameUnit unit) {
    // As the extension runs compose: the base before the last dot, a dot, the new extension.
    const TComposeExtension replace = [&](std::string_view, std::string& newName) {
        newName += newExtension;
    };
    return LongestName(selection, unit,
                       [&](std::int32_t, std::string_view bareName, std::string& newName) {
                           return ComposeExtensionName(bareName, replace, newName);
                       });
}
