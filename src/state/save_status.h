#pragma once

namespace krv {

// Told the outcome of every write of the state file, so that one place tells the user.
class SaveStatusSink {
public:
    virtual ~SaveStatusSink() = default;
    virtual void state_saved(bool saved) = 0;
};

}  // namespace krv
