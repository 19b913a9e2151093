// Writing, reading and checking the journal of a run.
#include "resume/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "plot/machinesettings.h"
#include "plot/recordtable.h"
#include "resume/livejournal.h"
#include "resume/sha256.h"
#include "text/fileerror.h"
#include "text/messages.h"

namespace steptrace {

namespace {

// parseJournal compares the whole first line with this, so changing it makes journals already on
// disk unreadable.
constexpr std::string_view kHeader = "steptrace-journal 1";
constexpr std::size_t kMaxJournal = 64 * 1024;    // bytes; a real one is a few hundred
constexpr std::int32_t kFarSteps = 100'000'000;   // beyond any plotter; checkJournalFits is exact
constexpr std::int32_t kMaxJobFiles = 1'000'000;  // beyond any job a journal fits in

[[noreturn]] void corrupt(const std::string& why) {
    throw JournalError(messages::journalUnreadable(why));
}

// These words are the ones parseJournal accepts; change both together.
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

// Reads a number that must fill the whole text: "12x", "+12", " 12" and an empty text are refused,
// as is a value too large for 32 bits or outside min..max.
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
    // The length is checked before the character after the key is read. That character must be a
    // space, so key "file" does not match a line that begins "files". The value runs to the end of
    // the line, spaces included, and may be empty.
    if (next >= lines.size() || !lines[next].starts_with(key) || lines[next].size() <= key.size() ||
        lines[next][key.size()] != ' ') {
        corrupt("no " + std::string(key) + " line");
    }
    return lines[next++].substr(key.size() + 1);
}

// A run's speed is one of the speeds it can be given by name; anything else was not written by
// a run.
bool isNamedSpeed(double factor) {
    // Exact comparison works because journalText writes a text that reads back as the same double.
    for (const NamedSpeed& speed : kNamedSpeeds) {
        if (factor == speed.factor) return true;
    }
    return false;
}

// Reads errno, so it must run before any other call that could change it.
std::string systemError(std::string_view what) {
    return messages::systemCallFailed(what, errno);
}

// Makes the folders of `folder` that are missing, private (0700), and leaves `folder` itself
// private: the journal names the user's files, and the tool may run as root.
void makePrivateFolder(const std::filesystem::path& folder) {
    // Builds the path part by part, so /a/b/c tries /a, then /a/b, then /a/b/c. Folders that exist
    // already answer EEXIST and are passed over.
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::system_error(errno, std::generic_category());
    }
    struct stat status {};
    // lstat looks at the last name itself, so a symlink there is refused as not being a folder,
    // even when it leads to one.
    if (::lstat(folder.c_str(), &status) != 0)
        throw std::system_error(errno, std::generic_category());
    if (!S_ISDIR(status.st_mode)) throw std::system_error(ENOTDIR, std::generic_category());
    // Any group or other bit calls for a chmod: 0755 & 077 is 055, while 0700 gives 0 and is left
    // alone.
    if ((status.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
}

// The "job FILE FILES PATH" line: the plot file's place in its job.
JournalJob jobPlace(std::vector<std::string_view>& lines, std::size_t& next) {
    const std::string_view line = field(lines, next, "job");
    const std::size_t first = line.find(' ');
    // Only the first two spaces divide the line, so the path may hold spaces: "2 5 my job" gives
    // file 2 of 5 and the path "my job".
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || second + 1 >= line.size()) corrupt("bad job");
    JournalJob job;
    // The number of files is read first because it is the upper bound for the file's own number.
    job.files = integer(line.substr(first + 1, second - first - 1), 1, kMaxJobFiles, "job");
    job.file = integer(line.substr(0, first), 1, job.files, "job");
    job.jobFile = line.substr(second + 1);
    return job;
}

}  // namespace

std::string journalPath(const char* xdgStateHome, const char* home) {
    std::filesystem::path base;
    // Only an absolute path counts; an unset, empty or relative value falls through to the home
    // folder.
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
        base = xdgStateHome;
    } else {
        base = std::filesystem::path(home != nullptr ? home : "") / ".local" / "state";
    }
    return (base / "steptrace" / "journal").string();
}

