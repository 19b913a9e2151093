// The HPGL reader: a scanner of two-letter commands and a table of what each one does.
#include "convert/hpglreader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "convert/converterror.h"
#include "convert/hpgllabel.h"
#include "convert/hpglplotter.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

constexpr char kEtx = '\x03';  // the label terminator after IN and DF
constexpr double kUnitsPerCm = 10.0 * kHpglUnitsPerMm;

// The cast matters because isalpha is undefined for negative char values.
bool isLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The semicolon is left out on purpose: it ends a command's numbers, while these characters only
// stand between them.
bool isSeparator(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One command as the scanner fills it in: next() sets the mnemonic and the place, and the caller
// then asks for the parameters or text that this mnemonic takes. The place is kept for error
// messages.
struct Command {
    std::string mnemonic;  // upper case
    std::vector<double> parameters;
    std::string text;  // a label's characters
    std::int64_t line = 1;
    std::int64_t number = 1;  // counted from 1 in the file
};

// Walks the text once with a single cursor. After next() the caller has to read what belongs to
// the command with label(), character() or numbers(), because next() would take anything left over
// for a mnemonic. The text and the source name are not copied and must outlive the scanner.
class Scanner {
public:
    Scanner(std::string_view text, const std::string& source) : text_(text), source_(source) {}

    // The next command's mnemonic, or false at the end of the text.
    bool next(Command& command) {
        // Semicolons are skipped here too, so empty commands such as ";;" are passed over without
        // being counted.
        skip([](char c) { return isSeparator(c) || c == ';'; });
        // At the end `command` is left untouched, so the caller still holds the last one read and
        // can name it in an error.
        if (at_ >= text_.size()) return false;
        command = Command{};
        command.line = line_;
        command.number = ++count_;
        if (text_[at_] == '#') {
            command.mnemonic = "#";
            fail(command, "a comment line, which is not HPGL");
        }
        // Both characters are needed, so a single letter at the very end of the text fails here as
        // well.
        if (at_ + 1 >= text_.size() || !isLetter(text_[at_]) || !isLetter(text_[at_ + 1])) {
            const std::string found(text_.substr(at_, 2));
            command.mnemonic = found;
            fail(command, "expected a two-letter command, found '" + found + "'");
        }
        command.mnemonic = {
            static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_]))),
            static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_ + 1])))};
        at_ += 2;
        return true;
    }

    // Numbers up to the next command or ";".
    void numbers(Command& command) {
        for (;;) {
            skip(isSeparator);
            // A letter ends the list, so "PU10,20PD" needs no semicolon. Any other character goes
            // to number(), which either moves the cursor or throws, so the loop cannot stand
            // still.
            if (at_ >= text_.size() || text_[at_] == ';' || isLetter(text_[at_])) break;
            command.parameters.push_back(number(command));
        }
    }

    // A label's characters up to `terminator`, which is passed over; without one before the
    // end of the file, up to the end of the line.
    void label(Command& command, char terminator) {
        std::size_t end = text_.find(terminator, at_);
        const bool terminated = end != std::string_view::npos;
        // The line break itself is not taken; next() skips it later and counts the line there. The
        // min turns "not found" into the end of the text.
        if (!terminated) end = std::min(text_.find_first_of("\r\n", at_), text_.size());
        command.text = std::string(text_.substr(at_, end - at_));
        // Label text does not pass through skip(), so its line breaks are counted here to keep
        // later error messages on the right line.
        for (const char c : command.text) line_ += c == '\n' ? 1 : 0;
        at_ = terminated ? end + 1 : end;
    }

    // DT's terminator or SM's symbol: the character right after the mnemonic, unless it ends
    // the command.
    std::optional<char> character() {
        // A semicolon is left for next() to skip.
        if (at_ >= text_.size() || text_[at_] == ';') return std::nullopt;
        if (text_[at_] == '\n') ++line_;
        return text_[at_++];
    }

    // Every error in the text ends here, as a ConvertError that names the source, the line, the
    // command's number and its mnemonic.
    [[noreturn]] void fail(const Command& command, const std::string& detail) const {
        throw ConvertError(messages::malformedHpgl(source_, command.line, command.number,
                                                   command.mnemonic, detail));
    }

