#pragma once
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace krv {

// A value shared by threads, read and written whole under its own small lock.
template <class T>
class Guarded {
public:
    T get() const {
        std::lock_guard lock(_mutex);
        return _value;
    }
    void set(T value) {
        std::lock_guard lock(_mutex);
        _value = std::move(value);
    }
    template <class F>
    auto with(F&& fn) {
        std::lock_guard lock(_mutex);
        return fn(_value);
    }

private:
    mutable std::mutex _mutex;
    T _value{};
};

// The action test fields: written by the test runs on the UI thread, read by the worker.
struct ActionTestState {
    std::atomic<bool> _action_test_active{false};
    std::atomic<long long> _action_test_generation{0};
    Guarded<std::string> _action_test_action_id;
};

// Ids of actions deleted since the last connection start or profile import.
class DeletedActionIds {
public:
    void add(const std::string& id) {
        _ids.with([&](auto& s) { s.insert(id); });
    }
    bool contains(const std::string& id) const { return _ids.get().count(id) > 0; }
    void clear() {
        _ids.with([](auto& s) { s.clear(); });
    }

private:
    mutable Guarded<std::set<std::string>> _ids;
};

// Where the sound of the running repetition plays: the mixer channel, or the music stream.
// The player records it when playback starts; stop_current_action_audio reads it.
class ActionAudioState {
public:
    void set_channel(std::optional<int> channel) {
        std::lock_guard lock(_mutex);
        _action_audio_channel = channel;
    }
    void set_music(bool on) {
        std::lock_guard lock(_mutex);
        _action_audio_music = on;
    }
    void set_current_action(const std::string& id) {
        std::lock_guard lock(_mutex);
        _current_action_id = id;
    }
    std::string current_action() const {
        std::lock_guard lock(_mutex);
        return _current_action_id;
    }
    std::optional<int> channel() const {
        std::lock_guard lock(_mutex);
        return _action_audio_channel;
    }
    bool music() const {
        std::lock_guard lock(_mutex);
        return _action_audio_music;
    }
    // Forgets the channel and clears the music flag.
    void forget_audio() {
        std::lock_guard lock(_mutex);
        _action_audio_channel.reset();
        _action_audio_music = false;
    }

private:
    mutable std::mutex _mutex;
    std::string _current_action_id;
    std::optional<int> _action_audio_channel;
    bool _action_audio_music = false;
};

}  // namespace krv
