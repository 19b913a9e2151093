// SVG number syntax.
#include "convert/svg/numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace steptrace::convert::svg {

namespace {

// Scans numbers out of attribute text without copying it. NumberScanner keeps a view and a
// position that its calls move forward; a failed read may pass spaces but leaves the token itself
// in place. numberList alternates number and skipSeparator until a read fails, and since each
// number takes at least one character, the loop ends.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void NumberScanner::skipSpaces() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
}

void NumberScanner::skipSeparator() {
    skipSpaces();
    if (at_ < text_.size() && text_[at_] == ',') ++at_;
    skipSpaces();
}

bool NumberScanner::atEnd() {
    skipSpaces();
    return at_ >= text_.size();
}

char NumberScanner::peek() {
    return atEnd() ? '\0' : text_[at_];
}

// Finds the token's end first and converts afterwards, so that at_ passes it only on success. A
// number stops where the next can begin: "1.5.5" reads as 1.5 and then .5, "3-2" as 3 and then -2.
std::optional<double> NumberScanner::number() {
    skipSpaces();
    std::size_t end = at_;
    if (end < text_.size() && (text_[end] == '+' || text_[end] == '-')) ++end;
    const std::size_t digitsFrom = end;
    while (end < text_.size() && isDigit(text_[end])) ++end;
    bool digits = end > digitsFrom;
    if (end < text_.size() && text_[end] == '.') {
        const std::size_t fractionFrom = ++end;
        while (end < text_.size() && isDigit(text_[end])) ++end;
        // Digits on one side of the point are enough: ".5" and "5." are numbers, "." is not.
        digits = digits || end > fractionFrom;
    }
    if (!digits) return std::nullopt;
    // An exponent only when digits follow it ("1em" is one and a unit).
    if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-'))
            ++exponent;
        if (exponent < text_.size() && isDigit(text_[exponent])) {
            end = exponent;
            while (end < text_.size() && isDigit(text_[end])) ++end;
        }
    }
    std::string_view digitsText = text_.substr(at_, end - at_);
    // std::from_chars accepts a minus sign but no plus, so the plus is dropped first.
    if (!digitsText.empty() && digitsText.front() == '+') digitsText.remove_prefix(1);
    double value = 0.0;
    const auto [ptr, error] =
        std::from_chars(digitsText.data(), digitsText.data() + digitsText.size(), value);
    // A value beyond the range of double, such as 1e999, counts as no number.
    if (error != std::errc() || ptr != digitsText.data() + digitsText.size() ||
        !std::isfinite(value))
        return std::nullopt;
    at_ = end;
    return value;
}

std::optional<bool> NumberScanner::flag() {
    skipSpaces();
    // Takes one character only, so that "11" reads as two flags in an arc written without
    // separators.
    if (at_ < text_.size() && (text_[at_] == '0' || text_[at_] == '1')) return text_[at_++] == '1';
    return std::nullopt;
}

std::vector<double> numberList(std::string_view text) {
    NumberScanner scanner(text);
    std::vector<double> numbers;
    while (const std::optional<double> value = scanner.number()) {
        numbers.push_back(*value);
        scanner.skipSeparator();
    }
    return numbers;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace steptrace::convert::svg
