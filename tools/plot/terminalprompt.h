// The question a paused run asks on the terminal: resume or stop.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace steptrace::plot {

enum class PauseAnswer { Resume, Stop };

class TerminalPrompt {
public:
    // The terminal of standard input when it is one, else the controlling terminal; none when
    // the program runs without a terminal (from a script, a service, a pipe).
    static std::optional<TerminalPrompt> open();
    ~TerminalPrompt();
    TerminalPrompt(TerminalPrompt&& other) noexcept;
    TerminalPrompt(const TerminalPrompt&) = delete;
    TerminalPrompt& operator=(const TerminalPrompt&) = delete;
    TerminalPrompt& operator=(TerminalPrompt&&) = delete;

    // Writes `question` and reads lines until one starts with r (resume) or s (stop). The end
    // of the input is a stop; so is `giveUp` saying so, which is looked at every few
    // milliseconds while the answer is awaited (a signal's flag).
    PauseAnswer ask(std::string_view question, const std::function<bool()>& giveUp) const;

private:
    explicit TerminalPrompt(int fd) : fd_(fd) {}
    void say(std::string_view text) const;

    int fd_ = -1;  // read and written, closed with the prompt
};

}  // namespace steptrace::plot
