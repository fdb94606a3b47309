// The folded-name table against a plain map, through growth and many removals: a name must
// never be lost from its probe chain nor counted twice.
#include "engine/folded_name_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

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

TEST(FoldedNameIndex, EmptyIndexAndEmptyName) {
    TFoldedNameIndex index;
    EXPECT_EQ(index.Count("a"), 0);
    index.Remove("a");
    index.Add("");
    EXPECT_EQ(index.Count(""), 1);
    EXPECT_EQ(index.Count("a"), 0);
}

} // namespace
