/*
 * Turns a run's journal into lines of text and back. EncodeJournal writes a version line, the
 * header fields, the renames and the names left open in one fixed order, then a check sum line
 * over all of it. DecodeJournal proves that sum first and then passes a shrinking view of the text
 * through DecodeHeader, DecodeRenames and DecodeLeftOpen, which take their own lines off its
 * front, so the order of reading must match the order of writing. Names and paths travel escaped,
 * which keeps the blank and the line break free as separators.
 */
#include "engine/journal_format.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// EncodeJournal writes the second version only, while DecodeJournal takes both. A change to the
// layout needs a first line of its own, or text already stored would be read against the wrong
// fields.
constexpr std::string_view kFirstLine = "zelumbar run journal 2";
constexpr std::string_view kFirstVersionLine = "zelumbar run journal 1";

// A name may hold any byte but '/' and NUL: the bytes that would end a field or a line, and
// the escape itself, are written as %XX.
void AppendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The cast to unsigned matters here: a plain char may be negative, and the bytes of a
        // UTF-8 letter would then pass as <= 0x20. As it is they go out unchanged, and a blank
        // becomes %20.
        if (byte <= 0x20 || byte == '%' || byte == 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

// Undoes AppendEscaped: "My%20Card" gives "My Card". Only capital hex digits are taken, as only
// those are written; on false, `out` holds the part read so far.
bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: for "%4", i + 2 equals the size, and text[i + 2]
        // would be out of range.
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

// "key value": the value of a line that begins with `key` and one space; an empty value leaves
// the line as its key and that space.
bool Field(std::string_view& text, std::string_view key, std::string_view& value) {
    std::string_view line;
    // The line is taken off `text` even when its key does not match, so a caller cannot try
    // another key on it. The size test comes before line[key.size()] to keep that index in range.
    if (!NextLine(text, line) || line.substr(0, key.size()) != key || line.size() <= key.size() ||
        line[key.size()] != ' ') {
        return false;
    }
    value = line.substr(key.size() + 1);
    return true;
}

// Decimal digits only, of at most 20 as the journal writes them, and no more than 2^64 - 1.
bool Number(std::string_view text, std::uint64_t& number) {
    if (text.empty() || text.size() > 20) {
        return false;
    }
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned overflow would wrap unseen. With
        // 1844674407370955161 read so far, a last digit 5 just fits, and a 6 is refused.
        if (number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return false;
        }
        number = number * 10 + digit;
    }
    return true;
}

// Takes no minus sign, since Number accepts digits only, and nothing above 2^63 - 1, which the
// signed type could not hold.
bool SignedNumber(std::string_view text, std::int64_t& number) {
    std::uint64_t value = 0;
    if (!Number(text, value) ||
        value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return false;
    }
    number = static_cast<std::int64_t>(value);
    return true;
}

bool EscapedField(std::string_view& text, std::string_view key, std::string& value) {
    std::string_view escaped;
    return Field(text, key, escaped) && Unescape(escaped, value);
}

bool NumberField(std::string_view& text, std::string_view key, std::uint64_t& number) {
    std::string_view digits;
    return Field(text, key, digits) && Number(digits, number);
}

// The text before the last line, where that line is the check sum of it.
bool SummedBody(std::string_view text, std::string_view& body) {
    // The last line has 21 bytes ("end ", 16 digits, '\n') and the body at least its own '\n',
    // hence 22. The search below starts at size - 2 to step over the final '\n' and find the one
    // before it.
    if (text.size() < 22 || text.back() != '\n') {
        return false;
    }
    const std::size_t lastLine = text.rfind('\n', text.size() - 2);
    if (lastLine == std::string_view::npos) {
        return false;
    }
    body = text.substr(0, lastLine + 1);
    char sum[32];
    std::snprintf(sum, sizeof sum, "end %016llx\n",
                  static_cast<unsigned long long>(CheckSum(body)));
    return text.substr(lastLine + 1) == sum;
}

