// The shared walk, the name functions and the rename primitive, on real folders.
#include "engine/rename_batch.h"
#include "engine/rename_in_place.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

using TListing = std::map<std::string, std::string>;

// Walks `selection`, giving file i the name newNames[i]; no name leaves the file alone.
void RenameEach(const TSelection& selection,
                const std::vector<std::optional<std::string>>& newNames) {
    // The report is dropped here, so tests that use this helper judge a run by the folder's
    // listing and by ProcessedTotal.
    TRunReport report;
    WalkSelection(selection, report,
                  [&](std::int32_t index, std::string_view, std::string& newName) {
                      // at() throws when the selection has more files than `newNames`, so a test
                      // with too short a list fails instead of reading past its end.
                      const auto& wanted = newNames.at(static_cast<std::size_t>(index));
                      if (wanted) {
                          newName = *wanted;
                      }
                      return wanted.has_value();
                  });
}

// dotPosition counts bytes from 1, and 0 means no dot. The six Cyrillic letters of отпуск take two
// bytes each, so its dot is byte 13. A dot in a folder's name does not count, and a leading dot
// leaves an empty base.
TEST(NameFunctions, SplitBareNamesOfLinuxPaths) {
    struct TRow {
        std::string path, bareName;
        std::int32_t dotPosition;
        std::string base, extension;
    };
    const std::vector<TRow> rows = {
        {"/home/anna/Фото/отпуск.jpg", "отпуск.jpg", 13, "отпуск", "jpg"},
        {"/srv/docs/archive.tar.gz", "archive.tar.gz", 12, "archive.tar", "gz"},
        {"/home/anna/.profile", ".profile", 1, "", "profile"},
        {"/misc/notes.", "notes.", 6, "notes", ""},
        {"/home/my.dir/README", "README", 0, "README", ""},
        // Backslash and colon are ordinary characters of a Linux name.
        {"/data/D:\\docs\\file.txt", "D:\\docs\\file.txt", 13, "D:\\docs\\file", "txt"},
        {"/data/folder/", "", 0, "", ""},
        {"plain.name.txt", "plain.name.txt", 11, "plain.name", "txt"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string_view bareName = BareName(row.path);
        EXPECT_EQ(bareName, row.bareName);
        const TNameSplit split = SplitAtLastDot(bareName);
        EXPECT_EQ(split.dotPosition, row.dotPosition);
        EXPECT_EQ(split.base, row.base);
        EXPECT_EQ(split.extension, row.extension);
    }
}

// Each row runs on every way in a folder of its own. A refused rename must leave the file under
// its old name, and renaming a file to the name it already has counts as success.
TEST(RenameInPlace, ResultsOfOneRename) {
    struct TRow {
        std::string what;
        std::vector<std::string> files;
        std::string oldName, newName;
        bool renamed;
        std::string finalName; // where the old file ends up
    };
    // 300 bytes is more than the 255 that Linux file systems commonly allow for a name.
    const std::string tooLong(300, 'n');
    // Dots and spaces at the end of a new name are dropped, so "X1. . " gives X1 and ". ." leaves
    // nothing to use. The name "notes." keeps its dot because it is the old name unchanged. A name
    // counts as taken when another entry differs from it only in letter case, Cyrillic included.
    const std::vector<TRow> rows = {
        {"free name", {"a.txt"}, "a.txt", "b.txt", true, "b.txt"},
        {"taken name", {"a.txt", "b.txt"}, "a.txt", "b.txt", false, "a.txt"},
        {"taken in other case", {"a.txt", "REPORT.TXT"}, "a.txt", "report.txt", false, "a.txt"},
        {"taken in other Cyrillic case",
         {"a.txt", "ОТЧЁТ.txt"},
         "a.txt",
         "отчёт.TXT",
         false,
         "a.txt"},
        {"case only", {"photo.JPG"}, "photo.JPG", "photo.jpg", true, "photo.jpg"},
        {"case only, another entry folds alike",
         {"photo.JPG", "PHOTO.jpg"},
         "photo.JPG",
         "photo.jpg",
         false,
         "photo.JPG"},
        {"same name", {"a.txt"}, "a.txt", "a.txt", true, "a.txt"},
        {"dots and spaces at the end", {"a.txt"}, "a.txt", "X1. . ", true, "X1"},
        {"unchanged name ending in a dot", {"notes."}, "notes.", "notes.", true, "notes."},
        {"dotted name onto itself", {"X1"}, "X1", "X1.", true, "X1"},
        {"only dots and spaces", {"a.txt"}, "a.txt", ". .", false, "a.txt"},
        {"dot dot", {"a.txt"}, "a.txt", "..", false, "a.txt"},
        {"slash", {"a.txt"}, "a.txt", "../escaped.txt", false, "a.txt"},
        {"into a subfolder", {"a.txt"}, "a.txt", "sub/a.txt", false, "a.txt"},
        {"NUL byte", {"a.txt"}, "a.txt", std::string("b\0.txt", 6), false, "a.txt"},
        {"too long", {"a.txt"}, "a.txt", tooLong, false, "a.txt"},
        {"old name gone", {"a.txt"}, "gone.txt", "b.txt", false, "a.txt"},
        {"backslash and colon", {"a.txt"}, "a.txt", "b\\c:d.txt", true, "b\\c:d.txt"},
        // A byte that is not UTF-8 is a character of its own, not the letter ÿ.
        {"stray byte beside a letter",
         {"a.txt", "\xFF.txt"},
         "a.txt",
         "\xC3\xBF.txt",
         true,
         "\xC3\xBF.txt"},
        {"stray byte in other case", {"a.txt", "\xFF.txt"}, "a.txt", "\xFF.TXT", false, "a.txt"},
    };
    // The fallbacks for file systems without the no-replace flag must give the same results.
    for (const auto way : {TRenameFolder::nwRenameFlag, TRenameFolder::nwLinkThenUnlink,
                           TRenameFolder::nwCheckThenRename}) {
        for (const TRow& row : rows) {
            SCOPED_TRACE(row.what + ", way " + std::to_string(way));
            TTestFolder folder;
            folder.Create(row.files);
            // With this folder present, "sub/a.txt" is a place the file could really move to, so
            // the row shows that the slash itself is refused.
            folder.CreateFolder("sub");
            // Each file's content is tied to the name it was created under, so the comparison also
            // tells a moved file from one that was overwritten.
            TListing expected = ExpectedListing(row.files, {{row.oldName, row.finalName}});
            expected["sub"] = "<folder>";

            TRenameFolder renameFolder(folder.Path(), way);
            EXPECT_EQ(RenameInPlace(renameFolder, row.oldName, row.newName), row.renamed);
            EXPECT_EQ(folder.Listing(), expected);
        }
    }
}

TEST(BatchWalk, EmptySelectionDoesNothing) {
    // ProcessedTotal is global and keeps growing over the tests of one process, so only its
    // difference can be checked.
    const std::int32_t totalBefore = ProcessedTotal;
    bool composed = false;
    TRunReport report;
    WalkSelection(TSelection{}, report, [&](std::int32_t, std::string_view, std::string&) {
        // Set only if the walk asks for a name, which an empty selection must not lead to.
        composed = true;
        return true;
    });
    EXPECT_FALSE(composed);
    EXPECT_EQ(ProcessedTotal, totalBefore);
    EXPECT_EQ(report.visited.load(), 0);
    EXPECT_EQ(report.renamed, 0);
}

// The files are listed out of alphabetical order, so a walk that sorted them or followed the
// folder's own order would fail.
TEST(BatchWalk, VisitsInSelectionOrderAndCountsEveryFile) {
    TTestFolder folder;
    const std::vector<std::string> files = {"c.txt", "a.txt", "b.txt"};
    folder.Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    std::vector<std::pair<std::int32_t, std::string>> visits;
    TRunReport report;
    WalkSelection(folder.Select(files), report,
                  [&](std::int32_t index, std::string_view bareName, std::string& newName) {
                      visits.emplace_back(index, bareName);
                      // Both counters already include the current file when its name is asked for:
                      // at index 0 the total is one higher than before the walk.
                      EXPECT_EQ(ProcessedTotal, totalBefore + index + 1)
                          << "raised before the file's own step";
                      EXPECT_EQ(report.visited.load(), index + 1);
                      newName = "new-" + std::string(bareName);
                      // A false result overrides the name just composed: a.txt stays, although
                      // newName already holds "new-a.txt".
                      return index != 1; // the second is left alone
                  });
    const std::vector<std::pair<std::int32_t, std::string>> expectedVisits = {
        {0, "c.txt"}, {1, "a.txt"}, {2, "b.txt"}};
    EXPECT_EQ(visits, expectedVisits);
    EXPECT_EQ(ProcessedTotal, totalBefore + 3);
    // All three files count as visited, but only two as renamed, and the file left alone is not a
    // refusal.
    EXPECT_EQ(report.renamed, 2);
    EXPECT_TRUE(report.refusals.empty());
    EXPECT_EQ(folder.Listing(),
              ExpectedListing(files, {{"c.txt", "new-c.txt"}, {"b.txt", "new-b.txt"}}));
}

// Each rename meets the folder as the earlier renames of the same run left it.
TEST(BatchWalk, LaterFilesSeeEarlierRenames) {
    TTestFolder folder;
    const std::vector<std::string> files = {"a", "b", "c", "d"};
    folder.Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    // a frees its name for b; c takes X, so d cannot take x.
    RenameEach(folder.Select(files), {"e", "a", "X", "x"});
    // d is absent from the map because it keeps its name: x differs only in case from the X that c
    // has just taken.
    EXPECT_EQ(folder.Listing(), ExpectedListing(files, {{"a", "e"}, {"b", "a"}, {"c", "X"}}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 4);
}

TEST(BatchWalk, SameFileSelectedTwice) {
    TTestFolder folder;
    folder.Create({"a.txt"});
    const std::int32_t totalBefore = ProcessedTotal;
    // The first visit moves a.txt to X1.txt, so the second finds no a.txt and makes no X2.txt, yet
    // it still counts as processed.
    RenameEach(folder.Select({"a.txt", "a.txt"}), {"X1.txt", "X2.txt"});
    EXPECT_EQ(folder.Listing(), ExpectedListing({"a.txt"}, {{"a.txt", "X1.txt"}}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 2);
}

TEST(BatchWalk, EachFileIsRenamedInItsOwnFolder) {
    TTestFolder first, second;
    first.Create({"x.txt", "y.txt"});
    second.Create({"x.txt", "taken.txt"});
    TSelection selection;
    // The order first, second, first makes the walk leave a folder and come back to it.
    selection.paths = {first.PathOf("x.txt"), second.PathOf("x.txt"), first.PathOf("y.txt")};
    // The count is a field of its own, so a selection built by hand must set it to the number of
    // paths.
    selection.count = 3;
    RenameEach(selection, {"taken.txt", "TAKEN.TXT", "Taken.Txt"});
    // The name taken in the second folder is free in the first; back in the first folder the
    // walk still knows the name that its first rename took there.
    EXPECT_EQ(first.Listing(), ExpectedListing({"x.txt", "y.txt"}, {{"x.txt", "taken.txt"}}));
    // TAKEN.TXT is refused here because taken.txt was in this folder from the start.
    EXPECT_EQ(second.Listing(), ExpectedListing({"x.txt", "taken.txt"}, {}));
}

TEST(BatchWalk, PathsWithoutAFullFolderAreLeftAlone) {
    TTestFolder folder;
    folder.Create({"a.txt"});
    // Even with the current directory at the folder, a bare or relative path is not renamed.
    const std::string previous = std::filesystem::current_path();
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    const std::int32_t totalBefore = ProcessedTotal;
    TSelection selection;
    // From this directory both paths lead to the existing a.txt, so an unchanged listing means
    // that they were turned down, not that the file was not found.
    selection.paths = {"a.txt", "./a.txt"};
    selection.count = 2;
    RenameEach(selection, {"b.txt", "c.txt"});
    // The current directory belongs to the whole process, so it is put back before the checks and
    // before later tests run.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(folder.Listing(), ExpectedListing({"a.txt"}, {}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 2);
}

TEST(BatchWalk, MissingFolderRefusesAndCounts) {
    TTestFolder folder;
    const std::int32_t totalBefore = ProcessedTotal;
    TSelection selection;
    selection.paths = {folder.PathOf("gone/a.txt")};
    selection.count = 1;
    RenameEach(selection, {"b.txt"});
    // An empty listing also shows that the walk did not create the missing folder.
    EXPECT_TRUE(folder.Listing().empty());
    // A file whose folder cannot be opened still counts as processed.
    EXPECT_EQ(ProcessedTotal, totalBefore + 1);
}

} // namespace
