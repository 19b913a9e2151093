// Reading SVG's numbers: a cursor over attribute text that takes numbers, separators and flags.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace steptrace::convert::svg {

class NumberScanner {
public:
    explicit NumberScanner(std::string_view text) : text_(text) {}

    void skipSpaces();
    // Spaces, then at most one comma with spaces around it.
    void skipSeparator();
    bool atEnd();
    // The next character after spaces, or '\0' at the end.
    char peek();
    void advance() { ++at_; }
    // A number in SVG's syntax (sign, digits, fraction, exponent); none, and nothing taken,
    // when there is none here.
    std::optional<double> number();
    // An arc flag: a single '0' or '1'.
    std::optional<bool> flag();
    std::string_view rest() const { return text_.substr(at_); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// A list of numbers separated by spaces or commas; stops at the first thing that is not one.
std::vector<double> numberList(std::string_view text);

// The text without spaces at either end.
std::string_view trimmed(std::string_view text);

}  // namespace steptrace::convert::svg