private:
    // Passes over characters while `predicate` holds, counting the line breaks among them.
    template <typename Predicate>
    void skip(Predicate predicate) {
        for (; at_ < text_.size() && predicate(text_[at_]); ++at_) {
            if (text_[at_] == '\n') ++line_;
        }
    }

    // Reads an optional sign and then digits and points. A sign inside ends the number, so "10-20"
    // is read as 10 and -20. There is no exponent: an "e" is a letter and ends the list.
    double number(const Command& command) {
        std::size_t end = at_;
        if (end < text_.size() && (text_[end] == '+' || text_[end] == '-')) ++end;
        while (end < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[end])) || text_[end] == '.')) {
            ++end;
        }
        // from_chars takes no "+": the sign is read here.
        const bool plus = text_[at_] == '+';
        const char* first = text_.data() + at_ + (plus ? 1 : 0);
        double value = 0.0;
        const auto [parsed, error] = std::from_chars(first, text_.data() + end, value);
        // The whole piece must be used up: in "1.2.3" from_chars stops at the second point, which
        // makes it an error. A lone sign fails too.
        if (end == at_ || error != std::errc{} || parsed != text_.data() + end ||
            !std::isfinite(value)) {
            // Widens the piece to the next separator or semicolon, only so that the message shows
            // all of what was found.
            std::size_t stop = at_;
            while (stop < text_.size() && !isSeparator(text_[stop]) && text_[stop] != ';') ++stop;
            fail(command,
                 "'" + messages::shownPiece(text_.substr(at_, stop - at_)) + "' is not a number");
        }
        at_ = end;
        return value;
    }

    std::string_view text_;
    const std::string& source_;
    // The cursor: everything before it has been read.
    std::size_t at_ = 0;
    std::int64_t line_ = 1;
    std::int64_t count_ = 0;
};

// What the label commands have set, kept as given: sizes and directions given relative to
// P1/P2 follow them.
struct LabelSettings {
    // When false, width and height are in cm; when true, they are in percent. style() does the
    // conversion for each label.
    bool relativeSize = true;
    double width = 0.75, height = 1.5;  // percent of P2 - P1, or cm
    bool relativeDirection = false;
    // Kept as given, not as a unit vector, because a relative direction must first be scaled by
    // the span of P1 and P2.
    double run = 1.0, rise = 0.0;
    double slant = 0.0;
    double extraSpaces = 0.0, extraLines = 0.0;
    int origin = 1;
    char terminator = kEtx;
    // When set, drawLabel adds the terminator back to the text, since the scanner has dropped it.
    bool terminatorDrawn = false;
    double tickPositive = 0.5, tickNegative = 0.5;  // TL, percent of P2 - P1
};

// Declared ahead so that Action and CommandSpec can name its methods before the class, which holds
// the table, is defined.
class Reader;
using Action = void (Reader::*)(const Command&);

// Tells read() how to scan what follows the mnemonic. Character means one character and then
// numbers, as in a DT followed by its terminator and a mode.
enum class Takes { Numbers, Label, Character };

struct CommandSpec {
    const char* mnemonic;
    Takes takes;
    Action action;  // none: read and ignored
};

// Carries out the commands: read() looks each one up in kCommands and calls its action, which
// changes the label settings or passes the work to the plotter. Actions report bad values as
// std::domain_error without a place, and read() adds the place.
class Reader {
public:
    Reader(std::string_view text, const std::string& source, double tolerance_mm)
        : scanner_(text, source), plotter_(tolerance_mm) {
        // Starts as if the file began with IN; until then P1 and P2 are both 0 and the span is
        // empty.
        plotter_.initialize();
    }

