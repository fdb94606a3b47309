// The case folding that decides which names collide, pinned letter by letter, so that a change
// in ICU's tables shows up here and not as a file renamed where it should not be.
#include "engine/case_folding.h"

#include <gtest/gtest.h>

namespace {

TEST(FoldName, SimpleFoldingOfTrickyLetters) {
    struct TRow {
        std::string what, name, folded;
    };
    const std::vector<TRow> rows = {
        {"ASCII", "Report.TXT", "report.txt"},
        {"umlauts", "ÄÖÜ", "äöü"},
        {"Cyrillic", "ОТЧЁТ", "отчёт"},
        {"final sigma", "ΟΔΟΣ ς", "οδοσ σ"},
        {"Kelvin sign", "\u212A", "k"},
        {"sharp s stays one letter", "Straße", "straße"},
        {"capital sharp s", "\u1E9E", "ß"},
        {"dotted capital I has no simple folding", "İ", "İ"},
        {"dotless i", "ı", "ı"},
        {"title-case dz", "ǅ", "ǆ"},
        {"long s", "ſ", "s"},
        {"invalid byte kept, escaped",
         "a\x80"
         "b",
         "a\xFF\x80"
         "b"},
        {"truncated sequence kept, escaped", "x\xD0", "x\xFF\xD0"},
        {"empty", "", ""},
    };
    std::string folded;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        FoldName(row.name, folded);
        EXPECT_EQ(folded, row.folded);
    }
}

} // namespace
