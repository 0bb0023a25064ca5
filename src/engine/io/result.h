// A value or the reason there is none. Parsers of outside input (files, frames, URLs, pictures)
// return this instead of throwing, so the caller has to look at the failure and the frame loop
// never sees an exception from bad input.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace engine {

struct Failure {
    std::string message;
};

inline Failure Fail(std::string message) {
    return Failure{std::move(message)};
}

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state));
    }
    T value_or(T fallback) const { return ok() ? std::get<0>(state) : std::move(fallback); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The reason of a failed result; empty for a value.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state).message;
    }

private:
    std::variant<T, Failure> state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failed(true), reason(std::move(failure.message)) {}

    bool ok() const { return !failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return reason; }

private:
    bool failed = false;
    std::string reason;
};

} // namespace engine
