// Simple CSS for <style> and the style attribute: type, class and id selectors.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace steptrace::convert::svg {

struct Element;

// "name: value; ..." as pairs, names in lower case; malformed declarations are left out.
std::vector<std::pair<std::string, std::string>> parseDeclarations(std::string_view text);

class StyleSheet {
public:
    // Bounds on a sheet's memory and on the work of matching it: rules kept, and rules looked at
    // plus declarations given out over a whole document.
    static constexpr std::size_t kMaxRules = 100000;
    static constexpr std::size_t kMaxMatchingWork = 10000000;

    // Adds the rules of a <style> element's text; selectors it cannot match (combinators,
    // pseudo-classes, attributes) are left out, and so are at-rules. Returns false, keeping the
    // rules up to the bound, when the sheet would hold more than kMaxRules.
    bool addRules(std::string_view css);
    // The declarations that match `element`, lowest specificity first (later rules after
    // earlier ones of the same specificity); none once the matching work of the document would
    // pass kMaxMatchingWork.
    std::optional<std::vector<std::pair<std::string, std::string>>> declarationsFor(
        const Element& element);

private:
    struct Rule {
        std::string type, id;  // "" or "*": any
        std::vector<std::string> classes;
        int specificity = 0;
        std::size_t order = 0;
        std::size_t block = 0;  // its declarations, shared by the selectors of one block
    };
    void index(std::size_t rule);

    std::vector<Rule> rules_;
    std::vector<std::vector<std::pair<std::string, std::string>>> blocks_;
    // The rules that can match an element, by the one thing each needs most: its id, its first
    // class, its type; the rest match any element.
    std::map<std::string, std::vector<std::size_t>, std::less<>> byId_, byClass_, byType_;
    std::vector<std::size_t> universal_;
    std::size_t work_ = 0;
};

}  // namespace steptrace::convert::svg
