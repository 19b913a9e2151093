// The uses that reach themselves: a use whose drawing, through groups and other uses, comes
// back to it is in error and draws nothing at all, as browsers and resvg draw it.
#pragma once

#include <unordered_set>

#include "convert/svg/document.h"

namespace steptrace::convert::svg {

// Every use of `document` that lies on a cycle of the graph in which an element leads to its
// children (a use: to its target instead). Linear in the elements and references.
std::unordered_set<const Element*> usesInCycles(const Document& document);

}  // namespace steptrace::convert::svg
