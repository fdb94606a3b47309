#include "random_case.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace {

constexpr int kLatinClasses = 23;

// Letters that fold alike, one class each, beside the plain Latin ones.
const std::vector<std::vector<std::string>> kOtherClasses = {
    {"s", "S", "\u017F"},           // s, S, long s
    {"k", "K", "\u212A"},           // k, K, Kelvin sign
    {"i", "I"},                     // the dotless and dotted i fold to themselves
    {"\u0130"},                     // İ
    {"\u0131"},                     // ı
    {"\u00DF", "\u1E9E"},           // ß, ẞ
    {"\u03C3", "\u03A3", "\u03C2"}, // σ, Σ, ς
    {"\u01C6", "\u01C5", "\u01C4"}, // ǆ, ǅ, Ǆ
    {"\u03BC", "\u039C", "\u00B5"}, // μ, Μ, micro sign
    {"\u03C9", "\u03A9", "\u2126"}, // ω, Ω, ohm sign
    {"\u0436", "\u0416"},           // ж
    {"\u0451", "\u0401"},           // ё
    {"\u044F", "\u042F"},           // я
    {"\u0444", "\u0424"},           // ф
    {"\u043E", "\u041E"},           // о
    {"\u0442", "\u0422"},           // т
    {"0"},
    {"1"},
    {"2"},
    {"7"},
    {"_"},
    {"-"},
    {" "},
};

// The generator spells a name from classes and may later spell it again with other letters
// of the same classes. The plain Latin letters come first, kLatinClasses of them.
const std::vector<std::vector<std::string>>& LetterClasses(bool caseInsensitive) {
    static const std::vector<std::vector<std::string>> common = [] {
        std::vector<std::vector<std::string>> classes;
        for (char c = 'a'; c <= 'z'; ++c) {
            if (c != 's' && c != 'k' && c != 'i') {
                classes.push_back({std::string(1, c), std::string(1, static_cast<char>(c - 32))});
            }
        }
        classes.insert(classes.end(), kOtherClasses.begin(), kOtherClasses.end());
        return classes;
    }();
    static const std::vector<std::vector<std::string>> caseSensitiveOnly = [] {
        auto classes = common;
        classes.push_back({"\xFF"}); // no UTF-8: the engine keeps such bytes as they are
        classes.push_back({"\xC3"});
        return classes;
    }();
    return caseInsensitive ? common : caseSensitiveOnly;
}

