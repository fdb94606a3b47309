// The change-name run on real folders: numbering options, the start number, refusals.
#include "engine/numbered_renaming.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

namespace {

using TListing = std::map<std::string, std::string>;

// The two-digit zero goes in front of any number below 10, the minus sign included: -1 becomes
// "0-1", while 10 and 100 stay as they are.
TEST(NumberText, DecimalWithTwoDigitZero) {

    struct TRow {
        std::int32_t number;
        bool twoDigit;
        std::string text;
    };
    // The lowest value is written as a subtraction because 2147483648, the literal a minus would
    // apply to, does not fit a 32-bit int.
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

// One change-name run on a fresh folder holding `files`, all of them selected in that order.
struct TNumberedCase {
    // Printed when a case fails, and turned into a part of the test's name by CaseName.
    std::string what;
    std::vector<std::string> files;
    std::string baseText;
    // Rows fill this by position: from zero, two digits, use the start number, then the start
    // number's text.
    TNumberingOptions options;
    // Where each file ends, in selection order; empty when the start number does not convert.
    std::vector<std::string> names;
    // FromZero as the run must leave it in the caller's options. Not read for a row without names,
    // where the options must stay as they were.
    bool fromZeroAfter;
    std::vector<std::string> refused = {}; // the files the report lists, in selection order
};

// GoogleTest finds this operator when it prints a parameter, so a failure shows the row's
// description instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const TNumberedCase& row) {
    return out << row.what;
}

// Between them a lower-case and an upper-case extension, no extension, and a double one of which
// the new name keeps just the last part, ".gz".
const std::vector<std::string> kFourFiles = {"IMG_7.jpg", "IMG_8.JPG", "readme", "arch.tar.gz"};

TNumberedCase FourFiles(std::string what, TNumberingOptions options, std::vector<std::string> names,
                        bool fromZeroAfter) {
    return {std::move(what),    kFourFiles,       "Фото",
            std::move(options), std::move(names), fromZeroAfter};
}

// The start number as typed: the one file a.txt ends up as `name`, or stays (empty `name`).
TNumberedCase Start(const std::string& text, const std::string& name, bool fromZeroAfter) {
    // An empty name becomes an empty list of names, which the test takes as the sign that the
    // conversion must fail.
    return {"start '" + text + "'",
            {"a.txt"},
            "N",
            {false, false, true, text},
            name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name},
            fromZeroAfter};
}
TNumberedCase NoStart(const std::string& text) {
    // The false is a filler: the test leaves before it reads fromZeroAfter when there are no
    // names.
    return Start(text, "", false);
}

