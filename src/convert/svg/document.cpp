// Reading the XML with libxml2 into the reader's own tree, and the style cascade's declarations.
#include "convert/svg/document.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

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

// What stopped the parse: the first error libxml2 reports (it goes on and reports its echoes),
// or a fault the reader finds itself in an entity.
struct FirstError {
    std::optional<messages::XmlFault> fault;
    int code = 0;  // libxml2's, when it found the fault
    int line = 0;
};

// The internal entities a document may expand, counted in the characters their expansion adds;
// more than any drawing needs, and a bound on the parser's time and memory.
constexpr std::size_t kMaxEntityCharacters = std::size_t{8} << 20;
constexpr int kMaxEntityNesting = 32;

// The parse's own state, reached from libxml2's callbacks through the context's _private.
struct ParseState {
    FirstError first;
    std::size_t entityCharacters = 0;
    std::map<const xmlEntity*, std::size_t> expandedSize;
};

ParseState& stateOf(void* context) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void keepFirstError(void* userData, xmlErrorPtr error) {
    FirstError& first = stateOf(userData).first;
    if (first.fault || error == nullptr || error->level < XML_ERR_ERROR) return;
    first.code = error->code;
    first.fault = messages::XmlFault::NotWellFormed;
    first.line = error->line;
}

void stop(void* context, messages::XmlFault fault) {
    const auto parser = static_cast<xmlParserCtxtPtr>(context);
    FirstError& first = stateOf(context).first;
    if (!first.fault) {
        first.fault = fault;
        first.line = xmlSAX2GetLineNumber(context);
    }
    xmlStopParser(parser);
}

bool isExternal(const xmlEntity* entity) {
    return entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY ||
           entity->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY ||
           entity->etype == XML_EXTERNAL_PARAMETER_ENTITY;
}

// The characters an internal entity stands for once every entity inside it is expanded; beyond
// the budget for an entity nested too deep.
std::size_t expandedSize(ParseState& state, xmlDocPtr doc, const xmlEntity* entity, int depth) {
    if (const auto known = state.expandedSize.find(entity); known != state.expandedSize.end())
        return known->second;
    if (depth > kMaxEntityNesting || entity->content == nullptr) return kMaxEntityCharacters + 1;
    const std::string_view content(reinterpret_cast<const char*>(entity->content));
    std::size_t size = 0;
    for (std::size_t at = 0; at < content.size() && size <= kMaxEntityCharacters; ++at) {
        const std::size_t end = content.find(';', at);
        if (content[at] != '&' || end == std::string_view::npos || content[at + 1] == '#') {
            ++size;
            continue;
        }
        const std::string name(content.substr(at + 1, end - at - 1));
        const xmlEntity* inner =
            xmlGetDocEntity(doc, reinterpret_cast<const xmlChar*>(name.c_str()));
        size += inner == nullptr ? end - at + 1 : expandedSize(state, doc, inner, depth + 1);
        at = end;
    }
    state.expandedSize[entity] = size;
    return size;
}

// Every reference to a general entity comes here. An external one is never read: the drawing
// is refused. An internal one is counted in what it expands to before libxml2 expands it.
xmlEntityPtr getEntity(void* context, const xmlChar* name) {
    if (xmlEntityPtr predefined = xmlGetPredefinedEntity(name)) return predefined;
    const auto parser = static_cast<xmlParserCtxtPtr>(context);
    xmlEntityPtr entity = xmlGetDocEntity(parser->myDoc, name);
    if (entity == nullptr) return nullptr;
    if (isExternal(entity)) {
        stop(context, messages::XmlFault::ExternalEntity);
        return nullptr;
    }
    ParseState& state = stateOf(context);
    state.entityCharacters += expandedSize(state, parser->myDoc, entity, 0);
    if (state.entityCharacters > kMaxEntityCharacters) {
        stop(context, messages::XmlFault::EntitiesTooLarge);
        return nullptr;
    }
    return entity;
}

xmlEntityPtr getParameterEntity(void* context, const xmlChar* name) {
    const auto parser = static_cast<xmlParserCtxtPtr>(context);
    xmlEntityPtr entity = xmlGetParameterEntity(parser->myDoc, name);
    if (entity != nullptr && isExternal(entity)) {
        stop(context, messages::XmlFault::ExternalEntity);
        return nullptr;
    }
    return entity;
}

xmlParserInputPtr resolveNothing(void* context, const xmlChar*, const xmlChar*) {
    stop(context, messages::XmlFault::ExternalEntity);
    return nullptr;
}

