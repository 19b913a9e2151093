// Reading the XML with libxml2 into the reader's own tree, and the style cascade's declarations.
#include "convert/svg/document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>

#include "convert/converterror.h"
#include "convert/svg/numbers.h"
#include "convert/svg/stylesheet.h"
#include "text/messages.h"

namespace steptrace::convert::svg {

namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
// More elements than any drawing a plotter draws; a bound on the reader's work and memory.
constexpr std::size_t kMaxElements = 200000;

constexpr std::array<std::string_view, 26> kProperties = {
    "fill",         "fill-opacity",   "fill-rule",        "stroke",
    "stroke-width", "stroke-opacity", "stroke-dasharray", "stroke-dashoffset",
    "opacity",      "display",        "visibility",       "clip-path",
    "clip-rule",    "mask",           "filter",           "marker-start",
    "marker-mid",   "marker-end",     "font-size",        "text-anchor",
    "overflow",     "color",          "font-family",      "font-weight",
    "font-style",   "stroke-linecap"};

constexpr std::array<std::string_view, 6> kNotInherited = {"opacity", "display", "clip-path",
                                                           "mask",    "filter",  "overflow"};

std::string prefixOf(const xmlNs* ns) {
    if (ns == nullptr || ns->href == nullptr) return "";
    const std::string_view href = reinterpret_cast<const char*>(ns->href);
    if (href == kSvgNamespace) return "";
    if (href == "http://www.w3.org/1999/xlink") return "xlink:";
    if (href == "http://www.inkscape.org/namespaces/inkscape") return "inkscape:";
    if (href == "http://www.w3.org/XML/1998/namespace") return "xml:";
    return "foreign:";
}

// Character data with its runs of spaces made one space, as text is laid out by default.
std::string collapsedText(const xmlNode* node) {
    std::string text;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            for (const char* c = reinterpret_cast<const char*>(child->content); c && *c; ++c) {
                const bool space = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r';
                if (space && (text.empty() || text.back() == ' ')) continue;
                text += space ? ' ' : *c;
            }
        } else if (child->type == XML_ELEMENT_NODE) {
            text += collapsedText(child);
        }
    }
    return text;
}

// Geometry that a style may set as well as an attribute.
bool isGeometryProperty(std::string_view name) {
    static constexpr std::string_view kGeometry[] = {"x",  "y",  "width", "height", "rx",
                                                     "ry", "cx", "cy",    "r",      "transform"};
    return std::find(std::begin(kGeometry), std::end(kGeometry), name) != std::end(kGeometry);
}

struct FirstError {
    std::string message;
    int line = 0;
};

void keepFirstError(void* userData, xmlErrorPtr error) {
    auto* first = static_cast<FirstError*>(static_cast<xmlParserCtxtPtr>(userData)->_private);
    if (!first->message.empty() || error == nullptr || error->level < XML_ERR_ERROR) return;
    first->message = error->message != nullptr ? error->message : "not well-formed XML";
    while (!first->message.empty() &&
           (first->message.back() == '\n' || first->message.back() == ' '))
        first->message.pop_back();
    first->line = error->line;
}

}  // namespace

std::string_view Element::attribute(std::string_view key) const {
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string_view() : std::string_view(found->second);
}

bool isStyleProperty(std::string_view name) {
    return std::find(kProperties.begin(), kProperties.end(), name) != kProperties.end();
}

bool isInherited(std::string_view name) {
    return std::find(kNotInherited.begin(), kNotInherited.end(), name) == kNotInherited.end();
}

