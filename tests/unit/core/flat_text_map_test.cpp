#include "core/flat_text_map.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace krv {
namespace {

// Keys that stress the table: empty, one byte, around the inline limit, long, and many sharing
// a prefix, so both the hash and the text comparison are exercised.
std::vector<std::string> key_pool() {
    std::vector<std::string> keys = {"", "a", "b", std::string(40, 'x'), std::string(41, 'x'), std::string(39, 'x')};
    for (int i = 0; i < 600; ++i) {
        keys.push_back("izleyici_" + std::to_string(i) + "|5655");
        if (i % 7 == 0) keys.push_back(std::string(50, 'k') + std::to_string(i));
    }
    return keys;
}

// Random inserts, lookups, erases and extractions over a pool larger than the table's first
// sizes, checked against the standard map after every step: catches lost keys after growth, a
// backward shift that strands a key, and a reused record that keeps an old value or text.
TEST(FlatTextMap, BehavesAsTheStandardMap) {
    const std::vector<std::string> keys = key_pool();
    FlatTextMap<int> map;
    std::unordered_map<std::string, int> model;
    std::mt19937 rng(7);
    for (int step = 0; step < 60'000; ++step) {
        const std::string& key = keys[rng() % keys.size()];
        const int op = static_cast<int>(rng() % 10);
        if (step == 30'000) {
            map.clear();
            model.clear();
        }
        if (op < 4) {
            auto [value, fresh] = map.try_emplace(key);
            auto [it, model_fresh] = model.try_emplace(key);
            ASSERT_EQ(fresh, model_fresh) << key;
            ASSERT_EQ(*value, it->second) << key;
            *value = it->second = step;
        } else if (op < 6) {
            ASSERT_EQ(map.erase(key), model.erase(key) == 1) << key;
        } else if (op == 6) {
            const std::optional<int> taken = map.extract(key);
            const auto it = model.find(key);
            ASSERT_EQ(taken.has_value(), it != model.end()) << key;
            if (taken) {
                ASSERT_EQ(*taken, it->second) << key;
                model.erase(it);
            }
        } else {
            const int* value = map.find(key);
            const auto it = model.find(key);
            ASSERT_EQ(value != nullptr, it != model.end()) << key;
            if (value) {
                ASSERT_EQ(*value, it->second) << key;
            }
        }
        ASSERT_EQ(map.size(), model.size());
        ASSERT_EQ(map.empty(), model.empty());
    }
    std::map<std::string, int> seen;
    map.for_each([&](std::string_view key, const int& value) { seen.emplace(key, value); });
    EXPECT_EQ(seen, (std::map<std::string, int>(model.begin(), model.end())));
}

// Callers keep a value's address across erases of other keys, and erasing drops what a value
// held at once.
TEST(FlatTextMap, ErasingMovesNoOtherValueAndReleasesItsOwn) {
    FlatTextMap<std::shared_ptr<int>> map;
    for (int i = 0; i < 100; ++i) *map.try_emplace("k" + std::to_string(i)).first = std::make_shared<int>(i);
    std::shared_ptr<int>* kept = map.find("k50");
    const std::weak_ptr<int> gone = *map.find("k10");
    for (int i = 0; i < 100; i += 2) {
        if (i != 50) {
            EXPECT_TRUE(map.erase("k" + std::to_string(i)));
        }
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(map.find("k50"), kept);
    EXPECT_EQ(**kept, 50);
    EXPECT_EQ(*map.try_emplace("k10").first, nullptr) << "a reused slot starts default-made";
}

}  // namespace
}  // namespace krv