// parseJournal reads the lines in exactly this order, so a line added or moved here needs the same
// change there.
std::string journalText(const JournalSnapshot& snapshot) {
    // The shortest text that reads back as the same double.
    char speed[32];
    // to_chars writes no terminating null, so the text's length is taken from written.ptr below.
    const auto written = std::to_chars(speed, speed + sizeof speed, snapshot.speedFactor);
    std::ostringstream text;
    text << kHeader << '\n';
    if (snapshot.job) {
        text << "job " << snapshot.job->file << ' ' << snapshot.job->files << ' '
             << snapshot.job->jobFile << '\n';
    }
    text << "file " << snapshot.plotFile << '\n'
         << "sha256 " << snapshot.plotSha256 << '\n'
         << "speed " << std::string_view(speed, written.ptr - speed) << '\n'
         << "record " << snapshot.record << ' ' << snapshot.records << '\n'
         << "head " << snapshot.headX << ' ' << snapshot.headY << '\n'
         << "state " << stateName(snapshot.state) << '\n';
    return text.str();
}

// Accepts only what journalText can lay out: the lines in fixed order, each value in range and
// nothing after them. The first thing that does not hold throws JournalError, so no half-filled
// snapshot gets out.
JournalSnapshot parseJournal(std::string_view text) {
    if (text.size() > kMaxJournal) corrupt("too long");
    if (text.find('\0') != std::string_view::npos) corrupt("not a text file");
    // Every line is written with its newline, so a missing last one shows a cut. It also means the
    // search in the loop below finds an end for each line.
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

    // The job line is optional; without it `job` stays empty and the next line must be the file.
    if (next < lines.size() && lines[next].starts_with("job "))
        snapshot.job = jobPlace(lines, next);
    snapshot.plotFile = field(lines, next, "file");
    snapshot.plotSha256 = field(lines, next, "sha256");
    // Lower case only, since checkJournal compares the digests as text.
    if (snapshot.plotSha256.size() != 64 ||
        snapshot.plotSha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
        corrupt("bad sha256");
    }
    const std::string_view speed = field(lines, next, "speed");
    const auto [stop, error] =
        std::from_chars(speed.data(), speed.data() + speed.size(), snapshot.speedFactor);
    if (speed.empty() || error != std::errc() || stop != speed.data() + speed.size() ||
        !isNamedSpeed(snapshot.speedFactor)) {
        corrupt("bad speed");
    }
    const std::string_view record = field(lines, next, "record");
    const std::size_t gap = record.find(' ');
    if (gap == std::string_view::npos) corrupt("bad record");
    // The total comes second in the line but is read first, to bound the record: "12 10" is
    // refused because 12 is past 10.
    snapshot.records = integer(record.substr(gap + 1), 1, Position::kCapacity, "record count");
    snapshot.record = integer(record.substr(0, gap), 1, snapshot.records, "record");
    const std::string_view head = field(lines, next, "head");
    const std::size_t space = head.find(' ');
    if (space == std::string_view::npos) corrupt("bad head");
    // Only a coarse bound, as the plotter's size is not known here; checkJournalFits applies the
    // real one.
    snapshot.headX = integer(head.substr(0, space), -kFarSteps, kFarSteps, "head");
    snapshot.headY = integer(head.substr(space + 1), -kFarSteps, kFarSteps, "head");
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
    // field() lets an empty value through, so "file " with nothing behind it is caught here.
    if (snapshot.plotFile.empty()) corrupt("no plot file");
    return snapshot;
}

// Turns the system's error into a JournalError that names the journal, so callers have one type to
// catch.
void makeJournalFolder(const std::string& path) {
    try {
        makePrivateFolder(std::filesystem::path(path).parent_path());
    } catch (const std::system_error& error) {
        throw JournalError(messages::journalNotWritten(path, std::strerror(error.code().value())));
    }
}