Document Document::parse(std::string_view bytes, const std::string& path) {
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) throw ConvertError(messages::cannotReadDrawing(path, "out of memory"));
    // The first error is the one that names the fault; libxml2 goes on and reports its echoes.
    FirstError first;
    context->_private = &first;
    context->sax->serror = &keepFirstError;
    // Entities are expanded (libxml2 bounds their growth); nothing is fetched from the network.
    xmlDocPtr xml =
        xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOCDATA);
    if (xml == nullptr || context->wellFormed == 0) {
        if (xml != nullptr) xmlFreeDoc(xml);
        xmlFreeParserCtxt(context);
        throw ConvertError(messages::malformedDrawing(
            path, std::max(1, first.line),
            first.message.empty() ? "not well-formed XML" : first.message));
    }
    xmlFreeParserCtxt(context);
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> owned(xml, xmlFreeDoc);

    const xmlNode* rootNode = xmlDocGetRootElement(xml);
    if (rootNode == nullptr || prefixOf(rootNode->ns) != "" ||
        std::string_view(reinterpret_cast<const char*>(rootNode->name)) != "svg") {
        throw ConvertError(messages::malformedDrawing(
            path, rootNode ? xmlGetLineNo(rootNode) : 1,
            "the root element is <" +
                std::string(rootNode ? reinterpret_cast<const char*>(rootNode->name) : "") +
                ">, not <svg>"));
    }

    Document document;
    StyleSheet sheet;
    const auto build = [&](auto& self, const xmlNode* node, Element* parent) -> void {
        if (document.elements_.size() >= kMaxElements) {
            throw ConvertError(messages::malformedDrawing(
                path, xmlGetLineNo(node),
                "more than " + std::to_string(kMaxElements) + " elements"));
        }
        auto element = std::make_unique<Element>();
        element->name = prefixOf(node->ns) + reinterpret_cast<const char*>(node->name);
        element->line = xmlGetLineNo(node);
        element->parent = parent;
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
            element->attributes[prefixOf(attribute->ns) +
                                reinterpret_cast<const char*>(attribute->name)] =
                value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
        }
        if (element->name == "style") {
            element->text = collapsedText(node);
            const std::string_view type = element->attribute("type");
            if (type.empty() || type == "text/css") sheet.addRules(element->text);
        }
        Element* raw = element.get();
        document.elements_.push_back(std::move(element));
        if (parent != nullptr) parent->children.push_back(raw);
        if (const std::string_view id = raw->attribute("id"); !id.empty())
            document.ids_.emplace(std::string(id), raw);
        bool inText = false;
        for (const Element* above = raw; above != nullptr; above = above->parent)
            inText = inText || above->name == "text";
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                self(self, child, raw);
                if (inText) raw->content.push_back({"", raw->children.back()});
            } else if (inText &&
                       (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)) {
                raw->content.push_back({reinterpret_cast<const char*>(child->content), nullptr});
            }
        }
    };
    build(build, rootNode, nullptr);

    // The cascade: presentation attributes, then the sheet's rules, then the style attribute.
    for (const auto& element : document.elements_) {
        for (const auto& [name, value] : element->attributes) {
            if (isStyleProperty(name)) element->declared[name] = std::string(trimmed(value));
        }
        auto declarations = sheet.declarationsFor(*element);
        const auto inStyle = parseDeclarations(element->attribute("style"));
        declarations.insert(declarations.end(), inStyle.begin(), inStyle.end());
        for (const auto& [name, value] : declarations) {
            if (name == "marker") {
                for (const char* which : {"marker-start", "marker-mid", "marker-end"})
                    element->declared[which] = value;
            } else if (isStyleProperty(name)) {
                element->declared[name] = value;
            } else if (isGeometryProperty(name)) {
                element->attributes[name] = value;  // a style's geometry outranks the attribute
            }
        }
    }
    return document;
}

const Element* Document::byId(std::string_view id) const {
    const auto found = ids_.find(id);
    return found == ids_.end() ? nullptr : found->second;
}

const Element* Document::referenced(std::string_view reference) const {
    reference = trimmed(reference);
    if (reference.starts_with("url(")) {
        const std::size_t close = reference.find(')');
        if (close == std::string_view::npos) return nullptr;
        reference = trimmed(reference.substr(4, close - 4));
        if (reference.size() >= 2 && (reference.front() == '\'' || reference.front() == '"') &&
            reference.back() == reference.front())
            reference = reference.substr(1, reference.size() - 2);
    }
    if (!reference.starts_with('#')) return nullptr;
    return byId(reference.substr(1));
}

}  // namespace steptrace::convert::svg
