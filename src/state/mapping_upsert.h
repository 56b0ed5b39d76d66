#pragma once
#include <string>

#include "core/clock.h"
#include "state/records.h"

namespace krv {

enum class UpsertOutcome { added, updated, exists, conflict, invalid };

// Inserts or merges one mapping into the list and normalises it. A mapping of the same
// trigger type and action (or, for gifts, of the same gift) is overwritten in place and keeps
// its id; when those are two different mappings nothing changes (conflict). The caller holds
// the state lock.
UpsertOutcome upsert_mapping(Json& mappings, const std::string& trigger_type, const std::string& action_id,
                             const std::string& gift_key, const std::string& gift_name, const Clock& clock);

// The current time in nanoseconds as digits, moved on until no mapping of the list has it,
// so that removing by id never takes a second mapping with it.
std::string fresh_mapping_id(const Json& mappings, const Clock& clock);

}  // namespace krv