    DrawingMm read(std::vector<std::string>* ignored);

private:
    void initialize(const Command&) {
        plotter_.initialize();
        label_ = {};
        symbol_.reset();
    }
    // Unlike IN this leaves the pen, its position and P1/P2 as they are; only the modes and label
    // settings return to their defaults.
    void defaults(const Command&) {
        plotter_.setDefaults();
        label_ = {};
        symbol_.reset();
    }
    void penUp(const Command& c) { pen(c, false); }
    void penDown(const Command& c) { pen(c, true); }
    void absolute(const Command& c) { move(c, false); }
    void relative(const Command& c) { move(c, true); }
    void pen(const Command& c, bool down) {
        // An odd count is refused before the pen moves, so the command fails as a whole.
        checkPairs(c);
        // The pen changes before the moves: PD draws to its first point, PU travels there without
        // drawing. Whether the points are absolute or relative is still as PA or PR left it.
        plotter_.setPen(down);
        movePairs(c);
    }
    void move(const Command& c, bool relative) {
        checkPairs(c);
        // The mode lasts beyond this command, so a bare PR changes how later PU and PD points are
        // read.
        plotter_.setRelative(relative);
        movePairs(c);
    }
    void selectPen(const Command& c) {
        // A bare SP selects pen 0, while drawing begins with pen 1. The value is clamped before
        // the cast, which then drops any fraction.
        plotter_.selectPen(c.parameters.empty() ? 0
                                                : static_cast<std::int64_t>(
                                                      std::clamp(c.parameters.front(), 0.0, 1e6)));
    }
    void scalingPoints(const Command& c) { plotter_.setScalingPoints(c.parameters); }
    void scale(const Command& c) { plotter_.setScale(c.parameters); }
    void lineType(const Command& c) { plotter_.setLineType(c.parameters); }
    void circle(const Command& c) {
        count(c, 1, 2);
        plotter_.circle(c.parameters[0], optional(c, 1));
    }
    void arc(const Command& c, bool relative) {
        count(c, 3, 4);
        // AA and AR decide only how their own centre is read, so the mode set by PA or PR is put
        // back afterwards.
        const bool wasRelative = relativeMode(relative);
        plotter_.arc(c.parameters[0], c.parameters[1], c.parameters[2], optional(c, 3));
        plotter_.setRelative(wasRelative);
    }
    void arcAbsolute(const Command& c) { arc(c, false); }
    void arcRelative(const Command& c) { arc(c, true); }
    void tickLength(const Command& c) {
        count(c, 0, 2);
        label_.tickPositive = c.parameters.empty() ? 0.5 : c.parameters[0];
        // With one value the tick has no negative half: "TL2" gives 2 and 0, a bare TL gives 0.5
        // and 0.5.
        label_.tickNegative = c.parameters.empty() ? 0.5 : optional(c, 1).value_or(0.0);
    }
    // A tick on the X axis stands across it, hence along Y.
    void tickX(const Command&) { plotter_.tick(true, label_.tickPositive, label_.tickNegative); }
    void tickY(const Command&) { plotter_.tick(false, label_.tickPositive, label_.tickNegative); }
    void direction(const Command& c, bool relative) {
        count(c, 0, 2);
        if (c.parameters.size() == 1) throw std::domain_error("a direction takes run and rise");
        if (c.parameters.size() == 2 && c.parameters[0] == 0.0 && c.parameters[1] == 0.0) {
            // Such a direction has no length and could not be made a unit vector.
            throw std::domain_error("a direction of 0, 0");
        }
        // Without values the baseline returns to horizontal, which is the same for DI and DR, so
        // it is kept as absolute.
        label_.relativeDirection = relative && !c.parameters.empty();
        label_.run = c.parameters.empty() ? 1.0 : c.parameters[0];
        label_.rise = c.parameters.empty() ? 0.0 : c.parameters[1];
    }
    void directionAbsolute(const Command& c) { direction(c, false); }
    void directionRelative(const Command& c) { direction(c, true); }
    void size(const Command& c, bool relative) {
        count(c, 0, 2);
        if (c.parameters.size() == 1) throw std::domain_error("a size takes width and height");
        // A bare SI also goes back to the percent sizes, since the defaults below are percentages,
        // not cm.
        label_.relativeSize = relative || c.parameters.empty();
        label_.width = c.parameters.empty() ? 0.75 : c.parameters[0];
        label_.height = c.parameters.empty() ? 1.5 : c.parameters[1];
    }
    void sizeAbsolute(const Command& c) { size(c, false); }
    void sizeRelative(const Command& c) { size(c, true); }
    void slant(const Command& c) {
        count(c, 0, 1);
        label_.slant = optional(c, 0).value_or(0.0);
    }
    void extraSpace(const Command& c) {
        count(c, 0, 2);
        label_.extraSpaces = optional(c, 0).value_or(0.0);
        label_.extraLines = optional(c, 1).value_or(0.0);
    }
    void labelOrigin(const Command& c) {
        count(c, 0, 1);
        const double value = optional(c, 0).value_or(1.0);
        // Checked before the cast: a number far out of int's range has no int.
        const int origin = value > 0.0 && value < 20.0 ? static_cast<int>(value) : 0;
        if (!((origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19))) {
            throw std::domain_error("a label origin 1..9 or 11..19");
        }
        label_.origin = origin;
    }
    void terminator(const Command& c) {
        label_.terminator = c.text.empty() ? kEtx : c.text[0];
        // Only an explicit 0 after the character makes the terminator visible; without a number or
        // with another one it stays hidden.
        label_.terminatorDrawn = !c.parameters.empty() && c.parameters[0] == 0.0;
    }
    void drawLabel(const Command& c) {
        std::string text = c.text;
        if (label_.terminatorDrawn) text += label_.terminator;
        // A long label is counted in strokes before it is laid out.
        std::size_t strokes = 0;
        // Each stroke of a glyph becomes one path, so their sum is what the drawing must have room
        // for. The loop runs after the terminator is added, so that it is counted too.
        for (const char character : text) {
            if (const StrokeGlyph* glyph = StrokeFont::standard().glyph(character))
                strokes += glyph->strokes.size();
        }
        plotter_.spend(strokes, 0);
        plotter_.drawStrokes(
            layOutLabel(text, plotter_.position(), style(), StrokeFont::standard()));
    }
    void userCharacter(const Command& c);

