// Writing, reading and checking the journal of a run.
#include "resume/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "plot/recordtable.h"
#include "resume/sha256.h"
#include "text/fileerror.h"
#include "text/messages.h"

namespace steptrace {

namespace {

constexpr std::string_view kHeader = "steptrace-journal 1";
constexpr std::size_t kMaxJournal = 64 * 1024;  // bytes; a real one is a few hundred

[[noreturn]] void corrupt(const std::string& why) {
    throw JournalError(messages::journalUnreadable(why));
}

std::string_view stateName(JournalState state) {
    switch (state) {
        case JournalState::Running:
            return "running";
        case JournalState::Paused:
            return "paused";
        case JournalState::Stopped:
            break;
    }
    return "stopped";
}

std::int32_t integer(std::string_view text, std::int32_t min, std::int32_t max,
                     std::string_view what) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < min || value > max) {
        corrupt("bad " + std::string(what));
    }
    return value;
}

// The value of line `key`, which must come next.
std::string_view field(std::vector<std::string_view>& lines, std::size_t& next,
                       std::string_view key) {
    if (next >= lines.size() || !lines[next].starts_with(key) || lines[next].size() <= key.size() ||
        lines[next][key.size()] != ' ') {
        corrupt("no " + std::string(key) + " line");
    }
    return lines[next++].substr(key.size() + 1);
}

std::string systemError(std::string_view what) {
    return messages::systemCallFailed(what, errno);
}

}  // namespace

std::string journalPath(const char* xdgStateHome, const char* home) {
    std::filesystem::path base;
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
        base = xdgStateHome;
    } else {
        base = std::filesystem::path(home != nullptr ? home : "") / ".local" / "state";
    }
    return (base / "steptrace" / "journal").string();
}

std::string journalText(const JournalSnapshot& snapshot) {
    // The shortest text that reads back as the same double.
    char speed[32];
    const auto written = std::to_chars(speed, speed + sizeof speed, snapshot.speedFactor);
    std::ostringstream text;
    text << kHeader << '\n'
         << "file " << snapshot.plotFile << '\n'
         << "sha256 " << snapshot.plotSha256 << '\n'
         << "speed " << std::string_view(speed, written.ptr - speed) << '\n'
         << "record " << snapshot.record << ' ' << snapshot.records << '\n'
         << "head " << snapshot.headX << ' ' << snapshot.headY << '\n'
         << "state " << stateName(snapshot.state) << '\n';
    return text.str();
}

JournalSnapshot parseJournal(std::string_view text) {
    if (text.size() > kMaxJournal) corrupt("too long");
    if (text.find('\0') != std::string_view::npos) corrupt("not a text file");
    if (!text.ends_with('\n')) corrupt("cut short");
    std::vector<std::string_view> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = text.find('\n', begin);
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    if (lines.empty() || lines[0] != kHeader) corrupt("not a journal of this program");
    std::size_t next = 1;
    JournalSnapshot snapshot;

    snapshot.plotFile = field(lines, next, "file");
    snapshot.plotSha256 = field(lines, next, "sha256");
    if (snapshot.plotSha256.size() != 64 ||
        snapshot.plotSha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
        corrupt("bad sha256");
    }
    const std::string_view speed = field(lines, next, "speed");
    const auto [stop, error] =
        std::from_chars(speed.data(), speed.data() + speed.size(), snapshot.speedFactor);
    if (speed.empty() || error != std::errc() || stop != speed.data() + speed.size() ||
        !(snapshot.speedFactor > 0.0 && snapshot.speedFactor <= 100.0)) {
        corrupt("bad speed");
    }
    const std::string_view record = field(lines, next, "record");
    const std::size_t gap = record.find(' ');
    if (gap == std::string_view::npos) corrupt("bad record");
    snapshot.records = integer(record.substr(gap + 1), 1, Position::kCapacity, "record count");
    snapshot.record = integer(record.substr(0, gap), 1, snapshot.records, "record");
    const std::string_view head = field(lines, next, "head");
    const std::size_t space = head.find(' ');
    if (space == std::string_view::npos) corrupt("bad head");
    constexpr std::int32_t kFar = 100'000'000;  // steps, beyond any plotter
    snapshot.headX = integer(head.substr(0, space), -kFar, kFar, "head");
    snapshot.headY = integer(head.substr(space + 1), -kFar, kFar, "head");
    const std::string_view state = field(lines, next, "state");
    if (state == "running") {
        snapshot.state = JournalState::Running;
    } else if (state == "paused") {
        snapshot.state = JournalState::Paused;
    } else if (state == "stopped") {
        snapshot.state = JournalState::Stopped;
    } else {
        corrupt("bad state");
    }
    if (next != lines.size()) corrupt("more than a journal");
    if (snapshot.plotFile.empty()) corrupt("no plot file");
    return snapshot;
}

void writeJournal(const std::string& path, const JournalSnapshot& snapshot) {
    const auto fail = [&](const std::string& reason) {
        throw JournalError(messages::journalNotWritten(path, reason));
    };
    const std::filesystem::path target(path);
    std::error_code made;
    std::filesystem::create_directories(target.parent_path(), made);
    if (made) fail(made.message());

    const std::string temporary = path + ".new";
    const std::string text = journalText(snapshot);
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) fail(systemError("open"));
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(file, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = systemError("write");
            ::close(file);
            fail(reason);
        }
        written += static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the name does: after a power cut the journal is the old
    // one or the new one, never a part of either.
    if (::fsync(file) != 0) {
        const std::string reason = systemError("fsync");
        ::close(file);
        fail(reason);
    }
    ::close(file);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail(systemError("rename"));
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

std::optional<JournalSnapshot> readJournal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return std::nullopt;
        throw JournalError(messages::journalUnreadable(std::strerror(errno)));
    }
    std::string text(kMaxJournal + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) throw JournalError(messages::journalUnreadable(std::strerror(EIO)));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parseJournal(text);
}

void removeJournal(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

JournalCheck checkJournal(const JournalSnapshot& snapshot) {
    std::string now;
    try {
        now = sha256OfFile(snapshot.plotFile);
    } catch (const FileError& error) {
        return {false, snapshot.plotFile + ": " + error.what()};
    }
    if (now != snapshot.plotSha256)
        return {false, messages::plotChangedSinceRun(snapshot.plotFile)};
    return {true, messages::continueRun(snapshot.plotFile, snapshot.record, snapshot.records)};
}

}  // namespace steptrace
