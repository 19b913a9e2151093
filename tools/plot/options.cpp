// Parsing the command line of steptrace-plot.
#include "options.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "plot/machinesettings.h"

namespace steptrace::plot {

namespace {

// Takes a minus sign but no plus sign or spaces, and the whole text must be used up. 2147483648 is
// one too many for 32 bits and is refused rather than wrapped.
std::int32_t numberOf(std::string_view text, std::string_view option) {
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw UsageError("bad number '" + std::string(text) + "' for " + std::string(option));
    return number;
}

// "k", or "f:k" for a job's file f.
RecordPlace recordPlaceOf(const std::string& text) {
    // A text without a colon is checked as a plain number first, so that "0" or "12x" gets the
    // message about a bad number. Texts with a colon go straight to parseRecordPlace.
    if (text.find(':') == std::string::npos && numberOf(text, "--from-record") < 1)
        throw UsageError("bad number '" + text + "' for --from-record");
    const std::optional<RecordPlace> place = parseRecordPlace(text);
    if (!place) throw UsageError("bad value '" + text + "' for --from-record (K or F:K)");
    return *place;
}

HeadPosition headOf(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        throw UsageError("bad value '" + std::string(text) + "' for --head (X,Y in steps)");
    // Either half may be negative: "100,-20" puts the head at x 100, y -20. A second comma ends up
    // in the y half and fails there.
    return {numberOf(text.substr(0, comma), "--head"), numberOf(text.substr(comma + 1), "--head")};
}

// Single quotes around anything a shell would read otherwise.
std::string shellWord(const std::string& word) {
    // An empty word counts as not plain, because unquoted it would vanish from the command; it
    // comes out as ''.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_./,:+=-") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    // The port and the head have defaults that a user may also type, so their values cannot show
    // whether the option was given. These flags can.
    bool portGiven = false;
    bool headGiven = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 == args.size()) throw UsageError("missing value for " + arg);
            return args[++i];
        };
        if (arg == "--port") {
            options.port = value();
            options.portBase = tools::portBaseOf(*options.port);
            portGiven = true;
        } else if (arg == "--device") {
            options.device = value();
        } else if (arg == "--speed") {
            options.speed = value();
            options.speedFactor = tools::speedFactorOf(*options.speed, tools::NormalSpeed::Refused);
        } else if (arg == "--from-record") {
            options.fromRecord = recordPlaceOf(value());
        } else if (arg == "--head") {
            options.head = headOf(value());
            headGiven = true;
        } else if (arg == "--dir-setup-us") {
            options.dirSetupUs = numberOf(value(), arg);
            // `i` has already moved on to the value here, so args[i] is the number as typed.
            if (options.dirSetupUs < 0 || options.dirSetupUs > kMaxDirSetupUs)
                throw UsageError("bad number '" + args[i] + "' for --dir-setup-us (0.." +
                                 std::to_string(kMaxDirSetupUs) + ")");
        } else if (arg == "--simulated") {
            // A lone "-" is let through as a file name.
            options.simulated = true;
        } else if (arg.starts_with("-") && arg != "-") {
            throw UsageError("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    // Checked after the loop, so the outcome does not depend on the order of the options.
    if (options.device && portGiven) throw UsageError("--port and --device exclude each other");
    if (options.device && options.simulated)
        throw UsageError("--simulated and --device exclude each other");
    if (headGiven && !options.fromRecord) throw UsageError("--head needs --from-record");
    if (files.size() != 1) throw UsageError("one PLOTFILE is needed");
    options.plotFile = files.front();
    return options;
}

// Repeats the port and the speed as they were typed, and leaves out what equals its default, so
// parseOptions reads the same settings back.
std::string continueCommand(const Options& options, const RecordPlace& from, HeadPosition head) {
    std::string command = "steptrace-plot";
    if (options.port) command += " --port " + *options.port;
    if (options.device) command += " --device " + shellWord(*options.device);
    if (options.speed) command += " --speed " + *options.speed;
    if (options.simulated) command += " --simulated";
    if (options.dirSetupUs != 0) command += " --dir-setup-us " + std::to_string(options.dirSetupUs);
    command += " --from-record " + recordPlaceText(from);
    // Left out at the origin, where a HeadPosition starts anyway.
    if (head.x != 0 || head.y != 0)
        command += " --head " + std::to_string(head.x) + "," + std::to_string(head.y);
    // With an error code, absolute() reports a failure, such as a current folder that is gone,
    // instead of throwing. The path is then repeated as given.
    std::error_code failed;
    const std::filesystem::path file = std::filesystem::absolute(options.plotFile, failed);
    return command + " " + shellWord(failed ? options.plotFile : file.string());
}

}  // namespace steptrace::plot
