/*
 * Wires the trigger objects together: gifts pass through the aggregator to the gift trigger, likes
 * through the accumulator to the simple triggers, and the sinks give the live handlers one way
 * into all of them. Members are built in the order the class declares them, so simple exists
 * before likes, which keeps a reference to it.
 */
#include "triggers/live_trigger_chain.h"

namespace krv {

LiveTriggerChain::LiveTriggerChain(Deps deps)
    : trigger(deps.catalogue, deps.state, deps.logs, deps.runner),
      gifts(deps.scheduler, deps.ui, deps.app_closing, deps.logs, trigger),
      simple(deps.state, deps.logs, deps.runner),
      likes(deps.scheduler, deps.ui, deps.app_closing, deps.state, deps.logs, simple),
      sinks(gifts, likes, simple),
      _p(deps) {}

live::TriggerEventHandlers LiveTriggerChain::attempt_handlers(long long attempt,
                                                              const std::atomic<long long>& connect_attempt,
                                                              const std::atomic<bool>& listening) {
    return live::TriggerEventHandlers({_p.state, _p.clock, _p.ui, _p.logs, _p.intake, _p.gift_names, sinks}, attempt,
                                      connect_attempt, listening);
}

void LiveTriggerChain::reset_for_connection() {
    gifts.reset_for_connection();
    likes.reset_for_connection();
}

// The like counter keeps its value here, unlike in reset_for_connection.
void LiveTriggerChain::discard_pending() {
    gifts.discard_pending();
    likes.discard_pending();
}

}  // namespace krv
