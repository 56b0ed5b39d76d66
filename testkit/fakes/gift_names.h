#pragma once
// Gift names as the live handlers look them up, from a list instead of the gift catalogue.
#include <string>
#include <string_view>
#include <vector>

#include "live/comment_handler.h"
#include "triggers/gift_catalogue.h"

namespace krv::testing {

// Names match by their normalised form, as the catalogue matches them; every lookup is counted.
class ListedGiftNames final : public live::GiftNameLookup {
public:
    ListedGiftNames() = default;
    explicit ListedGiftNames(std::vector<std::string> listed) : names(std::move(listed)) {}

    std::string normalize_gift_name(std::string_view name) const override {
        ++lookups;
        return krv::normalize_gift_name(name);
    }
    std::vector<std::string> names_by_norm(const std::string& norm) const override {
        ++lookups;
        std::vector<std::string> out;
        for (const auto& n : names) {
            if (krv::normalize_gift_name(n) == norm) out.push_back(n);
        }
        return out;
    }
    std::vector<std::string> entry_names() const override {
        ++lookups;
        return names;
    }

    std::vector<std::string> names;
    mutable int lookups = 0;
};

}  // namespace krv::testing
