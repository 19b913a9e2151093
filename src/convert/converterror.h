// The converter's errors: a drawing it cannot convert, and a plan the twin contradicts.
#pragma once

#include <stdexcept>

namespace steptrace::convert {

// Bad input: an unreadable or unknown file, a malformed drawing, nothing to draw, too many
// records. The message is one line for the operator.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The twin did not do what the planner predicted: a fault in the converter, never the input.
class ConvertInternalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The caller's progress hook asked the conversion to stop.
class ConvertCancelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace steptrace::convert