    LabelStyle style() const;
    // Sets the mode and returns the former one, for the caller to restore.
    bool relativeMode(bool relative) {
        const bool was = plotter_.relative();
        plotter_.setRelative(relative);
        return was;
    }
    void checkPairs(const Command& c) const {
        if (c.parameters.size() % 2 != 0) throw std::domain_error("an odd number of coordinates");
    }
    void movePairs(const Command& c) {
        for (std::size_t i = 0; i + 1 < c.parameters.size(); i += 2) {
            plotter_.moveTo(c.parameters[i], c.parameters[i + 1]);
            // The symbol is drawn at each point with the pen up as well. Drawing it ends the
            // current path, so with the pen down the line is split at every symbol and its dash
            // pattern starts anew.
            if (symbol_) drawSymbol();
        }
    }
    void symbolMode(const Command& c) {
        // SM without a character turns the symbols off; read() has already made a space or comma
        // count as none.
        symbol_ = c.text.empty() ? std::nullopt : std::optional<char>(c.text[0]);
    }
    // The symbol centred on the pen, which stays where it is.
    void drawSymbol() {
        LabelStyle centred = style();
        // Origin 5 is the middle column and middle row, so the text is shifted left by half its
        // length and down by half the cap height.
        centred.origin = 5;
        LaidOut laidOut = layOutLabel(std::string(1, *symbol_), plotter_.position(), centred,
                                      StrokeFont::standard());
        // drawStrokes moves the pen to `end`, which would otherwise be one cell further along.
        laidOut.end = plotter_.position();
        plotter_.drawStrokes(laidOut);
    }
    // Refuses a wrong number of parameters, so that the actions may index up to `least` without
    // looking again.
    static void count(const Command& c, std::size_t least, std::size_t most) {
        if (c.parameters.size() < least || c.parameters.size() > most) {
            throw std::domain_error(least == most ? "takes " + std::to_string(least) + " values"
                                                  : "takes " + std::to_string(least) + " to " +
                                                        std::to_string(most) + " values");
        }
    }
    static std::optional<double> optional(const Command& c, std::size_t index) {
        if (index >= c.parameters.size()) return std::nullopt;
        return c.parameters[index];
    }
    void noteIgnored(const std::string& mnemonic);

