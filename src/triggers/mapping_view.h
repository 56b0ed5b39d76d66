#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "state/records.h"
#include "triggers/gift_catalogue.h"

namespace krv {

// The five forms of the mappings panel, top to bottom.
enum class MappingForm { gift, like, follow, sub, share };
inline constexpr std::array<MappingForm, 5> MAPPING_FORMS = {MappingForm::gift, MappingForm::like, MappingForm::follow,
                                                             MappingForm::sub, MappingForm::share};
// The trigger type each form maps.
const char* mapping_form_trigger(MappingForm form);

inline constexpr const char* NO_GIFTS_CHOICE = "Hediye Yok";
inline constexpr int MAPPING_ROW_TEXT_MAX = 18;
inline constexpr const char* DISABLED_SUFFIX = " • DEVRE DIŞI";

// Display text -> gift key; for equal display texts the later catalogue entry wins.
std::map<std::string, std::string> build_gift_key_map(const std::vector<GiftEntry>& entries);
// The display text of the first catalogue entry, or "Hediye Yok" for an empty catalogue.
std::string initial_gift_choice(const std::vector<GiftEntry>& entries);
// The catalogue entry a display text selects (through the key map), if any.
const GiftEntry* selected_gift_entry(const GiftCatalogue& catalogue,
                                     const std::map<std::string, std::string>& gift_key_map,
                                     const std::string& display);

// Resets every selector value that is not among the offered names to the first of them.
void ensure_action_choices(std::array<std::string, 5>& choices, const std::vector<std::string>& offered);

// One row of the mapping list: "{gift or trigger} -> {action}", each side cut to 18
// characters, and the gift image's file name when the gift is in the catalogue.
struct MappingRowText {
    std::string text;
    std::string image_file;
};
MappingRowText mapping_row_text(const Json& mapping, const Json& actions, const GiftCatalogue& catalogue);

}  // namespace krv
