// The holder of a taken name, named in the refusal as spelt on disk: another letter case of
// the wanted name, in any script, held by a file outside the selection, by a later selected
// file, or by a file the run itself has just renamed; every refusal of a long run its own.
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_in_place.h"
#include "engine/run_report.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct THolderCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> selected;
    std::function<void(const TSelection&, TRunReport&)> run;
    std::map<std::string, std::string> renames;
    // Each refused file, in selection order, with the name it wanted and the holder's.
    std::vector<std::vector<std::string>> refusals;
};

void PrintTo(const THolderCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

std::function<void(const TSelection&, TRunReport&)> Numbered(const std::string& base) {
    return [base](const TSelection& selection, TRunReport& report) {
        TNumberingOptions options;
        RenameNumbered(selection, base, options, report);
    };
}

void Lower(const TSelection& selection, TRunReport& report) {
    ChangeExtensionCase(selection, cdLower, report);
}

void ToTxt(const TSelection& selection, TRunReport& report) {
    ReplaceExtensions(selection, "txt", report);
}

const THolderCase kCases[] = {
    {"outside_the_selection",
     {"a.txt", "X1.TXT"},
     {"a.txt"},
     Numbered("x"),
     {},
     {{"a.txt", "x1.txt", "X1.TXT"}}},
    {"later_selected_file",
     {"a.txt", "x1.TXT"},
     {"a.txt", "x1.TXT"},
     Numbered("X"),
     {{"x1.TXT", "X2.TXT"}},
     {{"a.txt", "X1.txt", "x1.TXT"}}},
    {"cyrillic",
     {"a.jpg", "ФОТО1.JPG", "b.jpg"},
     {"a.jpg", "b.jpg"},
     Numbered("фото"),
     {{"b.jpg", "фото2.jpg"}},
     {{"a.jpg", "фото1.jpg", "ФОТО1.JPG"}}},
    {"capital_sharp_s",
     {"a.txt", "\u1E9E1.TXT"},
     {"a.txt"},
     Numbered("\u00DF"),
     {},
     {{"a.txt", "\u00DF1.txt", "\u1E9E1.TXT"}}},
    {"final_sigma",
     {"a.txt", "\u03A31.txt"},
     {"a.txt"},
     Numbered("\u03C2"),
     {},
     {{"a.txt", "\u03C21.txt", "\u03A31.txt"}}},
    {"small_sigma_for_final",
     {"a.txt", "\u03C21.txt"},
     {"a.txt"},
     Numbered("\u03C3"),
     {},
     {{"a.txt", "\u03C31.txt", "\u03C21.txt"}}},
    // A case-only rename: the holder is the other entry, never the file itself, and the very
    // spelling wanted where it is there.
    {"case_only_other_entry",
     {"e.DOC", "E.doc"},
     {"e.DOC"},
     Lower,
     {},
     {{"e.DOC", "e.doc", "E.doc"}}},
    {"case_only_exact_spelling",
     {"e.DOC", "E.doc", "e.doc"},
     {"e.DOC"},
     Lower,
     {},
     {{"e.DOC", "e.doc", "e.doc"}}},
    // After a first refusal has read the holders, b.doc becomes b.txt: B.pdf then meets it.
    {"renamed_by_the_run_itself",
     {"a.doc", "A.TXT", "b.doc", "B.pdf"},
     {"a.doc", "b.doc", "B.pdf"},
     ToTxt,
     {{"b.doc", "b.txt"}},
     {{"a.doc", "a.txt", "A.TXT"}, {"B.pdf", "B.txt", "b.txt"}}},
};

class RefusalHolder : public testing::TestWithParam<THolderCase> {};

std::vector<std::vector<std::string>> Holders(const TRunReport& report) {
    std::vector<std::vector<std::string>> seen;
    for (const TRefusal& refusal : report.refusals) {
        EXPECT_EQ(refusal.reason, rfNameTaken) << refusal.bareName;
        seen.push_back({refusal.bareName, refusal.newName, refusal.holderName});
    }
    return seen;
}

TEST_P(RefusalHolder, NamedAsSpeltOnDisk) {
    const THolderCase& row = GetParam();
    TTestFolder folder;
    folder.Create(row.files);
    TRunReport report;
    row.run(folder.Select(row.selected), report);
    EXPECT_EQ(folder.Listing(), ExpectedListing(row.files, row.renames));
    EXPECT_EQ(Holders(report), row.refusals);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalHolder, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `refused` files, each wanting a name that an unselected file holds in capitals, among as
// many files again whose renames succeed between the refusals; in a folder that large, the
// holders read at the first refusal must follow the run's renames.
void EveryRefusalWithItsHolder(int refused) {
    TTestFolder folder;
    std::vector<std::string> files;
    std::vector<std::string> selected;
    for (int i = 0; i < refused; ++i) {
        files.push_back("p" + std::to_string(i) + ".doc");
        files.push_back("P" + std::to_string(i) + ".TXT");
        files.push_back("q" + std::to_string(i) + ".doc");
        selected.push_back("p" + std::to_string(i) + ".doc");
        selected.push_back("q" + std::to_string(i) + ".doc");
    }
    // The last file wants a name the run itself gave the first q.
    files.push_back("Q0.pdf");
    selected.push_back("Q0.pdf");
    folder.Create(files);
    TRunReport report;
    ToTxt(folder.Select(selected), report);
    ASSERT_EQ(report.refusals.size(), static_cast<std::size_t>(refused) + 1);
    EXPECT_EQ(report.renamed, refused);
    for (int i = 0; i < refused; ++i) {
        const TRefusal& refusal = report.refusals[static_cast<std::size_t>(i)];
        ASSERT_EQ(refusal.bareName, "p" + std::to_string(i) + ".doc");
        ASSERT_EQ(refusal.holderName, "P" + std::to_string(i) + ".TXT");
    }
    EXPECT_EQ(report.refusals.back().holderName, "q0.txt");
}

// A name that another program takes after the holders were read, unknown to the folder's index
// too: the system refuses it, and the holders are read again to name it.
TEST(RefusalHolder, HolderPutThereAfterTheFirstRefusal) {
    TTestFolder folder;
    folder.Create({"a.doc", "A.TXT", "c.doc"});
    TRenameFolder renameFolder(folder.Path());
    TRefusal refusal;
    EXPECT_FALSE(RenameInPlace(renameFolder, "a.doc", "a.txt", &refusal));
    EXPECT_EQ(refusal.holderName, "A.TXT");
    std::ofstream(folder.PathOf("c.txt")) << "other program";
    EXPECT_FALSE(RenameInPlace(renameFolder, "c.doc", "c.txt", &refusal));
    EXPECT_EQ(refusal.reason, rfNameTaken);
    EXPECT_EQ(refusal.holderName, "c.txt");
}

TEST(RefusalHolder, ThirtyRefusalsEachWithItsHolder) {
    EveryRefusalWithItsHolder(30);
}

TEST(RefusalHolder, TenThousandRefusalsEachWithItsHolder) {
    EveryRefusalWithItsHolder(10000);
}

TEST(RefusalHolder, HundredThousandRefusalsEachWithItsHolder) {
    EveryRefusalWithItsHolder(100000);
}

} // namespace
