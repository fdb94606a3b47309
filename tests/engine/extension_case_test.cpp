// The extension case run on real folders, in both directions.
#include "engine/extension_case.h"

#include "test_folder.h"

#include <gtest/gtest.h>

namespace {

// Runs the extension case change on real files and compares the folder's listing with names worked
// out by hand. The table test takes one file per run, in both directions; the second takes three
// in one run, so that visited, renamed and refused files can be told apart. The expected names
// change only ASCII letters after the last dot. ProcessedTotal carries on from run to run, so both
// tests note it beforehand and check the difference.
TEST(ChangeExtensionCase, ResultingNames) {
    struct TRow {
        std::string bareName, upper, lower;
    };
    const std::string mixed63 = "aB1-cD2_eF3+gH4xYz" + std::string(45, 'q');
    // Ж takes two bytes in UTF-8, so 100 + 2 + 98 gives the 200 bytes asserted below. It must stay
    // as it is while the letters on both sides of it change.
    const std::string mixed200 = std::string(100, 'k') + "Ж" + std::string(98, 'K');
    const std::vector<TRow> rows = {
        {"photo.jpg", "photo.JPG", "photo.jpg"},
        {"Photo.JpG", "Photo.JPG", "Photo.jpg"},
        {"song.Mp3", "song.MP3", "song.mp3"},
        {"archive.tar.gz", "archive.tar.GZ", "archive.tar.gz"},
        {".profile", ".PROFILE", ".profile"},
        {"notes.", "notes.", "notes."},
        {"отчёт.ДОК", "отчёт.ДОК", "отчёт.ДОК"},
        {"отчёт.дОк", "отчёт.дОк", "отчёт.дОк"},
        {"README", "README", "README"},
        {"clip.MP4", "clip.MP4", "clip.mp4"},
        {"pack.7z", "pack.7Z", "pack.7z"},
        {"data.tar_gz", "data.TAR_GZ", "data.tar_gz"},
        {"f." + mixed63, "f.AB1-CD2_EF3+GH4XYZ" + std::string(45, 'Q'),
         "f.ab1-cd2_ef3+gh4xyz" + std::string(45, 'q')},
        {"g." + mixed200, "g." + std::string(100, 'K') + "Ж" + std::string(98, 'K'),
         "g." + std::string(100, 'k') + "Ж" + std::string(98, 'k')},
    };
    ASSERT_EQ(mixed63.size(), 63u);
    ASSERT_EQ(mixed200.size(), 200u);
    for (const TCaseDirection direction : {cdUpper, cdLower}) {
        for (const TRow& row : rows) {
            SCOPED_TRACE(row.bareName + (direction == cdUpper ? " up" : " down"));
            TTestFolder folder;
            folder.Create({row.bareName});
            const std::int32_t totalBefore = ProcessedTotal;
            TRunReport report;
            ChangeExtensionCase(folder.Select({row.bareName}), direction, report);
            const std::string& newName = direction == cdUpper ? row.upper : row.lower;
            EXPECT_EQ(folder.Listing(), ExpectedListing({row.bareName}, {{row.bareName, newName}}));
            // The file counts even when its name stays the same, as README does both ways and
            // photo.jpg does going down.
            EXPECT_EQ(ProcessedTotal, totalBefore + 1);
        }
    }
}

// The walk leaves a bare name without a dot alone even under a dotted folder, and counts it.
TEST(ChangeExtensionCase, NamesWithAndWithoutDotInADottedFolder) {
    TTestFolder parent;
    parent.CreateFolder("my.dir");
    TTestFolder folder(parent.PathOf("my.dir"));
    // Were the whole path searched for its last dot, my.dir/README would seem to have the
    // extension "dir/README"; the listing below would then differ.
    const std::vector<std::string> files = {"README", "a.txt", "b.Doc"};
    folder.Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    TRunReport report;
    ChangeExtensionCase(folder.Select(files), cdUpper, report);
    EXPECT_EQ(folder.Listing(), ExpectedListing(files, {{"a.txt", "a.TXT"}, {"b.Doc", "b.DOC"}}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 3);
    EXPECT_EQ(report.visited.load(), 3);
    EXPECT_EQ(report.renamed, 2) << "README is left alone by the run's own rule";
    EXPECT_TRUE(report.refusals.empty());
}

} // namespace