class TGenerator {
public:
    TGenerator(std::uint64_t seed, bool caseInsensitive)
        : random_(seed), classes_(LetterClasses(caseInsensitive)) {}

    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    template <typename T> const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
    }

    std::string Letter() {
        // Plain Latin letters most of the time, so that names meet one another.
        const auto& letterClass =
            Chance(0.6) ? classes_[static_cast<std::size_t>(Between(0, kLatinClasses - 1))]
                        : Pick(classes_);
        return Pick(letterClass);
    }
    std::string Word(int shortest, int longest) {
        std::string word;
        for (int n = Between(shortest, longest); n > 0; --n) {
            word += Letter();
        }
        return word;
    }
    std::string Extension() {
        static const std::vector<std::string> usual = {"txt",
                                                       "TXT",
                                                       "Txt",
                                                       "jpg",
                                                       "JPG",
                                                       "doc",
                                                       "gz",
                                                       "tar.gz",
                                                       "mp3",
                                                       "Mp3",
                                                       "\u0414\u041E\u041A",
                                                       "\u017F",
                                                       "\u01C5",
                                                       "\u212A",
                                                       "7z",
                                                       ""};
        return Chance(0.6) ? Pick(usual) : Word(1, 4);
    }
    std::string Name() {
        const int shape = Between(0, 99);
        if (shape < 60) {
            return Word(1, 6) + "." + Extension();
        }
        if (shape < 70) {
            return "." + Word(1, 6);
        }
        if (shape < 82) {
            return Word(1, 6);
        }
        if (shape < 92) {
            return Word(1, 6) + ".";
        }
        if (shape < 96) {
            return Word(1, 4) + Pick(std::vector<std::string>{"..", ". ", " ", "  "});
        }
        return Word(1, 3) + "." + Word(1, 3) + "." + Extension();
    }
    // The same name spelled with other letters of the same classes here and there.
    std::string Respell(const std::string& name) {
        std::string respelt;
        std::size_t at = 0;
        while (at < name.size()) {
            const std::vector<std::string>* found = nullptr;
            std::size_t length = 1;
            for (const auto& letterClass : classes_) {
                for (const auto& letter : letterClass) {
                    // The longest letter that matches: a lone 0xC3 is also where ß begins.
                    if (letter.size() >= length && name.compare(at, letter.size(), letter) == 0) {
                        found = &letterClass;
                        length = letter.size();
                    }
                }
            }
            respelt += found != nullptr && Chance(0.5) ? Pick(*found) : name.substr(at, length);
            at += length;
        }
        return respelt;
    }

    TModelRun Run() {
        TModelRun run;
        const int kind = Between(0, 99);
        if (kind < 40) {
            run.kind = TModelRun::rkNumbered;
            static const std::vector<std::string> bases = {
                "X",      "x",      "\u0424\u043E\u0442\u043E",
                "a.b",    "\u01C5", "\u017F",
                "\u212A", "\u03A3", "X ",
                "X.",     "IMG_"};
            const int base = Between(0, 99);
            run.text = base < 70   ? Pick(bases)
                       : base < 94 ? Word(1, 4)
                       : base < 97 ? std::string(250, 'L') // the longer numbers no longer fit
                       : base < 99 ? "a/b"
                                   : "";
            run.fromZero = Chance(0.4);
            run.twoDigit = Chance(0.4);
            run.useStartNumber = Chance(0.5);
            if (run.useStartNumber) {
                StartNumber(run);
            }
        } else if (kind < 65) {
            run.kind = TModelRun::rkReplaceExtensions;
            static const std::vector<std::string> extensions = {"txt",
                                                                "TXT",
                                                                "doc",
                                                                "",
                                                                ".txt",
                                                                "tar.gz",
                                                                "txt ",
                                                                "txt.",
                                                                "\u017F",
                                                                "\u01C4",
                                                                "\u0414\u041E\u041A",
                                                                "a/b",
                                                                "jpg",
                                                                "JPG"};
            run.text = Chance(0.8) ? Pick(extensions) : Word(1, 3);
        } else {
            run.kind = kind < 82 ? TModelRun::rkUpperExtensions : TModelRun::rkLowerExtensions;
        }
        return run;
    }

    // A start number and a text that says it in one of the accepted forms, or a text that
    // does not convert at all.
    void StartNumber(TModelRun& run) {
        if (Chance(0.1)) {
            static const std::vector<std::string> broken = {
                "",           " ",           "7 ",           "7a",         "-",    "+",
                "2147483648", "-2147483649", "\t7",          "+$1F",       "0x",   "$",
                "- 7",        "1e3",         "100000000000", "$100000000", "0x-1", "x 1"};
            run.startNumberText = Pick(broken);
            return;
        }
        static const std::vector<std::int32_t> values = {
            0, 1, 5, 9, 10, -1, -2, -3, 99, 2147483647, 2147483640, -2147483647 - 1, -2147483640};
        const std::int32_t value = Chance(0.5) ? Pick(values) : Between(-25, 25);
        run.startNumber = value;
        std::string text(static_cast<std::size_t>(Chance(0.3) ? Between(1, 3) : 0), ' ');
        const std::string zeros(static_cast<std::size_t>(Chance(0.2) ? Between(1, 3) : 0), '0');
        if (Chance(0.7)) {
            const std::int64_t magnitude = value < 0 ? -std::int64_t{value} : value;
            text += value < 0 ? "-" : Chance(0.2) ? "+" : "";
            run.startNumberText = text + zeros + std::to_string(magnitude);
            return;
        }
        // Hexadecimal is the 32-bit pattern, so a negative number has one too.
        std::ostringstream hex;
        hex << std::hex << (Chance(0.5) ? std::uppercase : std::nouppercase)
            << static_cast<std::uint32_t>(value);
        text += Pick(std::vector<std::string>{"$", "x", "X", "0x", "0X"});
        run.startNumberText = text + zeros + hex.str();
    }

private:
    std::mt19937_64 random_;
    const std::vector<std::vector<std::string>>& classes_;
};

// A name a file can have: the new names of a run may be too long or hold a slash.
bool Creatable(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 200 &&
           name.find('/') == std::string::npos;
}

} // namespace

