// The document walk. Each element is drawn in a context (drawcontext.h); text is laid out by
// textlayout.cpp.
#include "convert/svg/renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <unordered_set>

#include "convert/converterror.h"
#include "convert/svg/colour.h"
#include "convert/svg/drawcontext.h"
#include "convert/svg/lengths.h"
#include "convert/svg/markers.h"
#include "convert/svg/numbers.h"
#include "convert/svg/outlinefont.h"
#include "convert/svg/shapes.h"
#include "convert/svg/textlayout.h"
#include "convert/svg/transformlist.h"
#include "convert/svg/usecycles.h"
#include "convert/svg/viewbox.h"
#include "text/messages.h"

namespace steptrace::convert::svg {

namespace {

// Walks an SVG document from its root and collects the painted paths in page millimetres. draw and
// drawInside choose by element name, and enter derives an element's Context (style, map, clips,
// layer) from a copy of its parent's, so siblings do not affect each other. Shapes end in
// drawShape, while text goes to layOutText, which is handed the renderer as its TextHost. The path
// list and the element and command counters are shared by the whole walk, and the content of uses
// and markers is weighed against those counters before it is drawn. Content that cannot be drawn
// ends the walk with a ConvertError.
constexpr double kMmPerPx = 25.4 / 96.0;
// Bounds on the work a document may ask for through <use> and markers: nesting, elements drawn,
// and the commands of the paths they paint (each makes a point or more once flattened). A use or
// a marker is counted in full before it is drawn, so that a fan-out is refused before it costs.
constexpr std::size_t kMaxUseDepth = 32;
constexpr std::size_t kMaxElementsDrawn = 1000000;
// Applied by draw and by weightOf, each with its own counter, since both recurse through children
// and uses.
constexpr std::size_t kMaxDepth = 1024;
constexpr std::size_t kMaxCommandsPainted = kMaxPoints;
// A layer's name is kept this long at most: it is copied to every path of the layer.
constexpr std::size_t kMaxLayerNameBytes = 256;

// The element's computed style: the parent's inherited properties, then its own declarations.
Style computedStyle(const Style& parent, const Element& element) {
    // Inherited values go in first, so that the element's own declarations replace them.
    Style style;
    for (const auto& [name, value] : parent) {
        if (isInherited(name)) style[name] = value;
    }
    // The parent's size is a plain number by now, because this function stores the computed size
    // and not the declared text.
    const double parentFontSize = number(property(parent, "font-size", ""), kDefaultFontSize);
    for (const auto& [name, value] : element.declared) {
        if (value == "inherit") {
            // Copies the parent's value even for a property that is not inherited by itself. Where
            // the parent has none, nothing is set here.
            if (const auto found = parent.find(name); found != parent.end())
                style[name] = found->second;
            continue;
        }
        if (name == "font-size") {
            // Both em and percentages of a font size refer to the parent's, so all three fields
            // hold it. Under a parent of 20, "1.5em" is stored as 30, and the same declaration on
            // a child then gives 45. Kept as text, an inherited "1.5em" would be applied again at
            // each level.
            LengthContext relative{parentFontSize, parentFontSize, parentFontSize};
            if (const auto size = parseLength(value, LengthAxis::X, relative))
                style[name] = std::to_string(*size);
            continue;
        }
        style[name] = value;
    }
    return style;
}

// The style of an element drawn away from its place (a marker's or a clip's content).
Style styleFromRoot(const Element& element) {
    if (element.parent == nullptr) return computedStyle({}, element);
    // Goes up to the root first and applies the styles on the way back down. The ancestors are
    // those of the element's place in the document, not of the place where it is drawn.
    return computedStyle(styleFromRoot(*element.parent), element);
}

// The mere presence of requiredExtensions fails an element. systemLanguage needs one English
// entry: "de, en-GB" passes, while "de" and an empty list fail.
bool passesConditions(const Element& element) {
    if (element.has("requiredExtensions")) return false;
    if (element.has("systemLanguage")) {
        std::stringstream languages{std::string(element.attribute("systemLanguage"))};
        for (std::string language; std::getline(languages, language, ',');) {
            const std::string_view name = trimmed(language);
            if (name == "en" || name.starts_with("en-")) return true;
        }
        return false;
    }
    return true;
}

bool isContainer(const Element& element) {
    return element.name == "g" || element.name == "a" || element.name == "svg" ||
           element.name == "switch";
}

bool isGraphic(const Element& element) {
    return isShape(element) || element.name == "text" || element.name == "use" ||
           element.name == "image";
}

// What a switch chooses among: an unknown or foreign element is not a candidate.
bool canBeSwitched(const Element& element) {
    return isContainer(element) || isGraphic(element) || element.name == "foreignObject";
}

// The most an element may cost to draw, each count held just past its budget at most.
struct Weight {
    // Glyphs are counted here as well, one for one with elements.
    std::size_t elements = 0;
    std::size_t commands = 0;  // of the paths its shapes paint

