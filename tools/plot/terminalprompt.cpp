// Asking on the terminal with short waits, so that a signal can break in.
#include "terminalprompt.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

namespace steptrace::plot {

namespace {
constexpr int kLookMs = 50;  // how soon a signal during the question is seen
}  // namespace

std::optional<TerminalPrompt> TerminalPrompt::open() {
    const char* name = ::isatty(STDIN_FILENO) ? ::ttyname(STDIN_FILENO) : "/dev/tty";
    if (name == nullptr) return std::nullopt;
    const int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return TerminalPrompt(fd);
}

TerminalPrompt::~TerminalPrompt() {
    if (fd_ >= 0) ::close(fd_);
}

TerminalPrompt::TerminalPrompt(TerminalPrompt&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

void TerminalPrompt::say(std::string_view text) const {
    while (!text.empty()) {
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

PauseAnswer TerminalPrompt::ask(std::string_view question,
                                const std::function<bool()>& giveUp) const {
    say(question);
    std::string line;
    while (true) {
        // A signal that lands just before a read would not break it, so the reads wait a
        // little at a time and look at giveUp between the waits.
        if (giveUp()) {
            say("\n");
            return PauseAnswer::Stop;
        }
        pollfd ready{fd_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kLookMs);
        if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        char c = 0;
        const ssize_t got = ::read(fd_, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return PauseAnswer::Stop;
        if (c != '\n') {
            line += c;
            continue;
        }
        const std::size_t first = line.find_first_not_of(" \t\r");
        const char answer =
            first == std::string::npos
                ? '\0'
                : static_cast<char>(std::tolower(static_cast<unsigned char>(line[first])));
        if (answer == 'r') return PauseAnswer::Resume;
        if (answer == 's') return PauseAnswer::Stop;
        line.clear();
        say(question);
    }
}

}  // namespace steptrace::plot
