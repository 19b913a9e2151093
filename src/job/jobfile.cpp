// Reading and writing the job file's text.
#include "job/jobfile.h"

#include <algorithm>

#include "text/messages.h"

namespace steptrace::job {

namespace {

constexpr std::size_t kDigestDigits = 64;  // SHA-256, in hex
constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The next line of `text` from `at`, without its LF or CRLF; `at` moves past it.
std::string_view nextLine(std::string_view text, std::size_t& at) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The word of `line` up to the first blank, and the rest after the blanks that follow it.
std::pair<std::string_view, std::string_view> splitWord(std::string_view line) {
    const std::size_t blank = std::min(line.find_first_of(kBlanks), line.size());
    return {line.substr(0, blank), trimmed(line.substr(blank))};
}

// A pen name or a path goes to a terminal and into dialogs: no escape sequence may ride in it.
bool holdsControlCharacter(std::string_view line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

std::optional<std::string> lowerHexDigest(std::string_view word) {
    if (word.size() != kDigestDigits) return std::nullopt;
    std::string digest(word);
    for (char& c : digest) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    }
    return digest;
}

// A pen change read, waiting for the plot it comes before.
struct PendingPen {
    std::string name;
    std::int32_t line = 0;
};

// Reads one job line into `job`. Throws std::invalid_argument with the detail of a bad line.
void readLine(std::string_view line, std::int32_t number, Job& job,
              std::optional<PendingPen>& pen) {
    const auto [word, rest] = splitWord(line);
    if (word == "pen") {
        if (rest.empty()) throw std::invalid_argument(messages::jobPenWithoutName());
        if (pen) throw std::invalid_argument(messages::jobPenAfterPen());
        pen = PendingPen{std::string(rest), number};
    } else if (word == "plot") {
        const auto [digestText, path] = splitWord(rest);
        const std::optional<std::string> digest = lowerHexDigest(digestText);
        if (!digest) throw std::invalid_argument(messages::jobDigestMalformed());
        if (path.empty()) throw std::invalid_argument(messages::jobPlotWithoutFile());
        std::optional<std::string> penBefore;
        if (pen) penBefore = std::move(pen->name);
        job.plots.push_back({std::string(path), *digest, std::move(penBefore), number});
        pen.reset();
    } else {
        throw std::invalid_argument(messages::jobLineNotUnderstood(line));
    }
}

}  // namespace

bool isJobText(std::string_view text) {
    std::size_t at = 0;
    return nextLine(text, at) == kJobHeader;
}

Job parseJob(std::string_view text, std::string_view name) {
    std::size_t at = 0;
    if (nextLine(text, at) != kJobHeader) {
        throw JobError(messages::malformedJob(name, 1, messages::jobNoHeader()));
    }
    Job job;
    std::optional<PendingPen> pen;
    for (std::int32_t number = 2; at < text.size(); ++number) {
        const std::string_view raw = nextLine(text, at);
        const std::string_view line = trimmed(raw);
        try {
            if (holdsControlCharacter(raw)) {
                throw std::invalid_argument(messages::jobControlCharacter());
            }
            if (line.empty() || line.front() == '#') continue;
            readLine(line, number, job, pen);
        } catch (const std::invalid_argument& error) {
            throw JobError(messages::malformedJob(name, number, error.what()));
        }
    }
    if (pen) {
        throw JobError(messages::malformedJob(name, pen->line, messages::jobPenAfterLastPlot()));
    }
    if (job.plots.empty()) {
        throw JobError(messages::malformedJob(name, 0, messages::jobWithoutPlots()));
    }
    return job;
}

std::string formatJob(const Job& job, std::string_view comment) {
    std::string text(kJobHeader);
    text += '\n';
    if (!comment.empty()) text += "# " + std::string(comment) + '\n';
    for (const JobPlot& plot : job.plots) {
        if (plot.penBefore) text += "pen " + *plot.penBefore + '\n';
        text += "plot " + plot.sha256 + "  " + plot.path + '\n';
    }
    return text;
}

}  // namespace steptrace::job