    void add(const Weight& more) {
        // The cap keeps the sums from wrapping when uses multiply their content level after level.
        // One past the budget is enough for checkWeight to refuse the total.
        elements = std::min(elements + more.elements, kMaxElementsDrawn + 1);
        commands = std::min(commands + more.commands, kMaxCommandsPainted + 1);
    }
};

// What a fill or a stroke resolves to. Whether it paints is decided by `colour` alone, so a server
// comes with a colour as well.
struct Paint {
    std::optional<Colour> colour;     // none: not painted
    const Element* server = nullptr;  // a gradient or pattern
};

// Serves one document for one run: run moves the paths out, and the counters are not reset. The
// document has to outlive it, since it holds a reference to the document and pointers to its
// elements.
class Renderer : private TextHost {
public:
    Renderer(const Document& document, std::string path, TextStyle text)
        : document_(document),
          path_(std::move(path)),
          text_(text),
          usesInCycles_(usesInCycles(document)) {}

    Rendered run() {
        const Element& root = document_.root();
        // The root's context is built here and not by enter, because the root sets the page size
        // and the first viewport.
        Context context;
        context.style = computedStyle({}, root);
        const LengthContext initial{};
        const std::optional<ViewBox> box = parseViewBox(root.attribute("viewBox"));
        // A percentage of no viewport reads as none: the viewBox's size instead.
        const auto pageLength = [&](const char* name, LengthAxis axis) -> std::optional<double> {
            if (root.attribute(name).ends_with('%')) return std::nullopt;
            return lengthOf(root, name, axis, initial);
        };
        std::optional<double> width = pageLength("width", LengthAxis::X);
        std::optional<double> height = pageLength("height", LengthAxis::Y);
        // A missing side follows from the viewBox's proportions: width 50 with a viewBox of 200 by
        // 100 gives height 25. Without a viewBox a single side stays single, and the page size is
        // left unset.
        if (box && !width && !height) {
            width = box->width;
            height = box->height;
        } else if (box && !width) {
            width = *height * box->width / box->height;
        } else if (box && !height) {
            height = *width * box->height / box->width;
        }
        Rendered rendered;
        if (width && height && *width > 0 && *height > 0) {
            rendered.page = {*width * kMmPerPx, *height * kMmPerPx};
        }
        // User units are CSS pixels, 96 to the inch of 25.4 mm, so a width of 96 becomes 25.4 mm
        // on the page.
        context.ctm = Affine::scale(kMmPerPx, kMmPerPx);
        if (box && width && height) {
            context.ctm = context.ctm *
                          viewBoxMap(*box, *width, *height, root.attribute("preserveAspectRatio"));
            // Inside a viewBox, percentages refer to its size and not to the page's: 50% of a
            // viewBox 200 wide is 100 user units.
            context.lengths.viewportWidth = box->width;
            context.lengths.viewportHeight = box->height;
        } else if (width && height) {
            context.lengths.viewportWidth = *width;
            context.lengths.viewportHeight = *height;
        }
        context.lengths.fontSize =
            number(property(context.style, "font-size", ""), kDefaultFontSize);
        // The negated comparison catches a NaN as well as zero and negative sizes. The page has
        // not been set in that case, so the result has neither size nor paths.
        if ((width && !(*width > 0)) || (height && !(*height > 0))) {
            return rendered;  // a page of no area shows nothing
        }
        if (!passesConditions(root)) return rendered;  // a document for another language
        drawChildren(root, context);
        rendered.paths = std::move(paths_);
        return rendered;
    }

private:
    // For content that the converter does not draw; malformed is for documents that pass a limit
    // or refer to themselves.
    [[noreturn]] void refuse(const Element& element, const std::string& what) const {
        throw ConvertError(messages::svgNotDrawn(path_, element.line, what));
    }
    [[noreturn]] void malformed(const Element& element, const std::string& what) const {
        throw ConvertError(messages::malformedDrawing(path_, element.line, what));
    }

    // The budgets: elements entered and glyphs laid out, and commands of the paths painted.
    void checkElements(const Element& element, std::size_t more) const {
        // Compares with what is left instead of adding, so that a huge `more` cannot wrap round:
        // with 999990 drawn, 10 more are accepted and 11 are refused.
        if (more > kMaxElementsDrawn - std::min(elementsDrawn_, kMaxElementsDrawn))
            malformed(element, "more than " + std::to_string(kMaxElementsDrawn) +
                                   " elements and glyphs to draw (a <use> or a marker draws its "
                                   "content again)");
    }
    void spendElements(const Element& element, std::size_t more) {
        // The check comes before the sum, so elementsDrawn_ stays within its limit.
        checkElements(element, more);
        elementsDrawn_ += more;
    }
    // What drawing `weight` more may cost, checked before any of it is drawn.
    void checkWeight(const Element& element, const Weight& weight) const {
        checkElements(element, weight.elements);
        if (weight.commands > commandsLeft())
            throw ConvertError(messages::drawingTooManyPoints(kMaxCommandsPainted));
    }
    void spendCommands(std::size_t more) override {
        // Adds first and checks afterwards, so the total may stand above the limit when this
        // throws; commandsLeft clamps it for that reason.
        commandsPainted_ += more;
        if (commandsPainted_ > kMaxCommandsPainted)
            throw ConvertError(messages::drawingTooManyPoints(kMaxCommandsPainted));
    }
    std::size_t commandsLeft() const override {
        return kMaxCommandsPainted - std::min(commandsPainted_, kMaxCommandsPainted);
    }

