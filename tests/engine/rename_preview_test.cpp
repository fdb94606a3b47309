// The preview against the run itself: for each case a real folder, the preview worked out over
// it, then the real run over the same selection; the folder afterwards must be what the rows
// said, file by file, and the preview must have touched nothing. On a local folder, and on an
// exFAT image through FUSE (skipped where it cannot be mounted) for letter case and the
// characters a card cannot store.
#include "engine/extension_replacement.h"
#include "engine/integer_text.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_preview.h"

#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TCase {
    const char* what;
    std::vector<std::string> created;
    std::vector<std::string> selected; // in the run's order
    TPreviewAsk ask;
    // The outcome that some rows must show, by position; others are only checked on disk.
    std::map<std::int32_t, TPreviewOutcome> outcomes;
};

TPreviewAsk Numbered(std::string text, bool fromZero = false, bool twoDigit = false,
                     std::optional<std::string> startNumber = std::nullopt) {
    TPreviewAsk ask{prNumbered, std::move(text), {}};
    ask.options.FromZero = fromZero;
    ask.options.TwoDigit = twoDigit;
    ask.options.UseStartNumber = startNumber.has_value();
    ask.options.StartNumberText = startNumber.value_or("");
    return ask;
}

TPreviewAsk Extension(std::string text) {
    return {prReplaceExtensions, std::move(text), {}};
}

std::unique_ptr<TRenamePreview> PreviewOf(const TSelection& selection, const TPreviewAsk& ask) {
    auto preview = std::make_unique<TRenamePreview>(selection.count);
    TPreviewListings listings;
    PreviewRenames(
        selection, ask, listings, *preview, [] { return false; }, [] {});
    return preview;
}

// The run that the preview stands for; false where it refuses its start number.
bool Run(const TSelection& selection, const TPreviewAsk& ask, TRunReport& report) {
    try {
        if (ask.run == prNumbered) {
            TNumberingOptions options = ask.options;
            RenameNumbered(selection, ask.text, options, report);
        } else {
            ReplaceExtensions(selection, ask.text, report);
        }
    } catch (const EConvertError&) {
        return false;
    }
    return true;
}

// Previews `c` in a fresh folder below `parent`, runs it, and checks the folder against the rows.
void CheckAgainstTheRun(const TCase& c, const std::string& parent) {
    SCOPED_TRACE(c.what);
    TTestFolder folder(parent);
    folder.Create(c.created);
    const TSelection selection = folder.Select(c.selected);
    const auto before = folder.Listing();
    const std::int32_t totalBefore = ProcessedTotal;

    const auto preview = PreviewOf(selection, c.ask);
    ASSERT_TRUE(preview->Finished());
    EXPECT_EQ(folder.Listing(), before) << "the preview renamed on disk";
    EXPECT_EQ(ProcessedTotal, totalBefore) << "the preview counted files";

    std::map<std::string, std::string> renames;
    std::int32_t unchanged = 0;
    for (std::int32_t i = 0; i < preview->Files(); ++i) {
        const TPreviewRow& row = preview->Row(i);
        // A start number that does not convert stops the run before its first file.
        EXPECT_EQ(row.outcome == poPending, preview->StartNumberRefused())
            << c.selected[static_cast<std::size_t>(i)];
        if (row.outcome == poRenamed) {
            renames[c.selected[static_cast<std::size_t>(i)]] = std::string(row.newName);
        }
        unchanged += row.outcome == poSameName ? 1 : 0;
    }
    for (const auto& [position, outcome] : c.outcomes) {
        EXPECT_EQ(static_cast<int>(preview->Row(position).outcome), static_cast<int>(outcome))
            << "row " << position;
    }

    TRunReport report;
    EXPECT_EQ(Run(selection, c.ask, report), !preview->StartNumberRefused());
    EXPECT_EQ(folder.Listing(), ExpectedListing(c.created, renames));
    // The last page counts a name that already was right as renamed; the preview does not.
    EXPECT_EQ(report.renamed, preview->Renamed() + unchanged);
}

std::string Repeated(char c, std::size_t times) {
    return std::string(times, c);
}

