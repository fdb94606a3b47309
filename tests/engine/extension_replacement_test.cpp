// The change-extension run on real folders.
#include "engine/extension_replacement.h"

#include "test_folder.h"

#include <gtest/gtest.h>

namespace {

// Replaces extensions on real files and compares the folder's listing, the processed count and, in
// the last test, the run's report with what is expected. The text goes in after the last dot of
// the bare name, which itself stays: archive.tar.gz with txt gives archive.tar.txt, and .txt gives
// report..txt. A space at the end of the text is dropped, one inside it is kept. A name without a
// dot, or a text with a slash, leaves the file as it was.
TEST(ReplaceExtensions, ResultingNames) {
    struct TRow {
        std::string bareName, text, newName;
    };
    const std::vector<TRow> rows = {
        {"report.doc", "txt", "report.txt"},
        {"archive.tar.gz", "txt", "archive.tar.txt"},
        {".profile", "txt", ".txt"},
        {"notes.", "txt", "notes.txt"},
        {"report.txt", "txt", "report.txt"},
        {"README", "txt", "README"},
        {"photo.JPG", "jpg", "photo.jpg"},
        {"report.doc", ".txt", "report..txt"},
        {"report.doc", "tar.gz", "report.tar.gz"},
        {"report.doc", "txt ", "report.txt"},
        {"report.doc", "my file", "report.my file"},
        {"отчёт.doc", "ТЕКСТ", "отчёт.ТЕКСТ"},
        // A typed text cannot move the file out of its folder.
        {"report.doc", "/../x", "report.doc"},
        {"report.doc", "d/x", "report.doc"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.bareName + " with '" + row.text + "'");
        TTestFolder folder;
        folder.Create({row.bareName});
        folder.CreateFolder("d");
        const std::int32_t totalBefore = ProcessedTotal;
        TRunReport report;
        ReplaceExtensions(folder.Select({row.bareName}), row.text, report);
        auto expected = ExpectedListing({row.bareName}, {{row.bareName, row.newName}});
        // ExpectedListing is given the files alone, so the subfolder's entry is added by hand;
        // without it no row would match.
        expected["d"] = "<folder>";
        EXPECT_EQ(folder.Listing(), expected);
        EXPECT_EQ(ProcessedTotal, totalBefore + 1);
    }
}

// Both files want a.bak. The first selected, a.txt, gets it; a.doc then finds the name taken and
// keeps its own, yet both are counted.
TEST(ReplaceExtensions, TwoFilesSharingABase) {
    TTestFolder folder;
    const std::vector<std::string> files = {"a.txt", "a.doc"};
    folder.Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    TRunReport report;
    ReplaceExtensions(folder.Select(files), "bak", report);
    EXPECT_EQ(folder.Listing(), ExpectedListing(files, {{"a.txt", "a.bak"}}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 2);
}

// Only the bare name is split: a dot in the folder's name plays no part.
TEST(ReplaceExtensions, NamesWithAndWithoutDotInADottedFolder) {
    TTestFolder parent;
    parent.CreateFolder("my.dir");
    TTestFolder folder(parent.PathOf("my.dir"));
    const std::vector<std::string> files = {"README", "x.doc", "Makefile", "y.tar.gz"};
    folder.Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    TRunReport report;
    ReplaceExtensions(folder.Select(files), "txt", report);
    EXPECT_EQ(folder.Listing(),
              ExpectedListing(files, {{"x.doc", "x.txt"}, {"y.tar.gz", "y.tar.txt"}}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 4);
    // Four visited are two renamed and two left alone; a file without a dot counts as visited but
    // is not a refusal.
    EXPECT_EQ(report.visited.load(), 4);
    EXPECT_EQ(report.renamed, 2) << "README and Makefile are left alone by the run's own rule";
    EXPECT_TRUE(report.refusals.empty());
}

} // namespace
