// Simple CSS for <style> and the style attribute: type, class and id selectors.
#pragma once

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
    // Adds the rules of a <style> element's text; selectors it cannot match (combinators,
    // pseudo-classes, attributes) are left out, and so are at-rules.
    void addRules(std::string_view css);
    // The declarations that match `element`, lowest specificity first (later rules after
    // earlier ones of the same specificity).
    std::vector<std::pair<std::string, std::string>> declarationsFor(const Element& element) const;

private:
    struct Rule {
        std::string type, id;  // "" or "*": any
        std::vector<std::string> classes;
        int specificity = 0;
        std::size_t order = 0;
        std::vector<std::pair<std::string, std::string>> declarations;
    };
    std::vector<Rule> rules_;
};

}  // namespace steptrace::convert::svg
