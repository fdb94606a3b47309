// The folded-name index as a sequence of adds, removes and counts, held against a std::map of
// counts after every step. Names come from a small alphabet, so that they meet often, and now
// and then a long one, so that the name store grows and compacts.
#include "engine/folded_name_index.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFoldedNameIndex index;
    std::map<std::string, std::int32_t> model;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t operation = data[at] % 3;
        std::size_t length = data[at + 1] % 8;
        if (data[at + 1] >= 0xF0) {
            length = 200 + data[at + 1] % 16; // a long name
        }
        at += 2;
        std::string name;
        for (std::size_t k = 0; k < length && at < size; ++k, ++at) {
            name += static_cast<char>(data[at] % 4 == 0 ? data[at] : 'a' + data[at] % 3);
        }
        if (length >= 200) {
            name.resize(length, 'z');
        }
        if (operation == 0) {
            index.Add(name);
            ++model[name];
        } else if (operation == 1) {
            index.Remove(name);
            const auto found = model.find(name);
            if (found != model.end() && --found->second == 0) {
                model.erase(found);
            }
        } else {
            index.Prefetch(name);
        }
        const auto found = model.find(name);
        if (index.Count(name) != (found == model.end() ? 0 : found->second)) {
            std::abort();
        }
    }
    for (const auto& [name, count] : model) {
        if (index.Count(name) != count) {
            std::abort();
        }
    }
    return 0;
}
