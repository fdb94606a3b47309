#include "model_folder.h"

#include <array>
#include <utility>

namespace {

// CaseFolding.txt, status C and S, for every non-ASCII letter the generator writes, and
// whether exFAT's upcase table (as mkfs.exfat writes it) takes the two for one letter as well.
// A letter missing here folds to itself, which is right for ß, İ, ı, σ, ǆ, ж and the other
// lower-case letters the generator uses.
struct TFolding {
    std::string_view letter;
    std::string_view folded;
    bool exfatToo;
};
constexpr std::array<TFolding, 17> kFoldings = {{
    {"\u1E9E", "\u00DF", false}, // ẞ to ß (S: not to "ss")
    {"\u03A3", "\u03C3", true},  // Σ
    {"\u03C2", "\u03C3", true},  // ς
    {"\u212A", "k", false},      // Kelvin sign
    {"\u017F", "s", false},      // long s
    {"\u01C4", "\u01C6", true},  // Ǆ
    {"\u01C5", "\u01C6", false}, // ǅ
    {"\u00B5", "\u03BC", false}, // micro sign
    {"\u039C", "\u03BC", true},  // Μ
    {"\u2126", "\u03C9", false}, // ohm sign
    {"\u03A9", "\u03C9", true},  // Ω
    {"\u0416", "\u0436", true},  // Ж
    {"\u0401", "\u0451", true},  // Ё
    {"\u042F", "\u044F", true},  // Я
    {"\u0424", "\u0444", true},  // Ф
    {"\u041E", "\u043E", true},  // О
    {"\u0422", "\u0442", true},  // Т
}};

std::string Fold(std::string_view name, bool exfatOnly) {
    std::string folded;
    std::size_t at = 0;
    while (at < name.size()) {
        bool matched = false;
        for (const TFolding& folding : kFoldings) {
            if ((folding.exfatToo || !exfatOnly) &&
                name.substr(at, folding.letter.size()) == folding.letter) {
                folded += folding.folded;
                at += folding.letter.size();
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        const char c = name[at++];
        folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

// The start number as the engine must settle it, or 0 when it is off.
std::int32_t StartNumber(const TModelRun& run) {
    return run.useStartNumber && run.startNumber ? *run.startNumber : 0;
}

std::string DecimalText(std::int64_t number) {
    return std::to_string(number);
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace

std::string ModelFold(std::string_view name) {
    return Fold(name, false);
}

bool StartsFromZero(const TModelRun& run) {
    return run.fromZero || StartNumber(run) > 0;
}

std::optional<std::string> ComposedName(const TModelRun& run, std::int32_t index,
                                        std::string_view bareName) {
    const std::size_t dot = bareName.rfind('.');
    if (run.kind == TModelRun::rkNumbered) {
        // 32-bit two's complement, written out: the sum modulo 2^32, moved into the signed range.
        std::int64_t number =
            std::int64_t{StartNumber(run)} + index + (StartsFromZero(run) ? 0 : 1);
        number = ((number % 4294967296LL) + 4294967296LL) % 4294967296LL;
        if (number > 2147483647LL) {
            number -= 4294967296LL;
        }
        std::string name = run.text;
        if (run.twoDigit && number <= 9) {
            name += '0';
        }
        name += DecimalText(number);
        name += '.';
        if (dot != std::string_view::npos) {
            name += bareName.substr(dot + 1);
        }
        return name;
    }
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    std::string name(bareName.substr(0, dot + 1));
    if (run.kind == TModelRun::rkReplaceExtensions) {
        return name + run.text;
    }
    for (char c : bareName.substr(dot + 1)) {
        if (run.kind == TModelRun::rkUpperExtensions && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (run.kind == TModelRun::rkLowerExtensions && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        name += c;
    }
    return name;
}

bool TModelFolder::TooLong(std::string_view name) const {
    if (!caseInsensitive_) {
        return name.size() > 255;
    }
    std::size_t units = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1; // a four-byte letter takes a surrogate pair
        }
    }
    return units > 255;
}

TModelFolder::TModelFolder(std::map<std::string, std::string> entries, bool caseInsensitive)
    : entries_(std::move(entries)), caseInsensitive_(caseInsensitive) {
    for (const auto& entry : entries_) {
        ++foldedCounts_[ModelFold(entry.first)];
    }
}

std::map<std::string, std::string>::iterator TModelFolder::Find(const std::string& name) {
    auto found = entries_.find(name);
    if (found != entries_.end() || !caseInsensitive_) {
        return found;
    }
    const std::string folded = Fold(name, true);
    for (found = entries_.begin(); found != entries_.end(); ++found) {
        if (Fold(found->first, true) == folded) {
            break;
        }
    }
    return found;
}

TModelOutcome TModelFolder::Rename(const std::string& oldName, std::string newName) {
    if (newName != oldName) {
        while (!newName.empty() && (newName.back() == '.' || newName.back() == ' ')) {
            newName.pop_back();
        }
    }
    if (!IsPlainName(newName)) {
        return moNotAllowed;
    }
    // On exFAT the old name finds its file in any letters the file system takes for its own.
    const auto old = Find(oldName);
    if (newName == oldName) {
        return old == entries_.end() ? moGone : moUnchanged;
    }
    // Taken: another entry than the file itself folds like the new name.
    const std::string folded = ModelFold(newName);
    const auto alike = foldedCounts_.find(folded);
    const std::string oldFolded = old == entries_.end() ? std::string() : ModelFold(old->first);
    const int itself = old != entries_.end() && oldFolded == folded ? 1 : 0;
    if (alike != foldedCounts_.end() && alike->second > itself) {
        return moTaken;
    }
    if (old == entries_.end()) {
        return moGone;
    }
    if (TooLong(newName)) {
        return moNotAllowed;
    }
    std::string content = std::move(old->second);
    entries_.erase(old);
    if (--foldedCounts_[oldFolded] == 0) {
        foldedCounts_.erase(oldFolded);
    }
    ++foldedCounts_[folded];
    entries_.emplace(std::move(newName), std::move(content));
    return moRenamed;
}
