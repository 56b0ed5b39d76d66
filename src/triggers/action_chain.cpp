/*
 * Builds the worker, the test runs and the commands in their declared order, handing each the
 * parts it works with.
 */
#include "triggers/action_chain.h"

namespace krv {

ActionChain::ActionChain(Deps deps)
    : worker(
          deps.state, deps.keyboard, deps.sound, deps.ui, {deps.app_closing, deps.internet_online}, test_state,
          [this](long long generation, const std::string& id, const std::string& message) {
              // tests is constructed after worker, so this callback may run only once the chain is
              // fully built.
              tests._finish_action_test(generation, id, message);
          },
          std::move(deps.sleep)),
      tests({test_state, deps.state, worker, deps.timers, deps.notices, deps.app_closing, deps.internet_online}),
      commands({deps.state, worker, tests, deps.notices, deps.view, std::move(deps.forget_fire_count),
                std::move(deps.now_ns)}) {}

}  // namespace krv