    static const CommandSpec kCommands[];

    Scanner scanner_;
    HpglPlotter plotter_;
    LabelSettings label_;
    std::optional<char> symbol_;  // SM: drawn on every point moved to
    // Mnemonic and count, in the order of first appearance.
    std::vector<std::pair<std::string, std::int64_t>> ignored_;
};

// A new command needs a row here and, if it does something, a method of Reader. Mnemonics are in
// upper case because the scanner converts them before the lookup.
const CommandSpec Reader::kCommands[] = {
    {"IN", Takes::Numbers, &Reader::initialize},
    {"DF", Takes::Numbers, &Reader::defaults},
    {"PU", Takes::Numbers, &Reader::penUp},
    {"PD", Takes::Numbers, &Reader::penDown},
    {"PA", Takes::Numbers, &Reader::absolute},
    {"PR", Takes::Numbers, &Reader::relative},
    {"IP", Takes::Numbers, &Reader::scalingPoints},
    {"SC", Takes::Numbers, &Reader::scale},
    {"LT", Takes::Numbers, &Reader::lineType},
    {"CI", Takes::Numbers, &Reader::circle},
    {"AA", Takes::Numbers, &Reader::arcAbsolute},
    {"AR", Takes::Numbers, &Reader::arcRelative},
    {"TL", Takes::Numbers, &Reader::tickLength},
    {"XT", Takes::Numbers, &Reader::tickX},
    {"YT", Takes::Numbers, &Reader::tickY},
    {"DI", Takes::Numbers, &Reader::directionAbsolute},
    {"DR", Takes::Numbers, &Reader::directionRelative},
    {"SI", Takes::Numbers, &Reader::sizeAbsolute},
    {"SR", Takes::Numbers, &Reader::sizeRelative},
    {"SL", Takes::Numbers, &Reader::slant},
    {"ES", Takes::Numbers, &Reader::extraSpace},
    {"LO", Takes::Numbers, &Reader::labelOrigin},
    {"DT", Takes::Character, &Reader::terminator},
    {"LB", Takes::Label, &Reader::drawLabel},
    {"UC", Takes::Numbers, &Reader::userCharacter},
    {"SM", Takes::Character, &Reader::symbolMode},
    {"SP", Takes::Numbers, &Reader::selectPen},
    // Paper, queries, speed, force and the character set: nothing to draw. Labels are drawn in
    // the one font whatever set CS and SS choose.
    {"PS", Takes::Numbers, nullptr},
    {"OP", Takes::Numbers, nullptr},
    {"OI", Takes::Numbers, nullptr},
    {"VS", Takes::Numbers, nullptr},
    {"FS", Takes::Numbers, nullptr},
    {"PT", Takes::Numbers, nullptr},
    {"CS", Takes::Numbers, nullptr},
    {"SS", Takes::Numbers, nullptr},
};

DrawingMm Reader::read(std::vector<std::string>* ignored) {
    // Declared outside the loop because the last command is still needed when finishing fails.
    Command command;
    while (scanner_.next(command)) {
        const CommandSpec* spec = nullptr;
        for (const CommandSpec& candidate : kCommands) {
            if (command.mnemonic == candidate.mnemonic) spec = &candidate;
        }
        if (spec == nullptr) {
            scanner_.fail(command, command.mnemonic == "PE"
                                       ? "encoded polylines (HP-GL/2) are not read"
                                       : "unsupported command");
        }
        if (spec->takes == Takes::Label) {
            // The terminator is the one in force now, so a DT affects only the labels after it.
            scanner_.label(command, label_.terminator);
        } else {
            if (spec->takes == Takes::Character) {
                if (const std::optional<char> c = scanner_.character()) command.text = *c;
                // A separator straight after the mnemonic means that no character was given, so a
                // blank before the semicolon acts like the bare command.
                if (command.text == "," || command.text == " ") command.text.clear();
            }
            scanner_.numbers(command);
        }
        // The parameters have been scanned by now, so the cursor stands at the next command, and a
        // malformed number is an error even in an ignored one.
        if (spec->action == nullptr) {
            noteIgnored(command.mnemonic);
            continue;
        }
        // Turns an action's complaint into a ConvertError that carries the command's place.
        try {
            (this->*spec->action)(command);
        } catch (const std::domain_error& error) {
            scanner_.fail(command, error.what());
        }
    }
    for (const auto& [mnemonic, times] : ignored_) {
        // Three VS commands are reported as "VS (3)". The caller may pass null when it does not
        // want the list.
        if (ignored) ignored->push_back(mnemonic + " (" + std::to_string(times) + ")");
    }
    // The path still being drawn ends here: its dashes are made now, by the last command.
    try {
        return plotter_.finish();
    } catch (const std::domain_error& error) {
        scanner_.fail(command, error.what());
    }
}

