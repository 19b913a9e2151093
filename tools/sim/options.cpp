// Parsing the command line of steptrace-sim.
#include "options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "plot/machinesettings.h"
#include "plot/recordtable.h"

namespace steptrace::sim {

namespace {

constexpr std::int64_t kMaxTime = 1'000'000'000'000;  // virtual ms, about 31 years
// Steps; far beyond any plotter, and small enough that the hard stops stay within 32 bits.
constexpr std::int64_t kMaxTravel = 100'000'000;

// A non-negative decimal number of virtual milliseconds or a status value; nothing else
// (no sign, no blanks) is accepted, so a typing error never passes for a time.
std::int64_t parseNumber(std::string_view text, std::int64_t max, std::string_view what) {
    // from_chars skips no blanks and takes no plus sign, but for a signed type it does take a
    // minus, hence the separate test for '-', which also refuses "-0". The stop position must be
    // the end of the text, so "12x" fails although 12 was read. A number too big for 64 bits
    // leaves value at 0, which would pass the range test; only the error code catches it. The test
    // for empty text comes first because front() needs at least one character.
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() == '-' || error != std::errc() || stop != end || value > max) {
        throw UsageError("bad number '" + std::string(text) + "' for " + std::string(what));
    }
    return value;
}

// Adds to what is already in the list, so several --status options build one script. Entries stay
// in the order given here; parseOptions sorts them once all are known.
void appendStatusChanges(std::string_view list, std::vector<StatusChange>& changes) {
    std::size_t begin = 0;
    // The test is <= so that an empty last entry is still looked at: "5=1," has size 4, begin
    // becomes 4, and the empty entry is refused for want of '='. An empty list is refused the same
    // way.
    while (begin <= list.size()) {
        // Without a further comma, find gives npos and min turns it into the size; begin then
        // becomes size + 1 and the loop ends. For "5=1,9=2" the commas are at 3 and 7, and begin
        // goes 0, 4, 8.
        const std::size_t comma = std::min(list.find(',', begin), list.size());
        const std::string_view entry = list.substr(begin, comma - begin);
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            throw UsageError("bad --status entry '" + std::string(entry) + "' (expected T=V)");
        }
        const std::int64_t time = parseNumber(entry.substr(0, equals), kMaxTime, "--status");
        const std::int64_t value = parseNumber(entry.substr(equals + 1), 255, "--status");
        // The cast loses nothing, since parseNumber has refused values above 255.
        changes.push_back({time, static_cast<std::uint8_t>(value)});
        begin = comma + 1;
    }
}

// "W,H,X0,Y0": a travel area of at least one step each way and a start inside it (on a
// switch is inside).
PlotterGeometry plotterGeometryOf(std::string_view text) {
    // Builds the error without throwing it, so that a malformed number and a bad combination of
    // numbers give the same message, quoting the whole value.
    const auto bad = [&] {
        return UsageError("bad value '" + std::string(text) +
                          "' for --plotter (W,H,X0,Y0 in steps, W and H at least 1, the start "
                          "inside 0..W, 0..H)");
    };
    std::vector<std::int64_t> numbers;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        try {
            numbers.push_back(parseNumber(text.substr(begin, comma - begin), kMaxTravel, ""));
        } catch (const UsageError&) {
            // Replaces parseNumber's message, which would quote only the one part between two
            // commas.
            throw bad();
        }
        begin = comma + 1;
    }
    // The count is tested first, which makes the indexing after it valid. A start on the far edge
    // passes: "100,50,100,0" is accepted, "100,50,101,0" is not.
    if (numbers.size() != 4 || numbers[0] < 1 || numbers[1] < 1 || numbers[2] > numbers[0] ||
        numbers[3] > numbers[1]) {
        throw bad();
    }
    // Each number is at most kMaxTravel, so it fits 32 bits.
    return {static_cast<std::int32_t>(numbers[0]), static_cast<std::int32_t>(numbers[1]),
            static_cast<std::int32_t>(numbers[2]), static_cast<std::int32_t>(numbers[3])};
}

// "X,Y": the plot's origin, inside the largest travel area.
PlotOrigin originOf(std::string_view text) {
    const std::size_t comma = text.find(',');
    try {
        // Thrown only to reach the catch below, which words every failure alike. A second comma
        // needs no test of its own: "1,2,3" leaves "2,3" for y, which parseNumber refuses.
        if (comma == std::string_view::npos) throw UsageError("");
        return {static_cast<std::int32_t>(parseNumber(text.substr(0, comma), kMaxTravel, "")),
                static_cast<std::int32_t>(parseNumber(text.substr(comma + 1), kMaxTravel, ""))};
    } catch (const UsageError&) {
        throw UsageError("bad value '" + std::string(text) + "' for --origin (X,Y in steps)");
    }
}

