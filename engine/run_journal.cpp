#include "engine/run_journal.h"

#include "engine/mount_table.h"

#include "handles/file_descriptor.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

std::string RunJournalFolder;

namespace {

constexpr std::string_view kFirstLine = "zelumbar run journal 1";

// A name may hold any byte but '/' and NUL: the bytes that would end a field or a line, and
// the escape itself, are written as %XX.
void AppendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == '%' || byte == 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return false;
        }
        const auto digit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int high = digit(text[i + 1]);
        const int low = digit(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// FNV-1a, 64 bits: enough to tell a journal cut short or overwritten from a whole one.
std::uint64_t CheckSum(std::string_view text) {
    std::uint64_t sum = 14695981039346656037ull;
    for (const char c : text) {
        sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return sum;
}

// Splits off the next line of `text`, without its '\n'; false when no whole line is left.
bool NextLine(std::string_view& text, std::string_view& line) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
        return false;
    }
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return true;
}

// "key value": the value of a line that begins with `key` and one space.
bool Field(std::string_view& text, std::string_view key, std::string_view& value) {
    std::string_view line;
    if (!NextLine(text, line) || line.substr(0, key.size()) != key || line.size() <= key.size() ||
        line[key.size()] != ' ') {
        return false;
    }
    value = line.substr(key.size() + 1);
    return true;
}

bool Number(std::string_view text, std::uint64_t& number) {
    if (text.empty() || text.size() > 20) {
        return false;
    }
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

bool WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int MakeFolders(const std::string& folder) {
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

} // namespace

std::string DefaultJournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/zelumbar";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/zelumbar";
    }
    return {};
}

std::uint64_t ProcessStartTime(std::int64_t processId) {
    std::ifstream file("/proc/" + std::to_string(processId) + "/stat");
    std::string stat;
    std::getline(file, stat);
    // The name in parentheses may hold spaces and parentheses itself: count from the last ')'.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return 0;
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number == 22) {
            std::uint64_t start = 0;
            return Number(field, start) ? start : 0;
        }
    }
    return 0;
}

std::string VolumeOf(dev_t device) {
    // The mount of the device names its source, which udev links by UUID or label.
    std::ifstream table("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string source;
    for (const TMount& mount : ParseMountInfo(
             {std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()})) {
        if (mount.device == wanted) {
            source = mount.source;
            break;
        }
    }
    if (source.empty() || source[0] != '/') {
        return {};
    }
    char* real = realpath(source.c_str(), nullptr);
    if (real == nullptr) {
        return {};
    }
    const std::string devicePath = real;
    std::free(real);
    for (const auto& [folder, kind] :
         {std::pair{"/dev/disk/by-uuid", "uuid:"}, std::pair{"/dev/disk/by-label", "label:"}}) {
        DIR* links = opendir(folder);
        if (links == nullptr) {
            continue;
        }
        std::string found;
        while (const dirent* entry = readdir(links)) {
            const std::string link = std::string(folder) + "/" + entry->d_name;
            char* target = entry->d_name[0] == '.' ? nullptr : realpath(link.c_str(), nullptr);
            if (target != nullptr && devicePath == target) {
                found = std::string(kind) + entry->d_name;
            }
            std::free(target);
        }
        closedir(links);
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

std::string EncodeJournal(const TRunJournal& journal) {
    std::string text(kFirstLine);
    text += "\nfolder ";
    AppendEscaped(text, journal.folderPath);
    text += "\ndevice " + std::to_string(journal.device);
    text += "\ninode " + std::to_string(journal.inode);
    text += "\nvolume ";
    AppendEscaped(text, journal.volume);
    text += "\nprocess " + std::to_string(journal.processId) + " " +
            std::to_string(journal.processStart);
    text += "\nrenames " + std::to_string(journal.renames.size()) + "\n";
    for (const TJournalRename& rename : journal.renames) {
        text += rename.newNameWasFree ? "free " : "held ";
        AppendEscaped(text, rename.oldName);
        text += ' ';
        AppendEscaped(text, rename.newName);
        text += '\n';
    }
    char sum[32];
    std::snprintf(sum, sizeof sum, "end %016llx\n",
                  static_cast<unsigned long long>(CheckSum(text)));
    return text + sum;
}

bool DecodeJournal(std::string_view text, TRunJournal& journal) {
    // The last line sums up everything before it.
    if (text.size() < 22 || text.back() != '\n') {
        return false;
    }
    const std::size_t lastLine = text.rfind('\n', text.size() - 2);
    if (lastLine == std::string_view::npos) {
        return false;
    }
    const std::string_view body = text.substr(0, lastLine + 1);
    char sum[32];
    std::snprintf(sum, sizeof sum, "end %016llx\n",
                  static_cast<unsigned long long>(CheckSum(body)));
    if (text.substr(lastLine + 1) != sum) {
        return false;
    }
    std::string_view rest = body;
    std::string_view line;
    std::string_view value;
    std::uint64_t number = 0;
    TRunJournal read;
    if (!NextLine(rest, line) || line != kFirstLine || !Field(rest, "folder", value) ||
        !Unescape(value, read.folderPath) || !Field(rest, "device", value) ||
        !Number(value, read.device) || !Field(rest, "inode", value) || !Number(value, read.inode)) {
        return false;
    }
    if (!NextLine(rest, line) || line.substr(0, 7) != "volume " ||
        !Unescape(line.substr(7), read.volume) || !Field(rest, "process", value)) {
        return false;
    }
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos || !Number(value.substr(0, space), number) ||
        !Number(value.substr(space + 1), read.processStart)) {
        return false;
    }
    read.processId = static_cast<std::int64_t>(number);
    if (!Field(rest, "renames", value) || !Number(value, number)) {
        return false;
    }
    for (std::uint64_t i = 0; i < number; ++i) {
        TJournalRename rename;
        if (!NextLine(rest, line) || line.size() < 5) {
            return false;
        }
        const std::string_view flag = line.substr(0, 5);
        const std::size_t gap = line.find(' ', 5);
        if ((flag != "free " && flag != "held ") || gap == std::string_view::npos ||
            !Unescape(line.substr(5, gap - 5), rename.oldName) ||
            !Unescape(line.substr(gap + 1), rename.newName) || rename.oldName.empty() ||
            rename.newName.empty()) {
            return false;
        }
        rename.newNameWasFree = flag == "free ";
        read.renames.push_back(std::move(rename));
    }
    if (!rest.empty()) {
        return false;
    }
    journal = std::move(read);
    return true;
}

int WriteRunJournal(const std::string& folder, const TRunJournal& journal, std::string& path) {
    static std::atomic<unsigned> serial{0};
    if (const int error = MakeFolders(folder); error != 0) {
        return error;
    }
    const std::string stem = folder + "/run-" + std::to_string(journal.processId) + "-" +
                             std::to_string(journal.processStart) + "-" + std::to_string(++serial);
    const std::string temporary = stem + ".tmp";
    const std::string text = EncodeJournal(journal);
    TFileDescriptor file(
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.Valid()) {
        return errno;
    }
    if (!WriteAll(file.Get(), text) || fsync(file.Get()) != 0) {
        const int error = errno != 0 ? errno : EIO;
        unlink(temporary.c_str());
        return error;
    }
    file.Reset();
    path = stem + ".journal";
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return error;
    }
    // The new name itself must be on the disk before the first rename of the run.
    const TFileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Valid()) {
        fsync(directory.Get());
    }
    return 0;
}