    // The most that drawing `element` may cost: the elements and glyphs it and its content
    // enter, what its uses draw, and the commands of the shapes among them. Each element is
    // counted once; a use on a cycle draws nothing. Counting goes as deep as drawing would, and
    // is bounded as the walk is (a long chain of uses would otherwise overflow the stack).
    const Weight& weightOf(const Element& element) {
        // std::map keeps references to its entries valid while others are added, so the reference
        // returned here survives the recursive calls that fill the map.
        if (const auto known = weights_.find(&element); known != weights_.end())
            return known->second;
        if (weightDepth_ >= kMaxDepth) nestedTooDeep(element);
        ++weightDepth_;
        weights_[&element] = {};  // while it is counted: a cycle through it adds nothing
        // The viewport of the later drawing is not known here, so the shape is built with default
        // lengths and only the number of its commands is used.
        Weight weight{1, isShape(element) ? shapePath(element, LengthContext{}).size() : 0};
        for (const Element::Piece& piece : element.content) weight.add({glyphsIn(piece), 0});
        for (const Element* child : element.children) weight.add(weightOf(*child));
        // The target's weight is added for each use that draws it, though it is worked out once. A
        // group with two uses of a ten-element group, none holding text, weighs 1 + 2 * (1 + 10) =
        // 23.
        if (element.name == "use" && !usesInCycles_.contains(&element)) {
            if (const Element* target = document_.referenced(hrefOf(element)))
                weight.add(weightOf(*target));
        }
        --weightDepth_;
        // Replaces the placeholder entered above with the full count.
        return weights_[&element] = weight;
    }

    [[noreturn]] void nestedTooDeep(const Element& element) const {
        malformed(element, "elements nested more than " + std::to_string(kMaxDepth) +
                               " deep (through <use>)");
    }

    static std::string layerName(std::string_view label) {
        if (label.size() <= kMaxLayerNameBytes) return std::string(label);
        // The limit is in bytes, so the cut steps back from UTF-8 continuation bytes to the start
        // of a character. If a three-byte character starts at byte 255, label[256] is a
        // continuation byte and the name ends after 255 bytes. Reading label[256] is within range,
        // because the label is longer than that here.
        std::size_t cut = kMaxLayerNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
        return std::string(label.substr(0, cut));
    }

    static std::optional<double> lengthOf(const Element& element, const char* name, LengthAxis axis,
                                          const LengthContext& lengths) {
        const std::string_view text = element.attribute(name);
        // An empty attribute gives none, as does text that parseLength cannot read, so callers
        // supply their default for both with value_or.
        if (text.empty()) return std::nullopt;
        return parseLength(text, axis, lengths);
    }

    void drawChildren(const Element& element, const Context& context) {
        for (const Element* child : element.children) draw(*child, context);
    }

    // The context of `element` inside `parent`, or none when it and its content draw nothing.
    std::optional<Context> enter(const Element& element, const Context& parent) {
        // Counted before the tests below, so that hidden elements use up the budget too.
        spendElements(element, 1);
        Context context = parent;
        context.style = computedStyle(parent.style, element);
        // No display and zero opacity hide the whole subtree, so the walk can stop here.
        // Visibility is left to the places that paint, since a child of a hidden group may declare
        // itself visible again.
        if (property(context.style, "display", "") == "none") return std::nullopt;
        if (number(property(context.style, "opacity", "1"), 1.0) <= 0.0) return std::nullopt;
        // Set before the clip and the shape are built, as their em lengths depend on it.
        context.lengths.fontSize =
            number(property(context.style, "font-size", ""), kDefaultFontSize);
        if (element.name != "svg")
            context.ctm = context.ctm * parseTransform(element.attribute("transform"));
        // A layer inside another replaces its name, while an ordinary group keeps the name it got
        // from its parent. A layer without a label goes by its id.
        if (element.attribute("inkscape:groupmode") == "layer") {
            const std::string_view label = element.attribute("inkscape:label");
            context.layer = layerName(label.empty() ? element.attribute("id") : label);
        }
        // Masks and filters change what is painted; a link to nothing hides the element.
        for (const char* effect : {"mask", "filter"}) {
            const std::string_view value = property(context.style, effect, "none");
            if (value == "none") continue;
            const Element* target = document_.referenced(value);
            if (target == nullptr || target->name != effect) return std::nullopt;
            // The effect is only noted here and raised when something is about to be painted, so a
            // masked group that paints nothing does not stop the conversion. The outermost effect
            // is kept, because the ones within find refusedBy set.
            if (context.refusedBy == nullptr) {
                context.refusedBy = target;
                context.refusedAs = "<" + std::string(effect) + ">";
            }
        }
        const std::string_view clip = property(context.style, "clip-path", "none");
        if (clip != "none") {
            const Element* target = document_.referenced(clip);
            if (target == nullptr || target->name != "clipPath") return std::nullopt;
            // The element's transform is already part of context.ctm, so the clip is placed in the
            // element's own user space.
            std::shared_ptr<const ClipRegion> region = clipRegion(*target, element, context);
            if (!region) return std::nullopt;
            // Clips accumulate down the tree: the copied context holds the parent's, and this one
            // joins them.
            context.clips.push_back(std::move(region));
        }
        return context;
    }