// Nothing outside the drawing is ever read: no external entity, no DTD, whatever the path.
xmlParserInputPtr loadNothing(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

messages::XmlFault faultOf(const FirstError& first) {
    if (first.code == 0) return first.fault.value_or(messages::XmlFault::NotWellFormed);
    using messages::XmlFault;
    switch (first.code) {
        case XML_ERR_NO_MEMORY:
            return XmlFault::OutOfMemory;
        case XML_ERR_DOCUMENT_EMPTY:
            return XmlFault::Empty;
        case XML_ERR_DOCUMENT_END:
            return XmlFault::ContentAfterEnd;
        case XML_ERR_TAG_NAME_MISMATCH:
            return XmlFault::EndTagMismatch;
        case XML_ERR_TAG_NOT_FINISHED:
            return XmlFault::ElementNotClosed;
        case XML_ERR_ATTRIBUTE_REDEFINED:
            return XmlFault::AttributeTwice;
        case XML_ERR_INVALID_CHAR:
        case XML_ERR_INVALID_ENCODING:
            return XmlFault::BadCharacter;
        case XML_ERR_UNSUPPORTED_ENCODING:
            return XmlFault::UnknownEncoding;
        case XML_NS_ERR_UNDEFINED_NAMESPACE:
            return XmlFault::UndeclaredPrefix;
        case XML_ERR_UNDECLARED_ENTITY:
        case XML_WAR_UNDECLARED_ENTITY:
            return XmlFault::UndeclaredEntity;
        case XML_ERR_ENTITY_LOOP:
            return XmlFault::EntityLoop;
        case XML_ERR_ENTITY_IS_EXTERNAL:
        case XML_ERR_EXT_ENTITY_STANDALONE:
            return XmlFault::ExternalEntity;
        case XML_ERR_LT_IN_ATTRIBUTE:
            return XmlFault::LessThanInAttribute;
        default:
            return XmlFault::NotWellFormed;
    }
}

// The document's tree, or a ConvertError naming the fault in the reader's words.
xmlDocPtr parsedXml(std::string_view bytes, const std::string& path) {
    static const bool loaderSet = (xmlSetExternalEntityLoader(&loadNothing), true);
    (void)loaderSet;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        throw ConvertError(
            messages::cannotReadDrawing(path, messages::xmlFault(messages::XmlFault::OutOfMemory)));
    ParseState state;
    context->_private = &state;
    context->sax->serror = &keepFirstError;
    context->sax->getEntity = &getEntity;
    context->sax->getParameterEntity = &getParameterEntity;
    context->sax->resolveEntity = &resolveNothing;
    context->sax->externalSubset = nullptr;
    // Internal entities are expanded in place, as counted by getEntity; nothing is fetched.
    xmlDocPtr xml =
        xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOCDATA);
    const bool wellFormed = xml != nullptr && context->wellFormed != 0 && !state.first.fault;
    xmlFreeParserCtxt(context);
    if (!wellFormed) {
        if (xml != nullptr) xmlFreeDoc(xml);
        throw ConvertError(messages::malformedDrawing(path, std::max(1, state.first.line),
                                                      messages::xmlFault(faultOf(state.first))));
    }
    return xml;
}

}  // namespace

std::string_view Element::attribute(std::string_view key) const {
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string_view() : std::string_view(found->second);
}

std::string_view hrefOf(const Element& element) {
    const std::string_view xlink = element.attribute("xlink:href");
    return xlink.empty() ? element.attribute("href") : xlink;
}

bool isStyleProperty(std::string_view name) {
    return std::find(kProperties.begin(), kProperties.end(), name) != kProperties.end();
}

bool isInherited(std::string_view name) {
    return std::find(kNotInherited.begin(), kNotInherited.end(), name) == kNotInherited.end();
}

Document Document::parse(std::string_view bytes, const std::string& path) {
    xmlDocPtr xml = parsedXml(bytes, path);
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> owned(xml, xmlFreeDoc);

    const xmlNode* rootNode = xmlDocGetRootElement(xml);
    if (rootNode == nullptr || prefixOf(rootNode->ns) != "" ||
        std::string_view(reinterpret_cast<const char*>(rootNode->name)) != "svg") {
        throw ConvertError(messages::malformedDrawing(
            path, rootNode ? xmlGetLineNo(rootNode) : 1,
            "the root element is <" +
                messages::shownPiece(rootNode ? reinterpret_cast<const char*>(rootNode->name)
                                              : "") +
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
            if ((type.empty() || type == "text/css") && !sheet.addRules(element->text)) {
                throw ConvertError(messages::malformedDrawing(
                    path, element->line,
                    "more than " + std::to_string(StyleSheet::kMaxRules) + " style rules"));
            }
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
        std::optional<std::vector<std::pair<std::string, std::string>>> matched =
            sheet.declarationsFor(*element);
        if (!matched) {
            throw ConvertError(messages::malformedDrawing(
                path, element->line, "style rules that would take too long to match"));
        }
        auto declarations = std::move(*matched);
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
