#pragma once
// The outcome of a step of the update server: a value, or the reason there is none. Failures travel
// between our own functions as values; nothing is thrown.

#include <QString>

#include <optional>
#include <utility>

namespace updateserver {

template <typename T> class Result {
public:
    static Result success(T value)
    {
        Result result;
        result.value_ = std::move(value);
        return result;
    }
    static Result failure(QString message)
    {
        Result result;
        result.message_ = std::move(message);
        return result;
    }

    bool ok() const { return value_.has_value(); }
    const T &value() const { return *value_; }
    T &value() { return *value_; }
    // Why there is no value; empty on success.
    const QString &message() const { return message_; }

private:
    Result() = default;
    std::optional<T> value_;
    QString message_;
};

// A step that gives nothing back but may fail.
struct Done {};
using Outcome = Result<Done>;

inline Outcome succeeded()
{
    return Outcome::success(Done{});
}

} // namespace updateserver