    void draw(const Element& element, const Context& parent) {
        if (!passesConditions(element)) return;
        // Definitions such as defs, symbol, marker and clipPath drop out here with all they
        // contain, so their content appears only where something refers to it.
        if (!isContainer(element) && !isGraphic(element)) return;
        // Groups within uses within groups: a bound on the walk's stack.
        if (depth_ >= kMaxDepth) nestedTooDeep(element);
        ++depth_;
        drawInside(element, parent);
        --depth_;
    }

    void drawInside(const Element& element, const Context& parent) {
        const std::optional<Context> context = enter(element, parent);
        if (!context) return;
        if (element.name == "svg") {
            drawViewport(element, *context, std::nullopt, std::nullopt);
        } else if (element.name == "switch") {
            // The first element the switch may hold whose conditions hold is chosen, even one
            // that draws nothing; elements of other kinds are passed over.
            for (const Element* child : element.children) {
                if (!canBeSwitched(*child) || !passesConditions(*child)) continue;
                draw(*child, *context);
                break;
            }
        } else if (element.name == "g" || element.name == "a") {
            drawChildren(element, *context);
        } else if (element.name == "use") {
            drawUse(element, *context);
        } else if (element.name == "text") {
            drawText(element, *context);
        } else if (element.name == "image") {
            // An image stops the conversion only where it would be seen; a hidden one is passed
            // over.
            if (visible(*context)) refuse(element, "<image>");
        } else {
            drawShape(element, shapePath(element, context->lengths), *context);
        }
    }

    // A nested viewport: x, y, width and height in the parent's units, its viewBox fitted in,
    // what lies beyond cut off unless its overflow is visible.
    void drawViewport(const Element& element, const Context& context,
                      std::optional<std::string_view> width,
                      std::optional<std::string_view> height) {
        const LengthContext& outer = context.lengths;
        const double x = lengthOf(element, "x", LengthAxis::X, outer).value_or(0);
        const double y = lengthOf(element, "y", LengthAxis::Y, outer).value_or(0);
        const auto size = [&](std::optional<std::string_view> given, const char* name,
                              LengthAxis axis) {
            // A size given by the use comes before the element's own. Empty text means the whole
            // of the outer viewport, and unreadable text becomes 0, which draws nothing.
            std::string_view text = given ? *given : element.attribute(name);
            if (text.empty()) text = "100%";
            return parseLength(text, axis, outer).value_or(0);
        };
        const double w = size(width, "width", LengthAxis::X);
        const double h = size(height, "height", LengthAxis::Y);
        if (!(w > 0) || !(h > 0)) return;
        Context inner = context;
        inner.ctm = context.ctm * Affine::translate(x, y);
        const std::string_view overflow = property(context.style, "overflow", "hidden");
        // The clip is w by h in the units outside the viewBox, so it has to be built before
        // viewBoxMap joins the map.
        if (overflow != "visible" && overflow != "auto")
            inner.clips.push_back(rectRegion(inner.ctm, w, h));
        inner.lengths.viewportWidth = w;
        inner.lengths.viewportHeight = h;
        if (const std::optional<ViewBox> box = parseViewBox(element.attribute("viewBox"))) {
            inner.ctm =
                inner.ctm * viewBoxMap(*box, w, h, element.attribute("preserveAspectRatio"));
            inner.lengths.viewportWidth = box->width;
            inner.lengths.viewportHeight = box->height;
        }
        drawChildren(element, inner);
    }

    static std::shared_ptr<const ClipRegion> rectRegion(const Affine& map, double w, double h) {
        auto region = std::make_shared<ClipRegion>();
        // The corners are mapped one by one, so a rotated map gives a turned rectangle and not its
        // upright bounds. The closing false selects the nonzero rule.
        region->shapes.push_back({transformed({{PathOp::Move, {{0, 0}}},
                                               {PathOp::Line, {{w, 0}}},
                                               {PathOp::Line, {{w, h}}},
                                               {PathOp::Line, {{0, h}}},
                                               {PathOp::Close, {}}},
                                              map),
                                  false});
        return region;
    }

