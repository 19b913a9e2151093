// A small hand-written HPGL reader: two-letter commands, numeric parameters.
#include "convert/hpglreader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/converterror.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

bool isLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isSeparator(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct Command {
    std::string mnemonic;  // upper case
    std::vector<double> parameters;
    std::int64_t line = 1;
    std::int64_t number = 1;  // counted from 1 in the file
};

class Scanner {
public:
    Scanner(std::string_view text, const std::string& source) : text_(text), source_(source) {}

    // The next command, or false at the end of the text.
    bool next(Command& command) {
        skip([](char c) { return isSeparator(c) || c == ';'; });
        if (at_ >= text_.size()) return false;
        command = Command{};
        command.line = line_;
        command.number = ++count_;
        if (at_ + 1 >= text_.size() || !isLetter(text_[at_]) || !isLetter(text_[at_ + 1])) {
            const std::string found(text_.substr(at_, 2));
            command.mnemonic = found;
            fail(command, "expected a two-letter command, found '" + found + "'");
        }
        command.mnemonic = {
            static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_]))),
            static_cast<char>(std::toupper(static_cast<unsigned char>(text_[at_ + 1])))};
        at_ += 2;
        for (;;) {
            skip(isSeparator);
            if (at_ >= text_.size() || text_[at_] == ';' || isLetter(text_[at_])) break;
            command.parameters.push_back(number(command));
        }
        return true;
    }

    [[noreturn]] void fail(const Command& command, const std::string& detail) const {
        throw ConvertError(messages::malformedHpgl(source_, command.line, command.number,
                                                   command.mnemonic, detail));
    }

private:
    template <typename Predicate>
    void skip(Predicate predicate) {
        for (; at_ < text_.size() && predicate(text_[at_]); ++at_) {
            if (text_[at_] == '\n') ++line_;
        }
    }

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
        if (end == at_ || error != std::errc{} || parsed != text_.data() + end) {
            std::size_t stop = at_;
            while (stop < text_.size() && !isSeparator(text_[stop]) && text_[stop] != ';') ++stop;
            fail(command, "'" + std::string(text_.substr(at_, stop - at_)) + "' is not a number");
        }
        at_ = end;
        return value;
    }

    std::string_view text_;
    const std::string& source_;
    std::size_t at_ = 0;
    std::int64_t line_ = 1;
    std::int64_t count_ = 0;
};

class Plotter {
public:
    void reset() {
        endPath();
        penDown_ = false;
        relative_ = false;
        x_ = y_ = 0.0;
    }
    void setPen(bool down) {
        if (!down) endPath();
        penDown_ = down;
    }
    void setRelative(bool relative) { relative_ = relative; }
    void selectPen(const std::vector<double>& parameters) {
        endPath();
        pen_ = parameters.empty()
                   ? 0
                   : static_cast<std::int64_t>(std::clamp(parameters.front(), 0.0, 1e6));
    }

    void moveBy(const std::vector<double>& parameters) {
        for (std::size_t i = 0; i + 1 < parameters.size(); i += 2) {
            const double x = relative_ ? x_ + parameters[i] : parameters[i];
            const double y = relative_ ? y_ + parameters[i + 1] : parameters[i + 1];
            if (penDown_) {
                if (path_.empty()) path_.push_back(toMm(x_, y_));
                path_.push_back(toMm(x, y));
            }
            x_ = x;
            y_ = y;
        }
    }

    DrawingMm finish() {
        endPath();
        return std::move(drawing_);
    }

private:
    static PointMm toMm(double x, double y) { return {x / kHpglUnitsPerMm, y / kHpglUnitsPerMm}; }

    void endPath() {
        if (path_.size() >= 2) {
            drawing_.paths.push_back(std::move(path_));
            drawing_.layers.push_back("pen" + std::to_string(pen_));
        }
        path_.clear();
    }

    DrawingMm drawing_;
    PolylineMm path_;
    bool penDown_ = false;
    bool relative_ = false;
    std::int64_t pen_ = 1;      // SP n: each pen is a layer
    double x_ = 0.0, y_ = 0.0;  // plotter units
};

}  // namespace

DrawingMm readHpgl(std::string_view text, const std::string& source) {
    Scanner scanner(text, source);
    Plotter plotter;
    Command command;
    while (scanner.next(command)) {
        const std::string& m = command.mnemonic;
        const bool takesPoints = m == "PU" || m == "PD" || m == "PA" || m == "PR";
        if (takesPoints && command.parameters.size() % 2 != 0) {
            scanner.fail(command, "an odd number of coordinates");
        }
        if (m == "IN") {
            plotter.reset();
        } else if (m == "PU" || m == "PD") {
            plotter.setPen(m == "PD");
        } else if (m == "PA" || m == "PR") {
            plotter.setRelative(m == "PR");
        } else if (m == "SP") {
            plotter.selectPen(command.parameters);
        } else {
            scanner.fail(command, "unsupported command (IN, PU, PD, PA, PR and SP are read)");
        }
        if (takesPoints) plotter.moveBy(command.parameters);
    }
    return plotter.finish();
}

}  // namespace steptrace::convert
