/*
 * Reads the kernel's mount table into plain values. ReadMountTable hands the whole text to
 * ParseMountInfo, which splits a line at its blanks and only then undoes the escapes, since a
 * decoded blank would cut a path in two. DeviceNumbers spells a device as TMount::device does, so
 * that the two can be compared.
 */
#include "engine/mount_table.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/sysmacros.h>

namespace {

// The table writes a blank, a tab, a line break and a backslash as three octal digits.
std::string Unescaped(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash with three octal digits after it is an escape: "\040" gives 32, a
        // blank. Any other is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

} // namespace

std::vector<TMount> ParseMountInfo(const std::string& text) {
    std::vector<TMount> mounts;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        std::vector<std::string> before; // id, parent, device, root, mount point, options, tags
        std::string field;
        // The number of tags varies, so the type and source are found by the "-" before them, not
        // by position. A line without it leaves another word in `field` and is dropped below.
        while (fields >> field && field != "-")
            before.push_back(field);
        TMount mount;
        if (before.size() < 6 || field != "-" || !(fields >> mount.fsType >> mount.source))
            continue;
        fields >> mount.superOptions;
        mount.device = before[2];
        mount.root = Unescaped(before[3]);
        mount.mountPoint = Unescaped(before[4]);
        mount.source = Unescaped(mount.source);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::vector<TMount> ReadMountTable() {
    std::ifstream table("/proc/self/mountinfo");
    return ParseMountInfo(
        {std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()});
}

std::string DeviceNumbers(dev_t device) {
    return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}