    void drawUse(const Element& use, Context context) {
        const Element* target = document_.referenced(hrefOf(use));
        // A use on a cycle draws nothing, which agrees with weightOf leaving its target out of the
        // count.
        if (target == nullptr || usesInCycles_.contains(&use)) return;
        if (useDepth_ >= kMaxUseDepth)
            malformed(use, "<use> nested more than " + std::to_string(kMaxUseDepth) + " deep");
        checkWeight(use, weightOf(*target));
        ++useDepth_;
        const double x = lengthOf(use, "x", LengthAxis::X, context.lengths).value_or(0);
        const double y = lengthOf(use, "y", LengthAxis::Y, context.lengths).value_or(0);
        // x and y act as a translation inside the use's own transform, which enter has already put
        // into the map.
        context.ctm = context.ctm * Affine::translate(x, y);
        const auto given = [&](const char* name) -> std::optional<std::string_view> {
            // Tests for presence, so that only an attribute written on the use replaces the
            // target's own size.
            if (use.has(name)) return use.attribute(name);
            return std::nullopt;
        };
        // A symbol can be drawn only through this branch, as draw passes it over. An svg comes
        // here too, so that the use's width and height can reach drawViewport.
        if (target->name == "symbol" || target->name == "svg") {
            // The use's width and height, where given, are the viewport's size: they replace
            // the svg's own. Beyond it a symbol is clipped as an svg is (overflow: hidden).
            if (std::optional<Context> inner = enter(*target, context)) {
                inner->ctm = context.ctm;
                drawViewport(*target, *inner, given("width"), given("height"));
            }
        } else {
            draw(*target, context);
        }
        --useDepth_;
    }

    static bool visible(const Context& context) { return svg::visible(context.style); }

    static double strokeWidthOf(const Context& context) {
        // A stroke width that cannot be read falls back to 1, the initial value.
        return parseLength(property(context.style, "stroke-width", "1"), LengthAxis::Other,
                           context.lengths)
            .value_or(1.0);
    }

    // A painted path's layer: the group's, else the colour of its stroke, else of its fill.
    static std::string layerOf(const Context& context, const Paint& fill, const Paint& stroke) {
        if (!context.layer.empty()) return context.layer;
        // Callers see to it that at least one of the two colours is set, since the fill's is read
        // whenever the stroke has none.
        return (stroke.colour ? *stroke.colour : *fill.colour).hex();
    }

    // A fill or stroke: its colour when it paints, else none.
    Paint paintOf(const Context& context, const char* name, const char* opacityName,
                  std::string_view fallback) {
        std::string_view value = property(context.style, name, fallback);
        Paint paint;
        if (value.starts_with("url(")) {
            paint.server = document_.referenced(value);
            if (paint.server != nullptr && paint.server->name != "linearGradient" &&
                paint.server->name != "radialGradient" && paint.server->name != "pattern")
                paint.server = nullptr;
            const std::size_t close = value.find(')');
            const std::string_view after =
                close == std::string_view::npos ? "" : trimmed(value.substr(close + 1));
            // A link to nothing, or to an element of another kind, leaves the fallback written
            // after the bracket: "url(#gone) red" paints red, while "url(#gone)" alone paints
            // nothing.
            if (paint.server == nullptr) {
                if (after.empty() || after == "none") return {};
                value = after;
            } else {
                // Gives a pattern a colour, so that it counts as painting and drawShape can refuse
                // it. One at zero opacity loses the colour in withOpacity and is not refused.
                paint.colour = Colour{};
                if (paint.server->name == "linearGradient" ||
                    paint.server->name == "radialGradient")
                    paint.colour = gradientColour(*paint.server);
                return withOpacity(paint, context, opacityName);
            }
        }
        if (value == "none") return {};
        if (value == "currentColor" || value == "currentcolor")
            value = property(context.style, "color", "black");
        paint.colour = parseColour(value);
        if (!paint.colour) paint.colour = Colour{};  // unreadable: black, the initial value
        return withOpacity(paint, context, opacityName);
    }

    // A gradient's layer colour: its first stop's, following its href to the stops.
    std::optional<Colour> gradientColour(const Element& gradient) {
        const Element* current = &gradient;
        // Follows at most eight gradients, which also ends a loop of links. The first stop found
        // settles the colour, even when that colour cannot be read.
        for (int hops = 0; current != nullptr && hops < 8; ++hops) {
            for (const Element* stop : current->children) {
                if (stop->name != "stop") continue;
                // The stop's style is built from the gradient's place in the document, so the
                // shape that is painted has no say in it.
                const Style style = computedStyle(styleFromRoot(*current), *stop);
                const std::optional<Colour> colour =
                    parseColour(property(style, "stop-color", "black"));
                return colour ? *colour : Colour{};
            }
            current = document_.referenced(hrefOf(*current));
        }
        return Colour{};
    }

    static Paint withOpacity(Paint paint, const Context& context, const char* opacityName) {
        // Only zero opacity removes the paint; at 0.5 it is returned with its colour unchanged.
        if (paint.colour && (paint.colour->alpha <= 0.0 ||
                             number(property(context.style, opacityName, "1"), 1.0) <= 0.0))
            return {};
        return paint;
    }