// The lines from the folder to the process; the first version has no label, path within the
// volume or start time.
bool DecodeHeader(std::string_view& rest, bool firstVersion, TRunJournal& read) {
    std::string_view value;
    if (!EscapedField(rest, "folder", read.folderPath) ||
        !NumberField(rest, "device", read.device) || !NumberField(rest, "inode", read.inode) ||
        !EscapedField(rest, "volume", read.volume)) {
        return false;
    }
    if (!firstVersion && (!EscapedField(rest, "label", read.volumeLabel) ||
                          !EscapedField(rest, "within", read.withinVolume) ||
                          !Field(rest, "started", value) || !SignedNumber(value, read.started))) {
        return false;
    }
    if (!Field(rest, "process", value)) {
        return false;
    }
    // Two numbers share this line, as in "process 4120 88231": the id before the first blank, the
    // start after it.
    const std::size_t space = value.find(' ');
    return space != std::string_view::npos &&
           SignedNumber(value.substr(0, space), read.processId) &&
           Number(value.substr(space + 1), read.processStart);
}

// "free old new" or "held old new", neither name empty.
bool DecodeRename(std::string_view line, TJournalRename& rename) {
    if (line.size() < 5) {
        return false;
    }
    const std::string_view flag = line.substr(0, 5);
    // A blank within a name is written as %20, so the first one from position 5 on parts the
    // names: in "free a%20b c" it is at 10, giving "a b" and "c".
    const std::size_t gap = line.find(' ', 5);
    if ((flag != "free " && flag != "held ") || gap == std::string_view::npos ||
        !Unescape(line.substr(5, gap - 5), rename.oldName) ||
        !Unescape(line.substr(gap + 1), rename.newName) || rename.oldName.empty() ||
        rename.newName.empty()) {
        return false;
    }
    rename.newNameWasFree = flag == "free ";
    return true;
}

bool DecodeRenames(std::string_view& rest, std::vector<TJournalRename>& renames) {
    std::uint64_t count = 0;
    if (!NumberField(rest, "renames", count)) {
        return false;
    }
    std::string_view line;
    // The count comes from the text, so no memory is reserved by it; one that is too high fails at
    // the first line that is no rename.
    for (std::uint64_t i = 0; i < count; ++i) {
        TJournalRename rename;
        if (!NextLine(rest, line) || !DecodeRename(line, rename)) {
            return false;
        }
        renames.push_back(std::move(rename));
    }
    return true;
}

bool DecodeLeftOpen(std::string_view& rest, std::vector<std::string>& leftOpen) {
    std::uint64_t count = 0;
    if (!NumberField(rest, "open", count)) {
        return false;
    }
    std::string_view line;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name;
        if (!NextLine(rest, line) || !Unescape(line, name) || name.empty()) {
            return false;
        }
        leftOpen.push_back(std::move(name));
    }
    return true;
}

} // namespace

std::string EncodeJournal(const TRunJournal& journal) {
    std::string text(kFirstLine);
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
    // Each count stands before its list, so the decoder knows where the list ends without an end
    // mark, and a name left open may read like any other line of the journal.
    text += "\nrenames " + std::to_string(journal.renames.size()) + "\n";
    for (const TJournalRename& rename : journal.renames) {
        text += rename.newNameWasFree ? "free " : "held ";
        AppendEscaped(text, rename.oldName);
        text += ' ';
        AppendEscaped(text, rename.newName);
        text += '\n';
    }
    text += "open " + std::to_string(journal.leftOpen.size()) + "\n";
    for (const std::string& name : journal.leftOpen) {
        AppendEscaped(text, name);
        text += '\n';
    }
    char sum[32];
    // The sum covers everything up to and including the '\n' before "end", the same place where
    // SummedBody cuts the body.
    std::snprintf(sum, sizeof sum, "end %016llx\n",
                  static_cast<unsigned long long>(CheckSum(text)));
    return text + sum;
}

bool DecodeJournal(std::string_view text, TRunJournal& journal) {
    // The last line sums up everything before it.
    std::string_view rest;
    std::string_view line;
    // Fields are gathered here and moved to `journal` only at the end, so a refused text leaves
    // the caller's value as it was.
    TRunJournal read;
    if (!SummedBody(text, rest) || !NextLine(rest, line) ||
        (line != kFirstLine && line != kFirstVersionLine)) {
        return false;
    }
    const bool firstVersion = line == kFirstVersionLine;
    // A first version ends with its renames, so the open list is asked for only in the second.
    // Lines left over after that are refused even though the sum holds.
    if (!DecodeHeader(rest, firstVersion, read) || !DecodeRenames(rest, read.renames) ||
        (!firstVersion && !DecodeLeftOpen(rest, read.leftOpen)) || !rest.empty()) {
        return false;
    }
    journal = std::move(read);
    return true;
}