// In these rows a file's number is the start number plus its position counted from 0, plus 1 more
// while FromZero is off. Start -2 thus gives -2 + 0 + 1 = -1 for the first file, and start 9,
// which switches FromZero on, gives 9 + 0 = 9. Without a start number the sum begins at 0.
std::vector<TNumberedCase> NumberedCases() {
    return {
        FourFiles("none", {}, {"Фото1.jpg", "Фото2.JPG", "Фото3", "Фото4.gz"}, false),
        FourFiles("from zero", {true, false, false, ""},
                  {"Фото0.jpg", "Фото1.JPG", "Фото2", "Фото3.gz"}, true),
        FourFiles("two digits", {false, true, false, ""},
                  {"Фото01.jpg", "Фото02.JPG", "Фото03", "Фото04.gz"}, false),
        FourFiles("two digits from zero", {true, true, false, ""},
                  {"Фото00.jpg", "Фото01.JPG", "Фото02", "Фото03.gz"}, true),
        FourFiles("start 9", {false, false, true, "9"},
                  {"Фото9.jpg", "Фото10.JPG", "Фото11", "Фото12.gz"}, true),
        FourFiles("start 9 from zero", {true, false, true, "9"},
                  {"Фото9.jpg", "Фото10.JPG", "Фото11", "Фото12.gz"}, true),
        FourFiles("start 9 two digits", {false, true, true, "9"},
                  {"Фото09.jpg", "Фото10.JPG", "Фото11", "Фото12.gz"}, true),
        FourFiles("start 0", {false, false, true, "0"},
                  {"Фото1.jpg", "Фото2.JPG", "Фото3", "Фото4.gz"}, false),
        FourFiles("start 0 from zero", {true, false, true, "0"},
                  {"Фото0.jpg", "Фото1.JPG", "Фото2", "Фото3.gz"}, true),
        FourFiles("start -2", {false, false, true, "-2"},
                  {"Фото-1.jpg", "Фото0.JPG", "Фото1", "Фото2.gz"}, false),
        FourFiles("start -2 two digits", {false, true, true, "-2"},
                  {"Фото0-1.jpg", "Фото00.JPG", "Фото01", "Фото02.gz"}, false),
        // A start number above 0 turns FromZero on, and it stays on.
        Start("5", "N5.txt", true),
        Start("-3", "N-2.txt", false),
        Start("7", "N7.txt", true),
        Start("   7", "N7.txt", true),
        Start("+7", "N7.txt", true),
        Start("007", "N7.txt", true),
        Start("010", "N10.txt", true), // no octal
        Start("$1F", "N31.txt", true),
        Start("x1F", "N31.txt", true),
        Start("X1f", "N31.txt", true),
        Start("0x1F", "N31.txt", true),
        Start("0X1f", "N31.txt", true),
        Start("$0000000000001", "N1.txt", true),
        Start("2147483647", "N2147483647.txt", true),
        Start("0", "N1.txt", false),
        Start("-0", "N1.txt", false),
        Start("-2", "N-1.txt", false),
        Start("-2147483648", "N-2147483647.txt", false),
        Start("$FFFFFFFF", "N0.txt", false),           // -1, an offset
        Start("$80000000", "N-2147483647.txt", false), // -2147483648
        NoStart("7 "),
        NoStart("7a"),
        NoStart(""),
        NoStart("   "),
        NoStart("-"),
        NoStart("+"),
        NoStart("- 7"),
        NoStart("\t7"),
        NoStart("2147483648"),
        NoStart("-2147483649"),
        NoStart("99999999999999999999"),
        NoStart("$"),
        NoStart("0x"),
        NoStart("x"),
        NoStart("-$1F"),
        NoStart("+0x1F"),
        NoStart("$1G"),
        NoStart("$100000000"),
        NoStart("1e3"),
        NoStart("1,000"),
        NoStart("\xEF\xBC\x91"), // fullwidth digit one
        {"start number text not read when off",
         {"a.txt"},
         "N",
         {false, false, false, "not a number"},
         {"N1.txt"},
         false},
        {"start number wraps at the top",
         {"a.txt", "b.txt"},
         "W",
         {false, false, true, "2147483647"},
         {"W2147483647.txt", "W-2147483648.txt"},
         true},
        // a.txt cannot take X1.txt while the next file still holds it; X1.txt then moves on.
        {"chain of names in selection order",
         {"a.txt", "X1.txt"},
         "X",
         {},
         {"a.txt", "X2.txt"},
         false,
         {"a.txt"}},
        {"case-only rename takes effect", {"x1.txt"}, "X", {}, {"X1.txt"}, false},
        // A name that already is right counts as renamed.
        {"name already right", {"X1.txt", "b"}, "X", {}, {"X1.txt", "X2"}, false},
        {"names without extension end as base and number",
         {"readme", "notes.", ".profile", "a.b.c"},
         "a.b",
         {},
         {"a.b1", "a.b2", "a.b3.profile", "a.b4.c"},
         false},
    };
}

class RenameNumberedRun : public testing::TestWithParam<TNumberedCase> {};

