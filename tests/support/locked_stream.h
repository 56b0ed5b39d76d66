#pragma once
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>

namespace krv::testing {

// An ostream that several threads may write to while the test reads it (diagnostics of
// runner threads). Recursive: the base's xsputn may call overflow, which locks again.
class LockedBuf : public std::stringbuf {
public:
    std::string text() {
        std::lock_guard lock(_mutex);
        return std::stringbuf::str();
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard lock(_mutex);
        return std::stringbuf::xsputn(s, n);
    }
    int_type overflow(int_type c) override {
        std::lock_guard lock(_mutex);
        return std::stringbuf::overflow(c);
    }

private:
    std::recursive_mutex _mutex;
};

struct LockedBufHolder {
    LockedBuf buf;
};

class LockedStream : private LockedBufHolder, public std::ostream {
public:
    LockedStream() : std::ostream(&buf) {}
    std::string str() { return buf.text(); }
};

}  // namespace krv::testing
