/*
 * Turns messages and caught exceptions into prefixed lines and hands them to a shared sink. Log
 * adds the area prefix, and the sink takes its own lock for each line. Exception text comes from
 * rethrowing the exception currently being handled.
 */
#include "core/log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <ostream>
#include <typeinfo>

namespace krv {

namespace {

std::string demangle(const char* name) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, so it is released with free and not delete.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return (status == 0 && out) ? std::string(out.get()) : std::string(name);
}

}  // namespace

void StreamLogSink::write_line(std::string_view line) {
    std::lock_guard lock(_mutex);
    _out << line << '\n' << std::flush;
}

void MemoryLogSink::write_line(std::string_view line) {
    std::lock_guard lock(_mutex);
    _lines.emplace_back(line);
}

std::vector<std::string> MemoryLogSink::lines() const {
    std::lock_guard lock(_mutex);
    // The copy is made before the lock is released, so the caller's list is unaffected by later
    // writes.
    return _lines;
}

Log::Log(std::ostream& out) : _sink(std::make_shared<StreamLogSink>(out)) {}

Log::Log(std::shared_ptr<LogSink> sink, std::string_view area)
    : _sink(std::move(sink)), _prefix(area.empty() ? std::string{} : "[" + std::string(area) + "] ") {}

void Log::line(std::string_view text) const {
    // Building the string can throw as well, so it happens inside the try.
    try {
        _sink->write_line(_prefix + std::string(text));
    } catch (...) {
        // A diagnostic that cannot be written has nowhere else to go.
    }
}

void Log::swallowed(std::string_view what) const {
    line(std::string(what) + ": " + describe_current_exception());
}

std::string describe_current_exception() {
    try {
        // Rethrows the exception being handled to learn its type; with none in progress this would
        // call std::terminate.
        throw;
    } catch (const std::exception& e) {
        // std::exception is polymorphic, so typeid on the reference names the derived type
        // actually thrown.
        return demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return (type ? demangle(type->name()) : std::string("unknown")) + ": ";
    }
}

}  // namespace krv
