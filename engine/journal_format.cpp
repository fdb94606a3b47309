/*
 * Writes a run's journal as lines of text and reads it back whole or not at all. EncodeJournal
 * puts out a version line, the fields in a fixed order, two counted lists and a check sum over
 * everything before it. DecodeJournal tests the sum first, then takes the lines off in the same
 * order and fills a local journal, which replaces the caller's only after the last check. The two
 * functions must therefore change together, and a changed layout needs its own first line, since
 * the decoder chooses its fields by that line.
 */
#include "engine/journal_format.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr std::string_view kFirstLine = "zelumbar run journal 2";
// Accepted when reading, no longer written.
constexpr std::string_view kFirstVersionLine = "zelumbar run journal 1";

// A name may hold any byte but '/' and NUL: the bytes that would end a field or a line, and
// the escape itself, are written as %XX.
void AppendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The test is on the unsigned byte: as a signed char, UTF-8 bytes from 0x80 up would be
        // negative and be escaped as well. "a b%" becomes "a%20b%25".
        if (byte <= 0x20 || byte == '%' || byte == 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

// Takes the upper-case digits AppendEscaped writes, not lower-case ones. On false, `out` may hold
// the part decoded so far.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%41" has size 3 and passes at i = 0, "%4" has size 2 and
        // fails.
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
        // The product wraps modulo 2^64, as the hash intends. The cast makes the sum the same
        // whether char is signed or not.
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
    // The length is tested before line[key.size()] is read. "key " with nothing after the space
    // passes with an empty value, which Number then refuses and Unescape accepts.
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

} // namespace

std::string EncodeJournal(const TRunJournal& journal) {
    std::string text(kFirstLine);
    // Each piece begins with the line break that ends the line before it; from "renames" on, lines
    // end with their own.
    text += "\nfolder ";
    AppendEscaped(text, journal.folderPath);
    text += "\ndevice " + std::to_string(journal.device);
    text += "\ninode " + std::to_string(journal.inode);
    text += "\nvolume ";
    AppendEscaped(text, journal.volume);
    text += "\nlabel ";
    AppendEscaped(text, journal.volumeLabel);
    text += "\nwithin ";
    AppendEscaped(text, journal.withinVolume);
    text += "\nstarted " + std::to_string(journal.started);
    text += "\nprocess " + std::to_string(journal.processId) + " " +
            std::to_string(journal.processStart);
    text += "\nrenames " + std::to_string(journal.renames.size()) + "\n";
    for (const TJournalRename& rename : journal.renames) {
        // Both words take five characters with their space; the decoder cuts at that fixed place.
        text += rename.newNameWasFree ? "free " : "held ";
        AppendEscaped(text, rename.oldName);
        // An unambiguous separator, because AppendEscaped writes a space inside a name as %20.
        text += ' ';
        AppendEscaped(text, rename.newName);
        text += '\n';
    }
    // Written for an empty list too, as "open 0": the decoder expects the line.
    text += "open " + std::to_string(journal.leftOpen.size()) + "\n";
    for (const std::string& name : journal.leftOpen) {
        AppendEscaped(text, name);
        text += '\n';
    }
    char sum[32];
    // Zero-padded to 16 digits, so this line is always 21 characters with its line break.
    std::snprintf(sum, sizeof sum, "end %016llx\n",
                  static_cast<unsigned long long>(CheckSum(text)));
    return text + sum;
}

bool DecodeJournal(std::string_view text, TRunJournal& journal) {
    // The last line sums up everything before it.
    if (text.size() < 22 || text.back() != '\n') {
        return false;
    }
    // Starts before the final line break, so it finds the one that ends the line above. The body
    // keeps that one, as it was part of the text summed up when writing.
    const std::size_t lastLine = text.rfind('\n', text.size() - 2);
    if (lastLine == std::string_view::npos) {
        return false;
    }
    const std::string_view body = text.substr(0, lastLine + 1);
    char sum[32];
    std::snprintf(sum, sizeof sum, "end %016llx\n",
                  static_cast<unsigned long long>(CheckSum(body)));
    // Compared as text, so the line must match in its spelling too, not just in its value.
    if (text.substr(lastLine + 1) != sum) {
        return false;
    }
    std::string_view rest = body;
    std::string_view line;
    std::string_view value;
    std::uint64_t number = 0;
    TRunJournal read;
    if (!NextLine(rest, line) || (line != kFirstLine && line != kFirstVersionLine)) {
        return false;
    }
    // Noted now, as `line` is overwritten by the next reading.
    const bool firstVersion = line == kFirstVersionLine;
    if (!Field(rest, "folder", value) || !Unescape(value, read.folderPath) ||
        !Field(rest, "device", value) || !Number(value, read.device) ||
        !Field(rest, "inode", value) || !Number(value, read.inode)) {
        return false;
    }
    if (!NextLine(rest, line) || line.substr(0, 7) != "volume " ||
        !Unescape(line.substr(7), read.volume)) {
        return false;
    }
    if (!firstVersion) {
        // An empty value leaves the line as its key and one space.
        if (!NextLine(rest, line) || line.substr(0, 6) != "label " ||
            !Unescape(line.substr(6), read.volumeLabel) || !NextLine(rest, line) ||
            line.substr(0, 7) != "within " || !Unescape(line.substr(7), read.withinVolume) ||
            !Field(rest, "started", value) || !Number(value, number) ||
            number > static_cast<std::uint64_t>(INT64_MAX)) {
            return false;
        }
        // Number takes no sign and the bound above stops at INT64_MAX, so the cast cannot turn the
        // time negative.
        read.started = static_cast<std::int64_t>(number);
    }
    if (!Field(rest, "process", value)) {
        return false;
    }
    // Splits "1234 5678" at the first space; a second one would fail in Number, which takes digits
    // only.
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos || !Number(value.substr(0, space), number) ||
        !Number(value.substr(space + 1), read.processStart)) {
        return false;
    }
    if (number > static_cast<std::uint64_t>(INT64_MAX)) {
        return false;
    }
    read.processId = static_cast<std::int64_t>(number);
    if (!Field(rest, "renames", value) || !Number(value, number)) {
        return false;
    }
    // Nothing is reserved from the count: one larger than the list fails at the first line that
    // does not fit, whatever its size.
    for (std::uint64_t i = 0; i < number; ++i) {
        TJournalRename rename;
        if (!NextLine(rest, line) || line.size() < 5) {
            return false;
        }
        const std::string_view flag = line.substr(0, 5);
        // Searched from behind the flag and its space. In "free a%20b c" the gap is at 10, which
        // gives "a b" and "c".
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
    // A journal of the first version has no such list; leftOpen stays empty.
    if (!firstVersion) {
        if (!Field(rest, "open", value) || !Number(value, number)) {
            return false;
        }
        for (std::uint64_t i = 0; i < number; ++i) {
            std::string name;
            if (!NextLine(rest, line) || !Unescape(line, name) || name.empty()) {
                return false;
            }
            read.leftOpen.push_back(std::move(name));
        }
    }
    // Lines left over mean that a count was smaller than its list.
    if (!rest.empty()) {
        return false;
    }
    journal = std::move(read);
    return true;
}