TRandomCase MakeRandomCase(std::uint64_t seed, bool caseInsensitive, int largeSelection) {
    TGenerator generator(seed, caseInsensitive);
    TRandomCase result;
    result.run = generator.Run();
    const int selected = largeSelection > 0
                             ? largeSelection + generator.Between(0, largeSelection / 10)
                             : generator.Between(1, generator.Chance(0.8) ? 20 : 45);
    std::vector<std::string>& selection = result.selection;
    for (int i = 0; i < selected; ++i) {
        selection.push_back(generator.Name());
    }
    // The new name of the selected file at `j`, where a file can have it.
    const auto targetOf = [&](int j) {
        const std::string& name = selection[static_cast<std::size_t>(j)];
        const std::string target = ComposedName(result.run, j, name).value_or(name);
        return Creatable(target) ? target : name;
    };
    // Chains and cycles: a selected file holds the name that another one is to get, and
    // case-only renames: a file whose new name is its own in other letters.
    for (int n = generator.Between(0, selected / 2); n > 0 && selected > 1; --n) {
        const int i = generator.Between(0, selected - 1);
        const int j = generator.Between(0, selected - 1);
        const int how = generator.Between(0, 2);
        if (how == 0 && i != j) {
            selection[static_cast<std::size_t>(i)] = generator.Respell(targetOf(j));
        } else if (how == 1 && i != j) {
            selection[static_cast<std::size_t>(i)] = targetOf(j);
            selection[static_cast<std::size_t>(j)] = targetOf(i);
        } else {
            selection[static_cast<std::size_t>(i)] = generator.Respell(targetOf(i));
        }
    }
    std::vector<std::string> outside;
    // Blockers: the new name of a selected file, in its own or other letters, not selected.
    for (int n = generator.Between(0, selected / 3 + 1); n > 0; --n) {
        const std::string target = targetOf(generator.Between(0, selected - 1));
        outside.push_back(generator.Chance(0.5) ? target : generator.Respell(target));
    }
    const int others =
        largeSelection > 0
            ? generator.Between(0, selected / 4)
            : generator.Between(0, 60 - static_cast<int>(selection.size() + outside.size()));
    for (int n = others; n > 0; --n) {
        outside.push_back(generator.Chance(0.3) ? generator.Respell(generator.Pick(selection))
                                                : generator.Name());
    }
    // A folder at a new name, never at a selected one: the dialog selects files only.
    if (generator.Chance(0.15)) {
        const std::string folder = targetOf(generator.Between(0, selected - 1));
        const bool selectedToo =
            std::any_of(selection.begin(), selection.end(), [&](const std::string& name) {
                return ModelFold(name) == ModelFold(folder);
            });
        if (!selectedToo) {
            result.folders.push_back(folder);
        }
    }
    // Duplicates in the selection, and now and then a name that is not there at all.
    for (int n = generator.Chance(0.3) ? generator.Between(1, 3) : 0; n > 0; --n) {
        const auto at =
            selection.begin() + generator.Between(0, static_cast<int>(selection.size()));
        selection.insert(at, generator.Pick(selection));
    }
    result.files = selection;
    if (generator.Chance(0.1)) {
        selection.insert(selection.begin() +
                             generator.Between(0, static_cast<int>(selection.size())),
                         "gone-" + generator.Name());
    }
    result.files.insert(result.files.end(), outside.begin(), outside.end());
    std::shuffle(result.files.begin(), result.files.end(),
                 std::mt19937_64(seed ^ 0x9E3779B97F4A7C15u));
    return result;
}

std::string Describe(const TRandomCase& randomCase) {
    std::ostringstream text;
    const auto quoted = [&](const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            text << " '" << name << "'";
        }
        text << "\n";
    };
    static const char* const kinds[] = {"RenameNumbered", "ReplaceExtensions",
                                        "ChangeExtensionCase(cdUpper)",
                                        "ChangeExtensionCase(cdLower)"};
    const TModelRun& run = randomCase.run;
    text << kinds[run.kind] << " text '" << run.text << "'";
    if (run.kind == TModelRun::rkNumbered) {
        text << (run.fromZero ? " FromZero" : "") << (run.twoDigit ? " TwoDigit" : "");
        if (run.useStartNumber) {
            text << " start '" << run.startNumberText << "'";
        }
    }
    text << "\nfiles:";
    quoted(randomCase.files);
    text << "folders:";
    quoted(randomCase.folders);
    text << "selection:";
    quoted(randomCase.selection);
    return text.str();
}
