// An SVG file as a tree of elements, each with its attributes and its declared style
// (presentation attributes, then <style> rules, then the style attribute).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace steptrace::convert::svg {

struct Element {
    std::string name;  // the local name of an SVG element; others get a "foreign:" prefix
    std::int64_t line = 0;
    // By local name; xlink's and Inkscape's attributes as "xlink:href", "inkscape:label".
    std::map<std::string, std::string, std::less<>> attributes;
    std::map<std::string, std::string, std::less<>> declared;  // style properties
    std::string text;  // the character data of a style element, spaces collapsed
    // A text element's or span's content in order: its character data as written, and its
    // child elements (spans) where they stand.
    struct Piece {
        std::string characters;
        const Element* span = nullptr;
    };
    std::vector<Piece> content;
    Element* parent = nullptr;
    std::vector<Element*> children;

    // The attribute's value, or "" when it has none.
    std::string_view attribute(std::string_view key) const;
    bool has(std::string_view key) const { return attributes.find(key) != attributes.end(); }
};

class Document {
public:
    // Parses `bytes` with libxml2; throws ConvertError naming `path` and the line for malformed
    // XML, a root that is not <svg>, or more elements than a drawing may have.
    static Document parse(std::string_view bytes, const std::string& path);

    const Element& root() const { return *elements_.front(); }
    // The element with this id (the first one), or nullptr.
    const Element* byId(std::string_view id) const;
    // The element a reference "#id", "url(#id)" or "url('#id')" names, or nullptr.
    const Element* referenced(std::string_view reference) const;

private:
    std::vector<std::unique_ptr<Element>> elements_;
    std::map<std::string, const Element*, std::less<>> ids_;
};

// Where a use, a gradient or a pattern points: xlink:href, else href.
std::string_view hrefOf(const Element& element);

// The properties a style may set, and whether children inherit them.
bool isStyleProperty(std::string_view name);
bool isInherited(std::string_view name);

}  // namespace steptrace::convert::svg
