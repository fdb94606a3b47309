// The folded-name table against a plain map, through growth and many removals: a name must
// never be lost from its probe chain nor counted twice.
#include "engine/folded_name_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(FoldedNameIndex, CountsLikeAMapThroughGrowthAndRemovals) {
    TFoldedNameIndex index;
    std::map<std::string, std::int32_t> model;
    std::mt19937 random(12345);
    // Few distinct names, so that adds, repeats and removals of the same names meet often.
    std::uniform_int_distribution<int> nameNumber(0, 6000);
    std::uniform_int_distribution<int> action(0, 2);
    for (int step = 0; step < 60000; ++step) {
        const std::string name = "n" + std::to_string(nameNumber(random));
        if (action(random) == 0) {
            index.Remove(name);
            if (model.count(name) != 0 && --model[name] == 0) {
                model.erase(name);
            }
        } else {
            index.Add(name);
            ++model[name];
        }
    }
    for (int number = 0; number <= 6000; ++number) {
        const std::string name = "n" + std::to_string(number);
        const auto expected = model.find(name);
        ASSERT_EQ(index.Count(name), expected == model.end() ? 0 : expected->second) << name;
    }
    EXPECT_EQ(index.Count(""), 0);
    EXPECT_EQ(index.Count("n6001"), 0);
}

// Names alike but for the number they end with share the lines of the table; every form of a
// number stays a name of its own: lengths and leading zeros, numbers far apart in steps of
// powers of two, numbers too long to count as one, digits before the last run, digits alone.
TEST(FoldedNameIndex, NamesThatDifferInTheirNumberOnly) {
    std::vector<std::string> names;
    for (int number = 0; number < 3000; ++number) {
        names.push_back("img_" + std::to_string(number) + ".jpg");
        names.push_back("img_" + std::string(number < 10 ? "000" : "0") + std::to_string(number) +
                        ".jpg");
        names.push_back(std::to_string(number));
    }
    for (int power = 3; power < 31; ++power) {
        for (std::uint32_t step = 1; step < 40; ++step) {
            names.push_back("dsc_" + std::to_string(step << power) + ".jpeg");
        }
    }
    for (const char* odd : {"img_1234567890.jpg", "img_12345678901234567890.jpg",
                            "img_999999999.jpg", "img_0999999999.jpg", "2024_01_img.jpg",
                            "2024_02_img.jpg", "img.jpg", "img_.jpg", "0", "00", ""}) {
        names.emplace_back(odd);
    }
    TFoldedNameIndex index;
    std::map<std::string, std::int32_t> model;
    for (const std::string& name : names) {
        index.Add(name);
        ++model[name];
    }
    // Every other name removed, as a run renames, then all counted.
    for (std::size_t at = 0; at < names.size(); at += 2) {
        index.Remove(names[at]);
        if (--model[names[at]] == 0) {
            model.erase(names[at]);
        }
    }
    for (const std::string& name : names) {
        const auto expected = model.find(name);
        ASSERT_EQ(index.Count(name), expected == model.end() ? 0 : expected->second) << name;
    }
    EXPECT_EQ(index.Count("img_3000.jpg"), 0);
    EXPECT_EQ(index.Count("img_00001.jpg"), 0);
}

// Renames as a run makes them: one name removed, another added, of other lengths; then enough
// new names that the table grows and drops the records of the removed ones.
TEST(FoldedNameIndex, RenamedNamesThroughReuseAndCompaction) {
    TFoldedNameIndex index;
    for (int number = 0; number < 400; ++number) {
        index.Add("old" + std::to_string(number));
    }
    for (int number = 0; number < 400; ++number) {
        index.Remove("old" + std::to_string(number));
        index.Add(number % 2 == 0 ? "n" + std::to_string(number)
                                  : "a much longer new name " + std::to_string(number));
        // The names stored next to the reused record are still there.
        ASSERT_EQ(index.Count("old" + std::to_string(number + 1)), number + 1 < 400 ? 1 : 0);
    }
    for (int number = 0; number < 2000; ++number) {
        index.Add("more" + std::to_string(number));
    }
    for (int number = 0; number < 400; ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(index.Count("old" + std::to_string(number)), 0);
        EXPECT_EQ(index.Count("n" + std::to_string(number)), number % 2 == 0 ? 1 : 0);
        EXPECT_EQ(index.Count("a much longer new name " + std::to_string(number)), number % 2);
    }
    EXPECT_EQ(index.Count("more1999"), 1);
}

// Renames to ever longer names fit no freed record; the store still keeps within twice the
// bytes of the names held (each with its six bytes of count and length).
TEST(FoldedNameIndex, RenamesToLongerNamesKeepTheStoreBounded) {
    TFoldedNameIndex index;
    const int files = 10000;
    const auto nameOf = [](int round, int number) {
        return std::string(static_cast<std::size_t>(4 + 8 * round), 'x') + std::to_string(number);
    };
    for (int number = 0; number < files; ++number) {
        index.Add(nameOf(0, number));
    }
    for (int round = 1; round <= 4; ++round) {
        std::size_t heldBytes = 0;
        for (int number = 0; number < files; ++number) {
            index.Remove(nameOf(round - 1, number));
            index.Add(nameOf(round, number));
            heldBytes += 6 + nameOf(round, number).size();
        }
        SCOPED_TRACE(round);
        EXPECT_LE(index.StoredBytes(), 2 * heldBytes);
        EXPECT_EQ(index.Count(nameOf(round, files - 1)), 1);
        EXPECT_EQ(index.Count(nameOf(round - 1, 0)), 0);
    }
}

TEST(FoldedNameIndex, EmptyIndexAndEmptyName) {
    TFoldedNameIndex index;
    EXPECT_EQ(index.Count("a"), 0);
    index.Remove("a");
    index.Add("");
    EXPECT_EQ(index.Count(""), 1);
    EXPECT_EQ(index.Count("a"), 0);
}

} // namespace