    void drawShape(const Element& element, const PathData& local, const Context& context) {
        if (local.empty()) return;
        if (visible(context)) {
            const Paint fill = paintOf(context, "fill", "fill-opacity", "black");
            Paint stroke = paintOf(context, "stroke", "stroke-opacity", "none");
            // A stroke of no width paints nothing, so it is dropped before the pattern check,
            // which could refuse it, and before layerOf, which would name the layer after its
            // colour.
            if (!(strokeWidthOf(context) > 0)) stroke = {};
            for (const Paint* paint : std::initializer_list<const Paint*>{&fill, &stroke}) {
                if (paint->colour && paint->server && paint->server->name == "pattern")
                    refuse(*paint->server, "<pattern>");
            }
            if (fill.colour || stroke.colour) {
                // Raised only now, when it is certain that the shape paints something under the
                // mask or filter.
                if (context.refusedBy != nullptr) refuse(*context.refusedBy, context.refusedAs);
                PaintedPath painted;
                painted.path = transformed(local, context.ctm);
                painted.filled = fill.colour.has_value();
                painted.evenOdd = property(context.style, "fill-rule", "nonzero") == "evenodd";
                painted.layer = layerOf(context, fill, stroke);
                // Without a named layer the fill and the stroke can part: a black outline filled
                // with red has black's hex as `layer` and red's as `fillLayer`.
                if (fill.colour && context.layer.empty()) painted.fillLayer = fill.colour->hex();
                painted.clips = context.clips;
                painted.stroked = stroke.colour.has_value();
                if (painted.stroked) dashesOf(context, painted);
                spendCommands(painted.path.size());
                paths_.push_back(std::move(painted));
            }
        }
        // Only these four elements carry markers. inMarker keeps the lines inside a marker from
        // drawing markers of their own, which could otherwise recurse without end.
        if (!context.inMarker && (element.name == "path" || element.name == "line" ||
                                  element.name == "polyline" || element.name == "polygon"))
            drawMarkers(element, local, context);
    }

    void dashesOf(const Context& context, PaintedPath& painted) const {
        const std::string_view text = property(context.style, "stroke-dasharray", "none");
        if (text == "none") return;
        std::vector<double> dashes;
        std::string normalised(text);
        // The list may be separated by commas, spaces or both; with the commas turned into spaces,
        // the stream splits it into words.
        std::replace(normalised.begin(), normalised.end(), ',', ' ');
        std::stringstream words(normalised);
        double sum = 0.0;
        for (std::string word; words >> word;) {
            const std::optional<double> length =
                parseLength(word, LengthAxis::Other, context.lengths);
            if (!length || *length < 0) return;  // an unreadable pattern: a solid line
            // The path is already in page millimetres, so its dashes have to be as well. A dash
            // has a single length, hence one mean factor even for a map that stretches the axes
            // differently.
            dashes.push_back(*length * context.ctm.meanScale());
            sum += *length;
        }
        // A pattern whose lengths are all zero would make no progress along the path, so the line
        // stays solid.
        if (dashes.empty() || !(sum > 0)) return;
        // Dashes and gaps alternate, so an odd list is doubled to end on a gap: 5 3 2 becomes 5 3
        // 2 5 3 2.
        if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        painted.dashes = std::move(dashes);
        painted.dashOffset = parseLength(property(context.style, "stroke-dashoffset", "0"),
                                         LengthAxis::Other, context.lengths)
                                 .value_or(0) *
                             context.ctm.meanScale();
    }

    void drawMarkers(const Element& element, const PathData& local, const Context& context) {
        const std::vector<MarkerVertex> vertices = markerVertices(local);
        if (vertices.empty()) return;
        const double strokeWidth = strokeWidthOf(context);
        // Every vertex may draw a marker: all of them are counted before the first is drawn.
        Weight heaviest;
        for (const char* name : {"marker-start", "marker-mid", "marker-end"}) {
            const Element* marker = document_.referenced(property(context.style, name, "none"));
            if (marker != nullptr && marker->name == "marker") {
                const Weight& weight = weightOf(*marker);
                // Takes the larger value of each field over the three markers and charges it for
                // each vertex, including those with a lighter marker or none. The estimate may
                // therefore be higher than the real cost.
                heaviest = {std::max(heaviest.elements, weight.elements),
                            std::max(heaviest.commands, weight.commands)};
            }
        }
        Weight all;
        // Stops as soon as a budget is passed, so a path with very many vertices is not summed to
        // its end. Without any marker `heaviest` stays zero and the loop is skipped.
        for (std::size_t i = 0; i < vertices.size() && heaviest.elements > 0; ++i) {
            all.add(heaviest);
            if (all.elements > kMaxElementsDrawn || all.commands > kMaxCommandsPainted) break;
        }
        checkWeight(element, all);
        for (const MarkerVertex& vertex : vertices) {
            const char* name = vertex.kind == VertexKind::Start ? "marker-start"
                               : vertex.kind == VertexKind::End ? "marker-end"
                                                                : "marker-mid";
            const std::string_view reference = property(context.style, name, "none");
            if (reference == "none") continue;
            const Element* marker = document_.referenced(reference);
            if (marker == nullptr || marker->name != "marker") continue;
            drawMarker(*marker, vertex, strokeWidth, context);
        }
    }

