/*
 * Builds the names of journal files and takes them apart again. The ending decides the kind; the
 * parser then cuts off prefix and ending and reads three numbers separated by dashes from what is
 * left.
 */
#include "engine/journal_file_name.h"

#include <charconv>

namespace {

constexpr std::string_view kPrefix = "run-";
// Indexed by TJournalFileKind, so the order must follow the enum. The empty one belongs to
// jfOther: it adds nothing and cuts nothing.
constexpr std::string_view kEndings[] = {".journal", ".tmp", ".unreadable", ""};

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Splits off a decimal number ended by `end`; false for anything else.
template <typename TNumber> bool NumberBefore(std::string_view& text, char end, TNumber& number) {
    const char* last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), last, number);
    // The end is tested before *stop is read. from_chars takes a minus for a signed type, hence
    // the look at the first character.
    if (error != std::errc() || stop == text.data() || stop == last || *stop != end ||
        text.front() == '-') {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(stop - text.data()) + 1);
    return true;
}

} // namespace

std::string JournalFileName(const TJournalFileName& name, TJournalFileKind kind) {
    return std::string(kPrefix) + std::to_string(name.process.id) + "-" +
           std::to_string(name.process.start) + "-" + std::to_string(name.serial) +
           std::string(kEndings[kind]);
}

TJournalFileKind KindOfJournalFile(std::string_view fileName) {
    // jfOther is left out, as its empty ending would match any name.
    for (const TJournalFileKind kind : {jfJournal, jfBeingWritten, jfUnreadable}) {
        if (EndsWith(fileName, kEndings[kind])) {
            return kind;
        }
    }
    return jfOther;
}

bool ParseJournalFileName(std::string_view fileName, TJournalFileName& parsed) {
    const TJournalFileKind kind = KindOfJournalFile(fileName);
    if (kind == jfOther || fileName.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    std::string_view rest = fileName.substr(kPrefix.size());
    // Cannot cut into the prefix: an ending accepted here begins with a dot, and the prefix holds
    // none.
    rest.remove_suffix(kEndings[kind].size());
    // For "12-345-6" this is "6", and `rest` must have shrunk to the same once two numbers are
    // split off. With a field too many, "12-345-6-7", `rest` is "6-7" against "7" and the name is
    // refused.
    std::string_view serial = rest.substr(rest.rfind('-') + 1);
    TJournalFileName read;
    if (!NumberBefore(rest, '-', read.process.id) || !NumberBefore(rest, '-', read.process.start) ||
        rest != serial) {
        return false;
    }
    const auto [stop, error] =
        std::from_chars(serial.data(), serial.data() + serial.size(), read.serial);
    if (error != std::errc() || serial.empty() || stop != serial.data() + serial.size()) {
        return false;
    }
    parsed = read;
    return true;
}

std::string WithJournalKind(std::string_view fileName, TJournalFileKind kind) {
    const TJournalFileKind now = KindOfJournalFile(fileName);
    fileName.remove_suffix(kEndings[now].size());
    return std::string(fileName) + std::string(kEndings[kind]);
}
