// The renames on a real case-insensitive file system: exFAT through FUSE on a loop device.
#include "engine/extension_case.h"
#include "engine/extension_replacement.h"
#include "engine/numbered_renaming.h"
#include "engine/rename_in_place.h"

#include "exfat_mount.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Exfat : public testing::Test {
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
        folder_ = std::make_unique<TTestFolder>(mount_->MountPoint());
    }
    void TearDown() override { folder_.reset(); }

    TTestFolder& Folder() { return *folder_; }

private:
    static inline std::unique_ptr<TExfatMount> mount_;
    static inline std::string whyNot_;
    std::unique_ptr<TTestFolder> folder_;
};

TEST_F(Exfat, CaseOnlyRenameTakesEffect) {
    Folder().Create({"x1.txt", "photo.JPG"});
    TNumberingOptions options;
    RenameNumbered(Folder().Select({"x1.txt"}), "X", options);
    TRenameFolder folder(Folder().Path());
    EXPECT_TRUE(RenameInPlace(folder, "photo.JPG", "photo.jpg"));
    EXPECT_EQ(Folder().Listing(),
              ExpectedListing({"x1.txt", "photo.JPG"},
                              {{"x1.txt", "X1.txt"}, {"photo.JPG", "photo.jpg"}}));
}

TEST_F(Exfat, NameDifferingOnlyInCaseIsRefused) {
    const std::vector<std::string> files = {"a.txt", "REPORT1.txt"};
    Folder().Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    TNumberingOptions options;
    RenameNumbered(Folder().Select({"a.txt"}), "report", options);
    EXPECT_EQ(Folder().Listing(), ExpectedListing(files, {}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 1);
}

// exFAT through FUSE takes neither the no-replace flag nor hard links: the last way must
// still rename to free names and refuse taken ones.
TEST_F(Exfat, ChainOfNamesInSelectionOrder) {
    const std::vector<std::string> files = {"a.txt", "X1.txt", "b.txt", "x4.txt"};
    Folder().Create(files);
    TNumberingOptions options;
    RenameNumbered(Folder().Select({"a.txt", "X1.txt", "b.txt"}), "X", options);
    EXPECT_EQ(Folder().Listing(),
              ExpectedListing(files, {{"X1.txt", "X2.txt"}, {"b.txt", "X3.txt"}}));
    TRenameFolder folder(Folder().Path());
    EXPECT_FALSE(RenameInPlace(folder, "X3.txt", "X4.TXT"));
    EXPECT_FALSE(RenameInPlace(folder, "X3.txt", "X2.txt"));
}

TEST_F(Exfat, ExtensionRunsChangeLetterCase) {
    const std::vector<std::string> files = {"photo.JPG", "song.Mp3", "a.txt", "a.doc"};
    Folder().Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    ChangeExtensionCase(Folder().Select({"photo.JPG", "song.Mp3"}), cdLower);
    ReplaceExtensions(Folder().Select({"song.mp3", "a.txt", "a.doc"}), "MP3");
    EXPECT_EQ(Folder().Listing(), ExpectedListing(files, {{"photo.JPG", "photo.jpg"},
                                                          {"song.Mp3", "song.MP3"},
                                                          {"a.txt", "a.MP3"}}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 5);
}

} // namespace