    void drawMarker(const Element& marker, const MarkerVertex& vertex, double strokeWidth,
                    const Context& context) {
        // Starts from an empty context, because marker content inherits from the marker's own
        // ancestors and not from the path that carries it. The lengths, layer, clips and noted
        // effect do come from the path.
        Context inner;
        inner.style = styleFromRoot(marker);
        if (property(inner.style, "display", "") == "none") return;
        inner.lengths = context.lengths;
        inner.lengths.fontSize = number(property(inner.style, "font-size", ""), kDefaultFontSize);
        inner.layer = context.layer;
        inner.clips = context.clips;
        inner.refusedBy = context.refusedBy;
        inner.refusedAs = context.refusedAs;
        inner.inMarker = true;
        const double width =
            lengthOf(marker, "markerWidth", LengthAxis::X, context.lengths).value_or(3);
        const double height =
            lengthOf(marker, "markerHeight", LengthAxis::Y, context.lengths).value_or(3);
        if (!(width > 0) || !(height > 0)) return;
        const std::string_view orient = trimmed(marker.attribute("orient"));
        double angle = 0.0;
        if (orient == "auto") {
            angle = vertex.angle_deg;
        } else if (orient == "auto-start-reverse") {
            // Only the first marker is turned round: a direction of 30 degrees gives 210 at the
            // start and stays 30 at the other vertices.
            angle = vertex.angle_deg + (vertex.kind == VertexKind::Start ? 180.0 : 0.0);
        } else {
            NumberScanner scanner(orient);
            angle = scanner.number().value_or(0.0);
        }
        // By default a marker grows with the line: markerWidth 3 on a stroke of width 2 covers 6
        // user units.
        const double scale =
            marker.attribute("markerUnits") == "userSpaceOnUse" ? 1.0 : strokeWidth;
        Affine content;  // the marker's viewBox (or its own units) in its viewport
        if (const std::optional<ViewBox> box = parseViewBox(marker.attribute("viewBox")))
            content = viewBoxMap(*box, width, height, marker.attribute("preserveAspectRatio"));
        // refX and refY are in the marker's content units, so they pass through `content` to reach
        // viewport units. A viewBox of 0 0 10 10 shown 5 by 5 takes refX 10 to 5.
        const Vec reference =
            content.apply({lengthOf(marker, "refX", LengthAxis::X, context.lengths).value_or(0),
                           lengthOf(marker, "refY", LengthAxis::Y, context.lengths).value_or(0)});
        // The factors apply from right to left: the reference point moves to the origin, the
        // marker is scaled and turned about it, and the result goes to the vertex. In another
        // order the turn would swing the marker away from the vertex.
        const Affine viewport = context.ctm * Affine::translate(vertex.at.x, vertex.at.y) *
                                Affine::rotate(angle) * Affine::scale(scale, scale) *
                                Affine::translate(-reference.x, -reference.y);
        const std::string_view overflow = property(inner.style, "overflow", "hidden");
        // The width and height are measured outside the viewBox, so the clip is mapped by
        // `viewport` and not by the full map below.
        if (overflow != "visible" && overflow != "auto")
            inner.clips.push_back(rectRegion(viewport, width, height));
        inner.ctm = viewport * content;
        // Goes straight to the children, since draw would pass over the marker element itself.
        drawChildren(marker, inner);
    }

    void drawText(const Element& element, const Context& context) {
        if (!visible(context)) return;
        // Tested before layout, so the text is refused before any glyph has been spent or emitted.
        // Text that would paint nothing itself goes on to its spans.
        if (context.refusedBy != nullptr && textPaint(context))
            refuse(*context.refusedBy, context.refusedAs);
        layOutText(element, context, text_, *this);
    }

    std::optional<TextPaint> textPaint(const Context& context) override {
        if (!visible(context)) return std::nullopt;
        const Paint fill = paintOf(context, "fill", "fill-opacity", "black");
        const Paint stroke = paintOf(context, "stroke", "stroke-opacity", "none");
        if (!fill.colour && !stroke.colour) return std::nullopt;
        return TextPaint{fill.colour.has_value(), stroke.colour.has_value(),
                         layerOf(context, fill, stroke)};
    }
    std::optional<Context> enterSpan(const Element& span, const Context& parent) override {
        // Spans go through the same enter as elements, so they spend budget, take on clips and
        // note masks and filters in the same way. A span for another language is left out before
        // it is counted.
        if (!passesConditions(span)) return std::nullopt;
        return enter(span, parent);
    }
    void spendGlyphs(const Element& element, std::size_t glyphs) override {
        spendElements(element, glyphs);
    }
    OutlineFonts& fonts() override { return fonts_; }
    // Text joins the same list as the shapes, which keeps it in drawing order among them.
    void emit(PaintedPath painted) override { paths_.push_back(std::move(painted)); }