// Replaces the journal in one step: the text is written in full to a temporary file in the same
// folder, synced, and then renamed over the old journal. A failure up to and including the rename
// throws and leaves the old journal in place.
void writeJournal(const std::string& path, const JournalSnapshot& snapshot) {
    const auto fail = [&](const std::string& reason) {
        throw JournalError(messages::journalNotWritten(path, reason));
    };
    const std::filesystem::path target(path);
    makeJournalFolder(path);

    // A temporary file left by a write that was cut short goes first (a symlink goes itself,
    // never its target); the new one is made here and now, never opened through a name
    // someone else planted.
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    const std::string text = journalText(snapshot);
    const int file =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) fail(systemError("open"));
    const auto failAfter = [&](std::string_view call) {
        // The reason is taken before close and unlink, which may overwrite errno.
        const std::string reason = systemError(call);
        ::close(file);
        ::unlink(temporary.c_str());
        fail(reason);
    };
    std::size_t written = 0;
    while (written < text.size()) {
        // A write may take fewer bytes than offered, so the loop goes on from where it stopped. A
        // result of 0 counts as a failure, or the loop could run forever.
        const ssize_t n = ::write(file, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failAfter("write");
        written += static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the name does: after a power cut the journal is the old
    // one or the new one, never a part of either.
    if (::fsync(file) != 0) failAfter("fsync");
    ::close(file);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = systemError("rename");
        ::unlink(temporary.c_str());
        fail(reason);
    }
    // Syncing the folder makes the rename itself last through a power cut. A failure here is not
    // reported, as the new journal already stands under its name.
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Returns nothing only when there is no journal; one that is there but cannot be opened, read or
// parsed throws JournalError.
std::optional<JournalSnapshot> readJournal(const std::string& path) {
    // Never blocks: a FIFO or a device planted as the journal is refused, not waited on.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) {
        if (errno == ENOENT) return std::nullopt;
        // O_NOFOLLOW makes open fail with ELOOP when the journal's name is a symlink.
        if (errno == ELOOP) corrupt("not a regular file");
        throw JournalError(messages::journalUnreadable(std::strerror(errno)));
    }
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        corrupt("not a regular file");
    }
    // One byte more than the limit, so that a file that is too long is seen as such by
    // parseJournal and not silently cut to fit.
    std::string text(kMaxJournal + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(file, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(file);
            throw JournalError(messages::journalUnreadable(std::strerror(error)));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(file);
    text.resize(got);
    JournalSnapshot snapshot = parseJournal(text);
    // The live part, when it holds this run, says where the run stood last.
    const std::optional<LivePosition> live = readLiveJournal(
        liveJournalPath(path), {LiveRun::keyOf(snapshot.plotSha256), snapshot.records});
    // The live position passes the same bounds as the journal's own numbers. Record and head are
    // replaced together or not at all, so they always belong to the same moment; the state and the
    // job stay as the journal has them.
    if (live && live->record >= 1 && live->record <= snapshot.records &&
        std::abs(live->headX) <= kFarSteps && std::abs(live->headY) <= kFarSteps) {
        snapshot.record = live->record;
        snapshot.headX = live->headX;
        snapshot.headY = live->headY;
    }
    return snapshot;
}

void removeJournal(const std::string& path) {
    // With an error code, remove does not throw: a journal that is already gone, or cannot be
    // removed, passes without a word.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Compares the journal with the plot as loaded and the plotter's size. The bounds include the
// edge: with a width of 1000, a head at -1000 fits and one at 1001 does not. The head is widened
// to 64 bits so that abs also holds for the smallest 32-bit value.
void checkJournalFits(const JournalSnapshot& snapshot, std::int32_t records, std::int32_t width,
                      std::int32_t height) {
    if (snapshot.records != records || snapshot.record > records) {
        throw JournalError(messages::journalDoesNotFit(
            "record " + std::to_string(snapshot.record) + " of " +
            std::to_string(snapshot.records) + ", the plot has " + std::to_string(records)));
    }
    // From anywhere in the travel area the origin is at most its size away.
    if (std::abs(std::int64_t{snapshot.headX}) > width ||
        std::abs(std::int64_t{snapshot.headY}) > height) {
        throw JournalError(messages::journalDoesNotFit("the head is outside the plotter's reach"));
    }
}

// Reports through its result: a plot file that cannot be hashed is an answer with its reason, not
// an exception. Only the content counts, so a new modification time alone does not stop a run from
// being continued.
JournalCheck checkJournal(const JournalSnapshot& snapshot) {
    std::string now;
    try {
        now = sha256OfFile(snapshot.plotFile);
    } catch (const std::runtime_error& error) {
        return {false, snapshot.plotFile + ": " + error.what()};
    }
    if (now != snapshot.plotSha256)
        return {false, messages::plotChangedSinceRun(snapshot.plotFile)};
    return {true, messages::continueRun(snapshot.plotFile, snapshot.record, snapshot.records)};
}

}  // namespace steptrace
