// The state file as any editor or crash may leave it: loaded, queried, saved, and loaded again.
// What a load keeps must come back unchanged from its own save (the normalised form is stable).
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "core/clock.h"
#include "scratch_file.h"
#include "state/state_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const krv::ManualClock clock;
    const auto file = krv::fuzzing::write_scratch("launcher_config.json", data, size);
    krv::StateStore store(file, clock);
    const auto outcome = store.load_state();
    if (!store.preserved_path().empty()) std::filesystem::remove(store.preserved_path());
    if (outcome != krv::StateStore::LoadOutcome::loaded) return 0;
    (void)store.get_runnable_mappings();
    (void)store.get_action_names();
    for (const auto& action : store.get_runnable_actions())
        if (auto id = action.find("id"); id != action.end() && id->is_string())
            (void)store.get_action_by_id(id->get<std::string>());
    if (!store.save_state()) std::abort();
    const std::string saved = store.serialize();
    krv::StateStore again(file, clock);
    if (again.load_state() != krv::StateStore::LoadOutcome::loaded || again.serialize() != saved) std::abort();
    return 0;
}