void Reader::userCharacter(const Command& c) {
    // Pen control: 99 and above lowers the pen, -99 and below raises it; between them come
    // pairs of relative moves in the character grid.
    std::vector<PlotterPath> strokes;
    // Starts at the bottom left of the cell and adds up all moves, those with the pen up included.
    FontPoint at;
    bool down = false;
    const std::vector<double>& v = c.parameters;
    for (std::size_t i = 0; i < v.size();) {
        if (v[i] >= 99.0 || v[i] <= -99.0) {
            // A stroke begins where the pen is lowered, and lowering it again changes nothing. The
            // values 99, 4, 0, -99, 0, 8, 99, 0, -8 give two strokes: (0, 0) to (4, 0) and (4, 8)
            // to (4, 0).
            if (v[i] > 0 && !down) strokes.push_back({at});
            down = v[i] > 0;
            ++i;
            continue;
        }
        // A pen control value in the place of a Y is refused too, so the pairs cannot slip out of
        // step.
        if (i + 1 >= v.size() || v[i + 1] >= 99.0 || v[i + 1] <= -99.0) {
            throw std::domain_error("a move without its Y");
        }
        at = {at.x + v[i], at.y + v[i + 1]};
        // There is a last stroke to add to, because `down` becomes true only after one has been
        // started.
        if (down) strokes.back().push_back(at);
        i += 2;
    }
    plotter_.drawStrokes(layOutUserCharacter(strokes, plotter_.position(), style()));
}

// Worked out afresh for each label, because relative sizes and directions must follow an IP that
// comes after SR or DR.
LabelStyle Reader::style() const {
    const std::array<double, 2> span = plotter_.span();
    LabelStyle style;
    // Sizes take the span without its sign, so swapping P1 and P2 does not mirror the characters;
    // the direction below does keep the sign.
    style.width =
        label_.relativeSize ? std::abs(span[0]) * label_.width / 100.0 : label_.width * kUnitsPerCm;
    style.height = label_.relativeSize ? std::abs(span[1]) * label_.height / 100.0
                                       : label_.height * kUnitsPerCm;
    double run = label_.run, rise = label_.rise;
    if (label_.relativeDirection) {
        // With the default span, a relative direction of 1, 1 becomes 10000, 7200 and, as a unit
        // vector, about 0.81, 0.58.
        run *= span[0];
        rise *= span[1];
    }
    const double length = std::hypot(run, rise);
    // An empty span can reduce the direction to nothing; the label is then drawn horizontally
    // instead of dividing by 0.
    style.directionX = length > 0.0 ? run / length : 1.0;
    style.directionY = length > 0.0 ? rise / length : 0.0;
    style.slant = label_.slant;
    style.extraSpaces = label_.extraSpaces;
    style.extraLines = label_.extraLines;
    style.origin = label_.origin;
    return style;
}

void Reader::noteIgnored(const std::string& mnemonic) {
    for (auto& [name, times] : ignored_) {
        if (name == mnemonic) {
            ++times;
            return;
        }
    }
    ignored_.emplace_back(mnemonic, 1);
}

}  // namespace

DrawingMm readHpgl(std::string_view text, const std::string& source, double tolerance_mm,
                   std::vector<std::string>* ignored) {
    // The reader lives only for this call, so keeping a view of `text` and a reference to `source`
    // is enough.
    return Reader(text, source, tolerance_mm).read(ignored);
}

}  // namespace steptrace::convert
