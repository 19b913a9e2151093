// Parsing and matching simple CSS rules.
#include "convert/svg/stylesheet.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <sstream>

#include "convert/svg/document.h"
#include "convert/svg/numbers.h"

namespace steptrace::convert::svg {

namespace {

// The characters go through unsigned char because std::tolower is undefined for negative values,
// which bytes beyond ASCII can have where char is signed.
std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Copies the text without its comments, putting nothing in their place; one that is never closed
// swallows the rest.
std::string withoutComments(std::string_view css) {
    std::string text;
    for (std::size_t i = 0; i < css.size(); ++i) {
        if (css.compare(i, 2, "/*") == 0) {
            const std::size_t end = css.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 1;
            continue;
        }
        text += css[i];
    }
    return text;
}

// Looks a key up without adding it, as operator[] would; null means that no rule is filed under
// it. The maps compare with std::less<>, so a string_view needs no temporary string.
template <typename Map>
const std::vector<std::size_t>* rulesOf(const Map& map, std::string_view key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// Any other character, such as a space, ">", ":" or "[", ends a name; that is how addRules()
// notices selectors it does not support.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parseDeclarations(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> declarations;
    const std::string css = withoutComments(text);
    std::size_t from = 0;
    // A last declaration without ";" runs to the end of the text: for "fill:red" `end` is 8,
    // `from` becomes 9 and the loop stops.
    while (from <= css.size()) {
        std::size_t end = css.find(';', from);
        if (end == std::string::npos) end = css.size();
        const std::string_view declaration = std::string_view(css).substr(from, end - from);
        // Only the first colon divides name from value; later ones belong to the value.
        const std::size_t colon = declaration.find(':');
        if (colon != std::string_view::npos) {
            std::string_view value = trimmed(declaration.substr(colon + 1));
            // The mark is cut off along with whatever follows it: "red !important" gives "red".
            if (const std::size_t important = value.find("!important");
                important != std::string_view::npos)
                value = trimmed(value.substr(0, important));
            const std::string name = lowered(trimmed(declaration.substr(0, colon)));
            if (!name.empty() && !value.empty())
                declarations.emplace_back(name, std::string(value));
        }
        from = end + 1;
    }
    return declarations;
}

bool StyleSheet::addRules(std::string_view text) {
    const std::string css = withoutComments(text);
    std::size_t at = 0;
    while (at < css.size()) {
        const std::size_t open = css.find('{', at);
        if (open == std::string::npos) return true;
        std::size_t close = css.find('}', open);
        // A block left open at the end of the sheet is read as if it closed there.
        if (close == std::string::npos) close = css.size();
        const std::string_view prelude = trimmed(std::string_view(css).substr(at, open - at));
        auto declarations =
            parseDeclarations(std::string_view(css).substr(open + 1, close - open - 1));
        at = close + 1;
        if (prelude.empty() || prelude.front() == '@') {
            // An at-rule with a block inside (@media): skip to its end.
            if (!prelude.empty()) {
                // The "}" found above may close only an inner rule, so braces are counted from the
                // at-rule's own "{". For "@media print { a { } b { } }" the depth goes 1, 2, 1, 2,
                // 1, 0 and reading resumes after the last brace.
                int depth = 1;
                std::size_t i = open + 1;
                for (; i < css.size() && depth > 0; ++i)
                    depth += css[i] == '{' ? 1 : css[i] == '}' ? -1 : 0;
                at = i;
            }
            continue;
        }
        // The block is stored once and its index given to each rule made from the selector list:
        // "rect, .a { ... }" makes two rules sharing one block.
        const std::size_t block = blocks_.size();
        blocks_.push_back(std::move(declarations));
        std::stringstream selectors{std::string(prelude)};
        std::string selector;
        while (std::getline(selectors, selector, ',')) {
            const std::string_view simple = trimmed(selector);
            Rule rule;
            std::size_t i = 0;
            bool supported = !simple.empty();
            // Reads one part a turn, with nothing allowed between parts. "rect.a#b" gives type
            // "rect", class "a" and id "b", with specificity 1 + 10 + 100 = 111.
            while (supported && i < simple.size()) {
                const char kind = simple[i];
                const std::size_t nameFrom = (kind == '.' || kind == '#') ? i + 1 : i;
                std::size_t nameEnd = nameFrom;
                if (kind == '*') {
                    nameEnd = nameFrom + 1;
                } else {
                    while (nameEnd < simple.size() && isNameChar(simple[nameEnd])) ++nameEnd;
                }
                // No name here means an unsupported character, or a "." or "#" with nothing after
                // it.
                if (nameEnd == nameFrom) {
                    supported = false;
                    break;
                }
                const std::string name(simple.substr(nameFrom, nameEnd - nameFrom));
                if (kind == '.') {
                    rule.classes.push_back(name);
                    rule.specificity += 10;
                } else if (kind == '#') {
                    rule.id = name;
                    rule.specificity += 100;
                } else if (i == 0) {
                    rule.type = name;
                    if (name != "*") rule.specificity += 1;
                } else {
                    // A type or "*" may only come first, so ".a*" is refused.
                    supported = false;
                }
                i = nameEnd;
            }
            // Only this selector is dropped; the others in the list still get their rules.
            if (!supported) continue;
            if (rules_.size() >= kMaxRules) return false;
            // Counts on over all calls, so a rule from a later sheet wins over an equally specific
            // one from an earlier sheet.
            rule.order = rules_.size();
            rule.block = block;
            rules_.push_back(std::move(rule));
            index(rules_.size() - 1);
        }
    }
    return true;
}

// Files each rule in exactly one list, so that declarationsFor() meets it at most once per
// element. A rule for ".a.b" is found under "a" alone; its other parts are checked when matching.
// The rule must already be in `rules_`.
void StyleSheet::index(std::size_t at) {
    const Rule& rule = rules_[at];
    if (!rule.id.empty()) {
        byId_[rule.id].push_back(at);
    } else if (!rule.classes.empty()) {
        byClass_[rule.classes.front()].push_back(at);
    } else if (!rule.type.empty() && rule.type != "*") {
        byType_[rule.type].push_back(at);
    } else {
        universal_.push_back(at);
    }
}

std::optional<std::vector<std::pair<std::string, std::string>>> StyleSheet::declarationsFor(
    const Element& element) {
    std::vector<std::string> classes;
    std::stringstream words{std::string(element.attribute("class"))};
    for (std::string word; words >> word;) {
        // Repeated words are dropped: with class="a a" the list for "a" would be searched twice
        // and its rules would match twice.
        if (std::find(classes.begin(), classes.end(), word) == classes.end())
            classes.push_back(word);
    }
    // `universal_` is in the list for every element, so the work bound is tested on each call. As
    // `work_` is never reset, once it has passed the bound all later calls give nothing too.
    std::vector<const std::vector<std::size_t>*> candidates = {
        rulesOf(byId_, element.attribute("id")), rulesOf(byType_, element.name), &universal_};
    for (const std::string& name : classes) candidates.push_back(rulesOf(byClass_, name));

    std::vector<const Rule*> matching;
    for (const std::vector<std::size_t>* list : candidates) {
        if (list == nullptr) continue;
        // The whole list is charged before it is walked, so a list that would pass the bound costs
        // no time.
        work_ += list->size();
        if (work_ > kMaxMatchingWork) return std::nullopt;
        for (const std::size_t at : *list) {
            const Rule& rule = rules_[at];
            // The list only vouches for one part of the selector, so type, id and all classes are
            // checked here.
            if (!rule.type.empty() && rule.type != "*" && rule.type != element.name) continue;
            if (!rule.id.empty() && rule.id != element.attribute("id")) continue;
            if (!std::all_of(rule.classes.begin(), rule.classes.end(), [&](const std::string& c) {
                    return std::find(classes.begin(), classes.end(), c) != classes.end();
                }))
                continue;
            matching.push_back(&rule);
        }
    }
    // Sorting them is work too: about n log n comparisons.
    work_ += matching.size() * static_cast<std::size_t>(std::bit_width(matching.size()));
    if (work_ > kMaxMatchingWork) return std::nullopt;
    // No two rules share an order, so the result is fully determined although std::sort is not
    // stable.
    std::sort(matching.begin(), matching.end(), [](const Rule* a, const Rule* b) {
        return a->specificity != b->specificity ? a->specificity < b->specificity
                                                : a->order < b->order;
    });
    // Names that occur in several rules are all kept; their position tells which is the stronger,
    // the last being the strongest.
    std::vector<std::pair<std::string, std::string>> declarations;
    for (const Rule* rule : matching) {
        const auto& block = blocks_[rule->block];
        work_ += block.size();
        if (work_ > kMaxMatchingWork) return std::nullopt;
        declarations.insert(declarations.end(), block.begin(), block.end());
    }
    return declarations;
}

}  // namespace steptrace::convert::svg
