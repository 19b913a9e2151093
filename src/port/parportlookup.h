// Finding the Linux parallel port that sits at a base I/O address, from what /proc lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace steptrace {

// The ppdev device of the port whose `<procRoot>/sys/dev/parport/parportN/base-addr` starts
// with `base` (written in decimal, e.g. "888\t1912" for 0x378): "<devRoot>/parportN".
// Nothing when no listed port has that base; malformed entries are passed over.
std::optional<std::string> findParportDevice(std::uint16_t base,
                                             const std::string& procRoot = "/proc",
                                             const std::string& devRoot = "/dev");

// Whether `<procRoot>/ioports` has a range starting at `base` that a parport driver owns,
// e.g. "  0378-037a : parport0". Only root reads the real addresses there; everyone else
// sees 0000-0000 ranges, and so finds nothing.
bool parportRangeListed(std::uint16_t base, const std::string& procRoot = "/proc");

}  // namespace steptrace
