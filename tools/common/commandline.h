// What the tools' command lines share: the usage error, the port bases and the speed names.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace steptrace::tools {

// A command line the tool cannot follow: the tool prints the message and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The base of a "Port setting" menu item, named as the menu names it (378, 3BC or 3bc, 278,
// 268). Throws UsageError for any other name.
std::uint16_t portBaseOf(std::string_view name);

// Whether a tool takes "normal", the speed no menu item names, by that name.
enum class NormalSpeed { Refused, Taken };

// The factor of the speed `name`. Throws UsageError, naming the speeds taken, for any other.
double speedFactorOf(std::string_view name, NormalSpeed normal);

}  // namespace steptrace::tools
