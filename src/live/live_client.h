#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "live/event_value.h"

namespace krv::live {

enum class EventKind { connect, comment, gift, like, follow, share, subscribe, sub_notify };

// The room's user does not exist.
class UserNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The user exists but is not live.
class LiveNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The client cannot be made at all (a missing platform component), or connect() finds the
// component turning it away: what() is a text for the user, shown instead of the general
// connection error.
class ClientUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Any other failure of connect() throws another std::exception.

using EventHandler = std::function<void(const Value& event)>;

// A client of one live room. Handlers run on the thread that runs connect(), one at a
// time, in arrival order; the connect handler receives a null value.
class Client {
public:
    virtual ~Client() = default;
    virtual void on(EventKind kind, EventHandler handler) = 0;
    // Blocks until the room's connection ends (normally returns); throws UserNotFound,
    // LiveNotFound or another std::exception when it cannot connect.
    virtual void connect() = 0;
    // Callable from any thread while connect() waits: connect() then returns soon.
    virtual void stop() = 0;
    virtual void close() = 0;
};

// Makes a client for a user name (unique_id, without "@").
class ClientFactory {
public:
    virtual ~ClientFactory() = default;
    virtual std::unique_ptr<Client> create(const std::string& unique_id) = 0;
};

}  // namespace krv::live