// Pauses and resumes pair up in the order given, and follow each other in time.
std::vector<PausePair> pausePairs(const std::vector<std::int64_t>& pauses,
                                  const std::vector<std::int64_t>& resumes) {
    if (pauses.size() != resumes.size()) {
        throw UsageError("--pause-at and --resume-at come in pairs");
    }
    std::vector<PausePair> pairs;
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        // Both comparisons are strict about equal times. With pauses 100, 300 and resumes 200, 400
        // both pairs pass; a second pause at 200 would be refused, as it falls on the first
        // resume.
        if (resumes[i] <= pauses[i] || (i > 0 && pauses[i] <= resumes[i - 1])) {
            throw UsageError(
                "pauses out of order: each --pause-at must come after the last "
                "--resume-at, and each --resume-at after its --pause-at");
        }
        pairs.push_back({pauses[i], resumes[i]});
    }
    return pairs;
}

// "k", or "f:k" for a job's file f.
RecordPlace recordPlaceOf(const std::string& text) {
    // A plain record number is checked here first for the sake of a message that names the bad
    // number; its value is then dropped and parseRecordPlace reads the text again. Text with a
    // colon is judged by parseRecordPlace alone.
    if (text.find(':') == std::string::npos) {
        const std::int64_t record = parseNumber(text, Position::kCapacity, "--from-record");
        if (record < 1) throw UsageError("bad number '0' for --from-record");
    }
    const std::optional<RecordPlace> place = parseRecordPlace(text);
    if (!place) throw UsageError("bad value '" + text + "' for --from-record (K or F:K)");
    return *place;
}

}  // namespace

// Reads the arguments in one pass and leaves the checks between options until after the loop,
// because options may come in any order. A repeated option that holds one value keeps the last
// one, while --status, --pause-at and --resume-at accumulate.
Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::int64_t> pauses;
    std::vector<std::int64_t> resumes;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i on to the value, so the loop's own step then goes past it. The next argument is
        // taken as it stands, even when it begins with a dash. arg stays bound to the option's
        // name, which the error message needs.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
            return args[++i];
        };
        if (arg == "--speed") {
            options.speedFactor = tools::speedFactorOf(value(), tools::NormalSpeed::Refused);
        } else if (arg == "--port") {
            options.portBase = tools::portBaseOf(value());
        } else if (arg == "--records") {
            options.records = true;
        } else if (arg == "--run") {
            options.run = true;
        } else if (arg == "--realtime") {
            options.realtime = true;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--until") {
            options.until = parseNumber(value(), kMaxTime, "--until");
        } else if (arg == "--stop-at") {
            options.stopAt = parseNumber(value(), kMaxTime, "--stop-at");
        } else if (arg == "--status") {
            appendStatusChanges(value(), options.statusChanges);
        } else if (arg == "--plotter") {
            options.plotter = plotterGeometryOf(value());
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (arg == "--svg") {
            options.svgFile = value();
        } else if (arg == "--pause-at") {
            pauses.push_back(parseNumber(value(), kMaxTime, "--pause-at"));
        } else if (arg == "--resume-at") {
            resumes.push_back(parseNumber(value(), kMaxTime, "--resume-at"));
        } else if (arg == "--from-record") {
            options.fromRecord = recordPlaceOf(value());
        } else if (arg == "--origin") {
            options.origin = originOf(value());
        } else if (arg == "--dir-setup-us") {
            options.dirSetupUs =
                static_cast<std::int32_t>(parseNumber(value(), kMaxDirSetupUs, "--dir-setup-us"));
        } else if (arg.size() > 1 && arg.front() == '-') {
            throw UsageError("unknown option " + arg);
        } else {
            // A lone "-" lands here too, since an option needs more than one character.
            options.plotFiles.push_back(arg);
        }
    }
    if (options.plotFiles.empty()) throw UsageError("missing PLOTFILE");
    // A scripted status register and the plotter's switches cannot both drive it.
    if (!options.statusChanges.empty() && (options.plotter || options.summary || options.svgFile)) {
        // --summary and --svg count like --plotter because plotterAttached() puts the plotter
        // model behind the port for them as well.
        throw UsageError("--status cannot be used with --plotter, --summary or --svg");
    }
    // Pairs go by position within each list, so all pauses may be given before all resumes on the
    // command line.
    options.pauses = pausePairs(pauses, resumes);
    if ((!options.pauses.empty() || options.fromRecord) && !options.run) {
        throw UsageError("--pause-at, --resume-at and --from-record need --run");
    }
    if (options.origin && !options.fromRecord) throw UsageError("--origin needs --from-record");
    // The origin is held against the area of --plotter or, without one, the default geometry. An
    // origin exactly on the far edge passes.
    const PlotterGeometry area = options.plotter.value_or(PlotterGeometry{});
    if (options.origin && (options.origin->x > area.width || options.origin->y > area.height)) {
        throw UsageError("--origin lies outside the travel area");
    }
    // The run from a record follows the twin, which runs on the plotter model.
    if (options.fromRecord && !options.statusChanges.empty()) {
        throw UsageError("--status cannot be used with --from-record");
    }
    // Entries may come in any order; of two for the same time the later one holds.
    std::stable_sort(options.statusChanges.begin(), options.statusChanges.end(),
                     [](const StatusChange& a, const StatusChange& b) { return a.time < b.time; });
    return options;
}

}  // namespace steptrace::sim