// The cases of both file systems; `card` for those whose outcome depends on it.
std::vector<TCase> Cases(bool card) {
    const std::vector<std::string> camera = {"IMG_7.jpg", "IMG_8.JPG", "readme", "arch.tar.gz"};
    return {
        {"a base text for every file",
         camera,
         camera,
         Numbered("Фото"),
         {{0, poRenamed}, {1, poRenamed}, {2, poRenamed}, {3, poRenamed}}},
        {"two digits from zero", camera, camera, Numbered("Фото", true, true), {{0, poRenamed}}},
        {"a start number", camera, camera, Numbered("Фото", false, true, "9"), {{3, poRenamed}}},
        {"a start number that does not convert",
         camera,
         camera,
         Numbered("Фото", false, false, "12a"),
         {}},
        {"one file", {"one.txt"}, {"one.txt"}, Numbered("X"), {{0, poRenamed}}},
        {"a name taken by a file not chosen",
         {"a.txt", "b.txt", "X1.txt"},
         {"a.txt", "b.txt"},
         Numbered("X"),
         {{0, poTakenByOther}, {1, poRenamed}}},
        {"a name taken, letter case not counting",
         {"a.txt", "x1.TXT"},
         {"a.txt"},
         Numbered("X"),
         {{0, poTakenByOther}}},
        {"a name a later file still holds",
         {"a.txt", "X1.txt"},
         {"a.txt", "X1.txt"},
         Numbered("X"),
         {{0, poTakenByOther}, {1, poRenamed}}},
        {"a name an earlier file has freed",
         {"X1.txt", "a.txt"},
         {"X1.txt", "a.txt"},
         Numbered("X", true),
         {{0, poRenamed}, {1, poRenamed}}},
        {"a name an earlier file takes first",
         {"a.txt", "a.doc"},
         {"a.txt", "a.doc"},
         Extension("bak"),
         {{0, poRenamed}, {1, poTakenByEarlier}}},
        {"the same name, no dot, a case-only change",
         {"report.txt", "README", "photo.TXT"},
         {"report.txt", "README", "photo.TXT"},
         Extension("txt"),
         {{0, poSameName}, {1, poNoDot}, {2, poRenamed}}},
        {"a name too long",
         {"a.txt", "b"},
         {"a.txt", "b"},
         Numbered(Repeated('n', 251)),
         {{0, poTooLong}, {1, poRenamed}}},
        {"a name too long in bytes but not in UTF-16 units",
         {"a.txt"},
         {"a.txt"},
         Numbered([] {
             std::string text;
             for (int i = 0; i < 33; ++i) {
                 text += "Фото"; // 264 bytes, 132 units
             }
             return text;
         }()),
         {{0, card ? poRenamed : poTooLong}}},
        {"a character a card cannot store",
         {"a.txt"},
         {"a.txt"},
         Numbered("a:b"),
         {{0, card ? poCharacter : poRenamed}}},
        {"a slash", {"a.txt"}, {"a.txt"}, Extension("x/y"), {{0, poRefused}}},
        {"a chosen file that is gone",
         {"a.txt"},
         {"a.txt", "gone.txt"},
         Numbered("X"),
         {{0, poRenamed}, {1, poRefused}}},
    };
}

TEST(RenamePreview, EqualsTheRunOnALocalFolder) {
    for (const TCase& c : Cases(false)) {
        CheckAgainstTheRun(c, "");
    }
}

// Camera names IMG_0001.JPG on, some of which the new names meet: IMG_1000.JPG is its own new
// name, and IMG_5.JPG, not chosen, holds the fifth file's.
TEST(RenamePreview, EqualsTheRunOverTenThousandFiles) {
    TCase c{"ten thousand photos", {}, {}, Numbered("IMG_"), {}};
    for (int i = 1; i <= 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        c.created.emplace_back(name);
    }
    c.selected = c.created;
    c.created.emplace_back("IMG_5.JPG");
    c.outcomes = {{4, poTakenByOther}, {999, poSameName}, {10, poRenamed}, {9999, poSameName}};
    CheckAgainstTheRun(c, "");
}

TEST(RenamePreview, TellsWhichEarlierFileTakesTheName) {
    TTestFolder folder;
    folder.Create({"a.txt", "b.txt", "a.doc"});
    const auto preview = PreviewOf(folder.Select({"a.txt", "b.txt", "a.doc"}), Extension("bak"));
    EXPECT_EQ(preview->Row(2).outcome, poTakenByEarlier);
    EXPECT_EQ(preview->Row(2).earlierFile, 0);
    EXPECT_EQ(preview->Row(2).detail, "a.bak");
    EXPECT_EQ(preview->Renamed(), 2);
}

TEST(RenamePreview, StopsWhenSuperseded) {
    TTestFolder folder;
    std::vector<std::string> names;
    for (int i = 0; i < 10000; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
    }
    folder.Create(names);
    const TSelection selection = folder.Select(names);
    TRenamePreview preview(selection.count);
    TPreviewListings listings;
    std::int32_t asked = 0;
    PreviewRenames(
        selection, Numbered("X"), listings, preview, [&] { return ++asked > 100; }, [] {});
    // Asked before each file: the 101st file is the last one the walk comes to.
    EXPECT_FALSE(preview.Finished());
    EXPECT_EQ(preview.Done(), 100);
}

class RenamePreviewOnExfat : public testing::Test {
protected:
    static void SetUpTestSuite() {
        mount_ = std::make_unique<TExfatMount>();
        whyNot_ = mount_->Mount();
    }
    static void TearDownTestSuite() { mount_.reset(); }
    void SetUp() override {
        if (!whyNot_.empty()) {
            GTEST_SKIP() << "exFAT cannot be mounted here: " << whyNot_;
        }
    }
    static inline std::unique_ptr<TExfatMount> mount_;
    static inline std::string whyNot_;
};

TEST_F(RenamePreviewOnExfat, EqualsTheRun) {
    for (const TCase& c : Cases(true)) {
        CheckAgainstTheRun(c, mount_->MountPoint());
    }
}

} // namespace