TEST_P(RenameNumberedRun, FolderReportAndOptions) {
    const TNumberedCase& row = GetParam();
    TTestFolder folder;
    folder.Create(row.files);
    // A copy, because the run may switch FromZero on in the options it is given; the row keeps the
    // values from before for the checks.
    TNumberingOptions options = row.options;
    // The total runs on from one test to the next within the process, so the checks compare its
    // growth, not its value.
    const std::int32_t totalBefore = ProcessedTotal;
    TRunReport report;
    if (row.names.empty()) {
        try {
            RenameNumbered(folder.Select(row.files), row.baseText, options, report);
            // Reached when nothing was thrown. It does not end the test, so the checks on the
            // folder and the counters still run.
            ADD_FAILURE() << "no conversion error";
        } catch (const EConvertError& error) {
            // The message must quote the text exactly as typed, blanks included: "7 " gives "'7 '
            // is not a valid integer value".
            EXPECT_EQ(std::string(error.what()),
                      "'" + row.options.StartNumberText + "' is not a valid integer value");
        }
        // The start number has to be converted before the first file is touched: after the error
        // the folder, the total, the report and the options are all as they were.
        EXPECT_EQ(folder.Listing(), ExpectedListing(row.files, {}));
        EXPECT_EQ(ProcessedTotal, totalBefore);
        EXPECT_EQ(report.visited.load(), 0);
        EXPECT_EQ(report.renamed, 0);
        EXPECT_EQ(options.FromZero, row.options.FromZero) << "the options as they were";
        return;
    }
    RenameNumbered(folder.Select(row.files), row.baseText, options, report);
    TListing renames;
    for (std::size_t i = 0; i < row.files.size(); ++i) {
        // A refused file is listed under its own old name, so it maps to itself. at() throws if a
        // row has fewer names than files, where [] would read past the end.
        renames[row.files[i]] = row.names.at(i);
    }
    // A listing pairs each name with its content, so a right set of names on the wrong files would
    // also fail.
    EXPECT_EQ(folder.Listing(), ExpectedListing(row.files, renames));
    const auto selected = static_cast<std::int32_t>(row.files.size());
    // A refused file still counts as processed and visited; it is missing from the renamed count
    // alone. In the chain row 2 files are selected, 1 is refused and 1 renamed.
    EXPECT_EQ(ProcessedTotal, totalBefore + selected);
    EXPECT_EQ(report.visited.load(), selected);
    EXPECT_EQ(report.renamed, selected - static_cast<std::int32_t>(row.refused.size()));
    std::vector<std::string> refused;
    for (const TRefusal& refusal : report.refusals) {
        refused.push_back(refusal.bareName);
    }
    EXPECT_EQ(refused, row.refused);
    EXPECT_EQ(options.FromZero, row.fromZeroAfter);
}

// GoogleTest needs unique names of letters, digits and underscores. The index keeps them unique:
// "start '+'" and "start '-'" both turn into "start____".
std::string CaseName(const testing::TestParamInfo<TNumberedCase>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char c : info.param.what) {
        // The cast matters for bytes above 127, as in the fullwidth digit row: where char is
        // signed they are negative, and isalnum is undefined for such values.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RenameNumberedRun, testing::ValuesIn(NumberedCases()), CaseName);

// A base text with a slash would make the new name a path. Each file must be refused and stay in
// place, without an exception that ends the run.
TEST(RenameNumbered, BaseTextCannotLeaveTheFolder) {
    const std::vector<std::string> names = {"a.txt", "b.txt"};
    for (const std::string baseText : {"../x", "sub/x", "/tmp/x", "x/"}) {
        SCOPED_TRACE(baseText);
        TTestFolder outer;
        // Made inside the outer folder, so that a file moved by "../x" would turn up in the outer
        // listing checked below.
        TTestFolder folder(outer.Path());
        folder.Create(names);
        // With this folder in place "sub/x1.txt" is a path a rename could reach; without it the
        // rename would fail anyway and the row would prove nothing.
        folder.CreateFolder("sub");
        const std::int32_t totalBefore = ProcessedTotal;
        TNumberingOptions options;
        TRunReport report;
        RenameNumbered(folder.Select(names), baseText, options, report);
        TListing expected = ExpectedListing(names, {});
        expected["sub"] = "<folder>";
        EXPECT_EQ(folder.Listing(), expected);
        // The listing shows a subfolder just as "<folder>", so what is in it needs a check of its
        // own.
        EXPECT_TRUE(std::filesystem::is_empty(folder.PathOf("sub")));
        EXPECT_EQ(outer.Listing().size(), 1u) << "only the folder itself";
        // Both files are counted as processed although neither was renamed.
        EXPECT_EQ(ProcessedTotal, totalBefore + 2);
    }
}

} // namespace