    // The region a <clipPath> leaves visible on `element`, in page millimetres; none when the
    // element is not drawn at all (a box of no size in object units).
    std::shared_ptr<const ClipRegion> clipRegion(const Element& clipPath, const Element& element,
                                                 const Context& context) {
        if (std::find(clipStack_.begin(), clipStack_.end(), &clipPath) != clipStack_.end())
            malformed(clipPath, "<clipPath> that clips itself");
        if (clipPath.declared.contains("clip-path")) refuse(clipPath, "<clipPath> with clip-path");
        Affine map = context.ctm * parseTransform(clipPath.attribute("transform"));
        if (clipPath.attribute("clipPathUnits") == "objectBoundingBox") {
            const Box box = boundingBox(element, context);
            if (box.empty || !(box.maxX > box.minX) || !(box.maxY > box.minY)) return nullptr;
            // Maps the unit square onto the element's box. For a box from (10, 5) to (30, 15), the
            // point (0.5, 0.5) lands on (20, 10).
            map = map * Affine{box.maxX - box.minX, 0, 0, box.maxY - box.minY, box.minX, box.minY};
        }
        clipStack_.push_back(&clipPath);
        auto region = std::make_shared<ClipRegion>();
        const Style clipStyle = styleFromRoot(clipPath);
        for (const Element* child : clipPath.children) {
            const Element* shape = child;
            // For a use the maps nest from the outside in: the clipPath's, the use's transform,
            // its x and y, then the transform of the shape it points to.
            Affine childMap = map * parseTransform(child->attribute("transform"));
            Style style = computedStyle(clipStyle, *child);
            if (child->name == "use") {
                shape = document_.referenced(hrefOf(*child));
                // A use counts only when it points directly at a shape; one that points at a group
                // adds nothing to the region.
                if (shape == nullptr || !isShape(*shape)) continue;
                childMap = childMap *
                           Affine::translate(
                               lengthOf(*child, "x", LengthAxis::X, context.lengths).value_or(0),
                               lengthOf(*child, "y", LengthAxis::Y, context.lengths).value_or(0)) *
                           parseTransform(shape->attribute("transform"));
                // The shape inherits from the use as if it were its child, so a clip-rule on the
                // use can reach it.
                style = computedStyle(style, *shape);
            }
            if (!isShape(*shape) || !passesConditions(*child)) continue;
            if (property(style, "display", "") == "none") continue;
            if (!svg::visible(style)) continue;
            region->shapes.push_back({transformed(shapePath(*shape, context.lengths), childMap),
                                      property(style, "clip-rule", "nonzero") == "evenodd"});
            // Clip shapes draw on the same command budget as painted paths.
            spendCommands(region->shapes.back().path.size());
        }
        clipStack_.pop_back();
        // A region without shapes is still returned as a region. nullptr is kept for the empty
        // box, which enter takes to mean that the element is not drawn.
        return region;
    }

    // The element's box in its own user units: what it paints, drawn there on its own.
    Box boundingBox(const Element& element, const Context& context) {
        // Measures by drawing into an emptied paths_ and then putting the collected paths back.
        // The identity map gives the box in the element's own units, and clips are dropped because
        // they do not change a box. The noted effect is dropped too, or measuring would raise it
        // early. Whatever is drawn here still counts towards the budgets.
        Context local = context;
        local.ctm = {};
        local.clips.clear();
        local.refusedBy = nullptr;
        std::vector<PaintedPath> saved = std::move(paths_);
        // A moved-from vector may hold anything, so it is emptied before use.
        paths_.clear();
        if (element.name == "g" || element.name == "a" || element.name == "switch") {
            drawChildren(element, local);
        } else if (element.name == "use") {
            drawUse(element, local);
        } else if (isShape(element)) {
            // A shape is measured by its geometry alone, whatever its fill, stroke or visibility.
            PaintedPath shape;
            shape.path = shapePath(element, context.lengths);
            shape.stroked = true;
            paths_.push_back(std::move(shape));
        }
        std::vector<PaintedPath> drawn = std::move(paths_);
        paths_ = std::move(saved);
        Box box;
        std::size_t budget = 1000000;
        for (const PaintedPath& painted : drawn) {
            const Box one = boxOf(flattened(painted.path, 1e-3, budget));
            if (one.empty) continue;
            box.add({one.minX, one.minY});
            box.add({one.maxX, one.maxY});
        }
        return box;
    }

    const Document& document_;
    std::string path_;
    TextStyle text_;
    OutlineFonts fonts_;
    std::vector<PaintedPath> paths_;
    std::unordered_set<const Element*> usesInCycles_;  // they draw nothing
    // The uses open at this moment, not the number drawn so far.
    std::size_t useDepth_ = 0;
    std::vector<const Element*> clipStack_;
    std::size_t elementsDrawn_ = 0;
    std::size_t commandsPainted_ = 0;
    std::map<const Element*, Weight> weights_;  // weightOf's, once counted
    // Kept apart from weightDepth_, because weighing begins in the middle of the walk and counts
    // its own levels.
    std::size_t depth_ = 0;
    std::size_t weightDepth_ = 0;  // weightOf's
};

}  // namespace

Rendered render(const Document& document, const std::string& path, TextStyle text) {
    // A new Renderer for each call means that budgets, weights and fonts are not shared between
    // documents.
    return Renderer(document, path, text).run();
}

}  // namespace steptrace::convert::svg
