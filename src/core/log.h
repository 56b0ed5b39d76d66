#pragma once
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Where diagnostic lines go. A sink takes whole lines, one at a time from any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    // `line` has no line break; the sink ends it.
    virtual void write_line(std::string_view line) = 0;
};

// Lines onto a stream (standard output in the program), each written whole and flushed under
// one lock, so lines of different threads never mix.
class StreamLogSink final : public LogSink {
public:
    explicit StreamLogSink(std::ostream& out) : _out(out) {}
    void write_line(std::string_view line) override;

private:
    std::mutex _mutex;
    std::ostream& _out;
};

// Keeps the lines, for tests.
class MemoryLogSink final : public LogSink {
public:
    void write_line(std::string_view line) override;
    std::vector<std::string> lines() const;

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

// A part's diagnostics: one-line "[AREA] text" lines into a sink that the whole program
// shares. No levels and no filtering: every line is written. Copies share the sink.
class Log {
public:
    // A stream sink of its own over `out`: for a test's stream or a tool's standard output.
    // Parts that write from several threads share one Log's sink instead.
    Log(std::ostream& out);
    explicit Log(std::shared_ptr<LogSink> sink, std::string_view area = {});

    // The same sink, lines prefixed "[area] " (none when area is empty).
    Log area(std::string_view area) const { return Log(_sink, area); }
    void line(std::string_view text) const;
    // Inside a catch block: "[area] what: <exception type>: <message>", so that nothing is
    // swallowed without a word.
    void swallowed(std::string_view what) const;

private:
    std::shared_ptr<LogSink> _sink;
    std::string _prefix;  // "[area] " or empty
};

// The exception being handled as "type: message" (only inside a catch block).
std::string describe_current_exception();

}  // namespace krv
