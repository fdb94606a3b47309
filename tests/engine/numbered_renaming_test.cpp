// The change-name run on real folders: numbering options, the start number, refusals.
#include "engine/numbered_renaming.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using TListing = std::map<std::string, std::string>;

TEST(NumberText, DecimalWithTwoDigitZero) {
    struct TRow {
        std::int32_t number;
        bool twoDigit;
        std::string text;
    };
    const std::vector<TRow> rows = {
        {7, false, "7"},
        {7, true, "07"},
        {0, true, "00"},
        {9, true, "09"},
        {10, true, "10"},
        {100, true, "100"},
        {-1, true, "0-1"},
        {-1, false, "-1"},
        {-2147483647 - 1, false, "-2147483648"},
        {2147483647, true, "2147483647"},
    };
    for (const TRow& row : rows) {
        EXPECT_EQ(NumberText(row.number, row.twoDigit), row.text)
            << row.number << (row.twoDigit ? " two-digit" : "");
    }
}

TEST(RenameNumbered, OptionsNumberTheFiles) {
    const std::vector<std::string> files = {"IMG_7.jpg", "IMG_8.JPG", "readme", "arch.tar.gz"};
    struct TRow {
        std::string what;
        TNumberingOptions options;
        std::vector<std::string> names;
    };
    const std::vector<TRow> rows = {
        {"none", {}, {"Фото1.jpg", "Фото2.JPG", "Фото3", "Фото4.gz"}},
        {"from zero", {true, false, false, ""}, {"Фото0.jpg", "Фото1.JPG", "Фото2", "Фото3.gz"}},
        {"two digits",
         {false, true, false, ""},
         {"Фото01.jpg", "Фото02.JPG", "Фото03", "Фото04.gz"}},
        {"two digits from zero",
         {true, true, false, ""},
         {"Фото00.jpg", "Фото01.JPG", "Фото02", "Фото03.gz"}},
        {"start 9", {false, false, true, "9"}, {"Фото9.jpg", "Фото10.JPG", "Фото11", "Фото12.gz"}},
        {"start 9 from zero",
         {true, false, true, "9"},
         {"Фото9.jpg", "Фото10.JPG", "Фото11", "Фото12.gz"}},
        {"start 9 two digits",
         {false, true, true, "9"},
         {"Фото09.jpg", "Фото10.JPG", "Фото11", "Фото12.gz"}},
        {"start 0", {false, false, true, "0"}, {"Фото1.jpg", "Фото2.JPG", "Фото3", "Фото4.gz"}},
        {"start -2", {false, false, true, "-2"}, {"Фото-1.jpg", "Фото0.JPG", "Фото1", "Фото2.gz"}},
        {"start -2 two digits",
         {false, true, true, "-2"},
         {"Фото0-1.jpg", "Фото00.JPG", "Фото01", "Фото02.gz"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        TTestFolder folder;
        folder.Create(files);
        TNumberingOptions options = row.options;
        const std::int32_t totalBefore = ProcessedTotal;
        TRunReport report;
        RenameNumbered(folder.Select(files), "Фото", options, report);
        std::map<std::string, std::string> renames;
        for (std::size_t i = 0; i < files.size(); ++i) {
            renames[files[i]] = row.names[i];
        }
        EXPECT_EQ(folder.Listing(), ExpectedListing(files, renames));
        EXPECT_EQ(ProcessedTotal, totalBefore + 4);
    }
}

TEST(RenameNumbered, StartNumberAboveZeroTurnsFromZeroOn) {
    struct TRow {
        std::string startNumber;
        bool fromZeroAfter;
    };
    for (const TRow& row : std::vector<TRow>{{"5", true}, {"0", false}, {"-3", false}}) {
        SCOPED_TRACE(row.startNumber);
        TTestFolder folder;
        folder.Create({"a.txt"});
        TNumberingOptions options{false, false, true, row.startNumber};
        TRunReport report;
        RenameNumbered(folder.Select({"a.txt"}), "N", options, report);
        EXPECT_EQ(options.FromZero, row.fromZeroAfter);
    }
}

// The start number as typed: the first of one file ends up as N<number>.txt.
TEST(RenameNumbered, StartNumberConversion) {
    struct TRow {
        std::string text;
        std::optional<std::string> firstName; // none: refused
    };
    const std::vector<TRow> rows = {
        {"7", "N7.txt"},
        {"   7", "N7.txt"},
        {"+7", "N7.txt"},
        {"007", "N7.txt"},
        {"010", "N10.txt"}, // no octal
        {"$1F", "N31.txt"},
        {"x1F", "N31.txt"},
        {"X1f", "N31.txt"},
        {"0x1F", "N31.txt"},
        {"0X1f", "N31.txt"},
        {"$0000000000001", "N1.txt"},
        {"2147483647", "N2147483647.txt"},
        {"0", "N1.txt"},
        {"-0", "N1.txt"},
        {"-2", "N-1.txt"},
        {"-2147483648", "N-2147483647.txt"},
        {"$FFFFFFFF", "N0.txt"},           // -1, an offset
        {"$80000000", "N-2147483647.txt"}, // -2147483648
        {"7 ", std::nullopt},
        {"7a", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"- 7", std::nullopt},
        {"\t7", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x", std::nullopt},
        {"-$1F", std::nullopt},
        {"+0x1F", std::nullopt},
        {"$1G", std::nullopt},
        {"$100000000", std::nullopt},
        {"1e3", std::nullopt},
        {"1,000", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt}, // fullwidth digit one
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE("'" + row.text + "'");
        TTestFolder folder;
        folder.Create({"a.txt"});
        TNumberingOptions options{false, false, true, row.text};
        const std::int32_t totalBefore = ProcessedTotal;
        if (row.firstName) {
            TRunReport report;
            RenameNumbered(folder.Select({"a.txt"}), "N", options, report);
            EXPECT_EQ(folder.Listing(), ExpectedListing({"a.txt"}, {{"a.txt", *row.firstName}}));
            EXPECT_EQ(ProcessedTotal, totalBefore + 1);
            continue;
        }
        try {
            TRunReport report;
            RenameNumbered(folder.Select({"a.txt"}), "N", options, report);
            ADD_FAILURE() << "no conversion error";
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + row.text + "' is not a valid integer value");
        }
        EXPECT_EQ(folder.Listing(), ExpectedListing({"a.txt"}, {}));
        EXPECT_EQ(ProcessedTotal, totalBefore);
    }
}

TEST(RenameNumbered, StartNumberTextIsNotReadWhenOff) {
    TTestFolder folder;
    folder.Create({"a.txt"});
    TNumberingOptions options{false, false, false, "not a number"};
    TRunReport report;
    RenameNumbered(folder.Select({"a.txt"}), "N", options, report);
    EXPECT_EQ(folder.Listing(), ExpectedListing({"a.txt"}, {{"a.txt", "N1.txt"}}));
}

TEST(RenameNumbered, StartNumberWrapsAtTheTop) {
    TTestFolder folder;
    const std::vector<std::string> files = {"a.txt", "b.txt"};
    folder.Create(files);
    TNumberingOptions options{false, false, true, "2147483647"};
    TRunReport report;
    RenameNumbered(folder.Select(files), "W", options, report);
    EXPECT_EQ(folder.Listing(), ExpectedListing(files, {{"a.txt", "W2147483647.txt"},
                                                        {"b.txt", "W-2147483648.txt"}}));
}

// a.txt cannot take X1.txt while the next file still holds it; X1.txt then moves on to X2.txt.
TEST(RenameNumbered, ChainOfNamesInSelectionOrder) {
    TTestFolder folder;
    const std::vector<std::string> files = {"a.txt", "X1.txt"};
    folder.Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    TNumberingOptions options;
    TRunReport report;
    RenameNumbered(folder.Select(files), "X", options, report);
    EXPECT_EQ(folder.Listing(), ExpectedListing(files, {{"X1.txt", "X2.txt"}}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 2);
}

TEST(RenameNumbered, NameTakenInOtherCaseOutsideTheSelection) {
    TTestFolder folder;
    const std::vector<std::string> files = {"IMG_1.jpg", "IMG_2.jpg", "photo1.JPG"};
    folder.Create(files);
    const std::int32_t totalBefore = ProcessedTotal;
    TNumberingOptions options;
    TRunReport report;
    RenameNumbered(folder.Select({"IMG_1.jpg", "IMG_2.jpg"}), "Photo", options, report);
    EXPECT_EQ(folder.Listing(), ExpectedListing(files, {{"IMG_2.jpg", "Photo2.jpg"}}));
    EXPECT_EQ(ProcessedTotal, totalBefore + 2);
}

TEST(RenameNumbered, CaseOnlyRenameTakesEffect) {
    TTestFolder folder;
    folder.Create({"x1.txt"});
    TNumberingOptions options;
    TRunReport report;
    RenameNumbered(folder.Select({"x1.txt"}), "X", options, report);
    EXPECT_EQ(folder.Listing(), ExpectedListing({"x1.txt"}, {{"x1.txt", "X1.txt"}}));
}

TEST(RenameNumbered, NamesWithoutExtensionEndAsBaseAndNumber) {
    TTestFolder folder;
    const std::vector<std::string> files = {"readme", "notes.", ".profile", "a.b.c"};
    folder.Create(files);
    TNumberingOptions options;
    TRunReport report;
    RenameNumbered(folder.Select(files), "a.b", options, report);
    EXPECT_EQ(folder.Listing(), ExpectedListing(files, {{"readme", "a.b1"},
                                                        {"notes.", "a.b2"},
                                                        {".profile", "a.b3.profile"},
                                                        {"a.b.c", "a.b4.c"}}));
}

TEST(RenameNumbered, BaseTextCannotLeaveTheFolder) {
    const std::vector<std::string> names = {"a.txt", "b.txt"};
    for (const std::string baseText : {"../x", "sub/x", "/tmp/x", "x/"}) {
        SCOPED_TRACE(baseText);
        TTestFolder outer;
        TTestFolder folder(outer.Path());
        folder.Create(names);
        folder.CreateFolder("sub");
        const std::int32_t totalBefore = ProcessedTotal;
        TNumberingOptions options;
        TRunReport report;
        RenameNumbered(folder.Select(names), baseText, options, report);
        TListing expected = ExpectedListing(names, {});
        expected["sub"] = "<folder>";
        EXPECT_EQ(folder.Listing(), expected);
        EXPECT_TRUE(std::filesystem::is_empty(folder.PathOf("sub")));
        EXPECT_EQ(outer.Listing().size(), 1u) << "only the folder itself";
        EXPECT_EQ(ProcessedTotal, totalBefore + 2);
    }
}

} // namespace
