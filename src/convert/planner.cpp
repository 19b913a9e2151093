// The planner: aims each record from where the previous ones leave the head.
//
// A move to a vertex is made of records. A diagonal record's two axes tick at whole-ms
// intervals, so its direction comes from a small set of interval ratios and a long record
// drifts off the line; the move is therefore cut into legs of at most kLegSteps along its
// longer axis, each aimed at the ideal line. For every leg, counts around the nominal ones
// (two ticks per step, less one when the phase is up) are tried on the predictor, and the
// landing nearest the aim without a near tie wins; the last leg must land exactly. When no
// count lands exactly, the rest is split in half; a remainder of a step or two, or a split
// that keeps failing, is made as single-axis records, which always land exactly and cannot
// tie.
#include "convert/planner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "convert/converterror.h"
#include "convert/tickpredictor.h"
#include "text/messages.h"

namespace steptrace::convert {

namespace {

constexpr std::int32_t kLegSteps = 32;  // longest drawn diagonal leg, longer axis
// Pen-up travel need not follow the line: a long first record lands near the target and a
// short one or two finish the move, which keeps long travel to a few records.
constexpr std::int32_t kTravelLegSteps = 4000;
constexpr std::int32_t kLongRecordTicks = 128;      // longer records try kLongRecordSpread counts
constexpr std::int32_t kLongRecordSpread = 2;       // either side of the nominal ones
constexpr std::int32_t kStaircaseSteps = 2;         // remainders this short go axis by axis
constexpr int kMaxSplits = 4;                       // halvings before going axis by axis
constexpr std::int32_t kMaxSingleAxisSteps = 4999;  // (count + extra tick) / 2 within 9999
constexpr std::int32_t kDotApproachSteps = 4;       // how far a dot's last travel may start
constexpr std::int32_t kDotApproachTicks = 12;      // the counts tried for that travel
constexpr std::int32_t kDotRetimeTicks = 4;         // counts tried either side of a dot's travel

std::int32_t sign(std::int32_t v) {
    return v < 0 ? -1 : 1;
}

// Ticks that make `steps` steps from `phase` with the fewest ticks.
std::int32_t nominalTicks(std::int32_t steps, std::int32_t phase) {
    return phase == 1 ? 2 * steps - 1 : 2 * steps;
}

// How many counts either side of the nominal `ticks` are tried. Long travel records only
// need to land near: the next record corrects them, and each try of a new pair of large
// counts costs a segment-timing computation.
std::int32_t spread(std::int32_t ticks) {
    return ticks > kLongRecordTicks ? kLongRecordSpread : 3 + ticks / 16;
}

// Whether v lies between from and to (inclusive), in either order.
bool within(std::int32_t v, std::int32_t from, std::int32_t to) {
    return from <= to ? (v >= from && v <= to) : (v <= from && v >= to);
}

struct Candidate {
    PlotRecord record;
    RecordOutcome outcome;
};

class Planner {
public:
    Planner(double speedFactor, std::size_t maxRecords)
        : predictor_(speedFactor), maxRecords_(maxRecords) {}

    // A path: travel to its start, then drawn vertex by vertex (a dot from nearby when
    // `nearby` allows it).
    void drawPath(const StepPath& path, bool nearby) {
        if (path.size() == 1) {
            dot(path.front(), nearby);
            markVertex(path.front());
            return;
        }
        for (std::size_t i = 0; i < path.size(); ++i) {
            moveTo(path[i], i > 0);
            markVertex(path[i]);
        }
    }

    void returnToStart() {
        moveTo(StepPoint{}, false);
        markVertex(StepPoint{});
    }

    // `path`, and the return to the start after it with `thenReturn`, when it fits the table;
    // false and nothing planned when it does not.
    bool pathIfItFits(const StepPath& steps, bool thenReturn) {
        const std::size_t records = plot_.records.size();
        const std::size_t vertices = plot_.vertices.size();
        const TickState before = state_;
        drawPath(steps, true);
        if (thenReturn) returnToStart();
        if (!full_) return true;
        takeBack(records, before);
        plot_.vertices.resize(vertices);
        full_ = false;
        return false;
    }

    // Whether the plan has needed a record beyond the table. From then on nothing more is
    // planned (every move ends at once), and the plan is to be dropped or taken back.
    bool full() const { return full_; }

    // Ends the plan of one file and begins the next file's, which the run starts where this
    // one leaves it.
    PlannedPlot finishFile() {
        PlannedPlot file = finish();
        plot_ = PlannedPlot{};
        state_ = nextFileStart(state_);
        return file;
    }

    void moveTo(StepPoint target, bool penDown) {
        const StepPoint from = state_.head;
        int splits = 0;
        while (!full_ && !(state_.head == target)) {
            const StepPoint head = state_.head;
            const std::int32_t rx = target.x - head.x;
            const std::int32_t ry = target.y - head.y;
            if (rx == 0 || ry == 0) {
                singleAxis(rx, ry, penDown);
                continue;
            }
            const std::int32_t longer = std::max(std::abs(rx), std::abs(ry));
            const std::int32_t legSteps = penDown ? kLegSteps : kTravelLegSteps;
            StepPoint aim = target;
            if (longer <= legSteps) {
                if (const std::optional<Candidate> exact = best(target, target, penDown, true)) {
                    emit(*exact);
                    continue;
                }
                if (longer <= kStaircaseSteps || ++splits > kMaxSplits) {
                    staircase(target, penDown);
                    continue;
                }
                // A drawn line is split halfway along; travel just lands near and goes on.
                aim = penDown ? onLine(from, target, (longer + 1) / 2) : target;
            } else {
                aim = onLine(from, target, legSteps);
            }
            if (const std::optional<Candidate> leg = best(aim, target, penDown, false)) {
                emit(*leg);
            } else {
                staircase(aim, penDown);
            }
        }
    }

    // A dot: the pen travels up to `target` and a short pen-down record lowers it there without
    // a step. A record writes the pen only with a tick, and a tick steps when its axis's phase
    // is up, so the dot record must end at a tick of an axis whose phase is down, before the
    // other axis ticks: that takes a wait carried over from the record before. When the travel
    // leaves no such state and `nearby` allows it, the last pen-up record comes from a point
    // close by, chosen so that it does (a record or two more). Failing that, the pen comes down
    // on the step beside `target` (never left of the start) and a one-step record takes it on.
    void dot(StepPoint target, bool nearby) {
        const std::size_t records = plot_.records.size();
        const TickState before = state_;
        moveTo(target, false);
        if (full_) return;
        if (const std::optional<Candidate> still = penDownInPlace()) {
            emit(*still);
            return;
        }
        takeBack(records, before);
        for (std::int32_t ring = 1; nearby && !full_ && ring <= kDotApproachSteps; ++ring) {
            for (std::int32_t dx = -ring; dx <= ring; ++dx) {
                for (std::int32_t dy = -ring; dy <= ring; ++dy) {
                    if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                    const StepPoint from{target.x + dx, target.y + dy};
                    if (from.x >= 0 && from.y >= 0 && dotFrom(from, target)) return;
                }
            }
        }
        std::int32_t side = target.x >= state_.head.x ? 1 : -1;
        if (target.x - side < 0) side = -1;
        moveTo({target.x - side, target.y}, false);
        moveTo(target, true);
    }

    void markVertex(StepPoint target) { plot_.vertices.push_back({plot_.records.size(), target}); }
    std::size_t recordsPlanned() const { return plot_.records.size(); }

    PlannedPlot finish() {
        plot_.run_ms = state_.now_ms;
        return std::move(plot_);
    }

private:
    // Forgets the records after the first `records`, and goes back to `state`.
    void takeBack(std::size_t records, const TickState& state) {
        plot_.records.resize(records);
        plot_.recordEnd_ms.resize(records);
        plot_.recordEnd.resize(records);
        state_ = state;
    }

    // Travels to `from`, then tries one pen-up record onto `target` after which a dot record
    // exists; emits both and returns true, or takes the travel back and returns false.
    bool dotFrom(StepPoint from, StepPoint target) {
        const std::size_t records = plot_.records.size();
        const TickState before = state_;
        moveTo(from, false);
        if (full_) return false;
        const TickState there = state_;
        const std::int32_t xSign = sign(target.x - from.x);
        const std::int32_t ySign = sign(target.y - from.y);
        for (std::int32_t cx = 0; cx <= kDotApproachTicks; ++cx) {
            for (std::int32_t cy = 0; cy <= kDotApproachTicks; ++cy) {
                if ((cx == 0 && cy == 0) || !predictor_.loadable(cx, cy)) continue;
                const PlotRecord approach{false, cx, cy, xSign, ySign};
                const RecordOutcome outcome = predictor_.predict(there, approach);
                if (outcome.nearTie || !(outcome.after.head == target)) continue;
                state_ = outcome.after;
                const std::optional<Candidate> still = penDownInPlace();
                state_ = there;
                if (still) {
                    emit({approach, outcome});
                    emit(*still);
                    return true;
                }
            }
        }
        takeBack(records, before);
        return false;
    }

    // The shortest pen-down record of a few ticks that leaves the head where it is.
    std::optional<Candidate> penDownInPlace() {
        constexpr std::int32_t kMostTicks = 3;
        std::optional<Candidate> chosen;
        for (std::int32_t cx = 0; cx <= kMostTicks; ++cx) {
            for (std::int32_t cy = 0; cy <= kMostTicks; ++cy) {
                if ((cx == 0 && cy == 0) || !predictor_.loadable(cx, cy)) continue;
                const PlotRecord record{true, cx, cy, 1, 1};
                const RecordOutcome outcome = predictor_.predict(state_, record);
                if (outcome.nearTie || !(outcome.after.head == state_.head)) continue;
                if (!chosen || outcome.after.now_ms < chosen->outcome.after.now_ms) {
                    chosen = Candidate{record, outcome};
                }
            }
        }
        return chosen;
    }

    // The lattice point nearest the line from -> target, `advance` steps further along its
    // longer axis than the head, kept between the head and the target on both axes.
    StepPoint onLine(StepPoint from, StepPoint target, std::int32_t advance) const {
        const StepPoint head = state_.head;
        const double dx = target.x - from.x;
        const double dy = target.y - from.y;
        const bool xLonger = std::abs(dx) >= std::abs(dy);
        const double length = xLonger ? std::abs(dx) : std::abs(dy);
        const double done = xLonger ? std::abs(head.x - from.x) : std::abs(head.y - from.y);
        const double u = std::min(1.0, (done + advance) / length);
        StepPoint aim{static_cast<std::int32_t>(std::lround(from.x + u * dx)),
                      static_cast<std::int32_t>(std::lround(from.y + u * dy))};
        aim.x = std::clamp(aim.x, std::min(head.x, target.x), std::max(head.x, target.x));
        aim.y = std::clamp(aim.y, std::min(head.y, target.y), std::max(head.y, target.y));
        return aim;
    }

    // The best diagonal record towards `aim` that neither overshoots `target` nor ties; with
    // `exact`, only one that lands on `aim`.
    std::optional<Candidate> best(StepPoint aim, StepPoint target, bool penDown, bool exact) {
        const StepPoint head = state_.head;
        const std::int32_t ax = std::abs(aim.x - head.x);
        const std::int32_t ay = std::abs(aim.y - head.y);
        if (ax == 0 || ay == 0) return std::nullopt;
        const std::int32_t tx = nominalTicks(ax, state_.x.phase);
        const std::int32_t ty = nominalTicks(ay, state_.y.phase);
        const std::int32_t spreadX = spread(tx);
        const std::int32_t spreadY = spread(ty);
        std::optional<Candidate> chosen;
        std::int64_t chosenScore = 0;
        PlotRecord record{penDown, 0, 0, sign(target.x - head.x), sign(target.y - head.y)};
        for (std::int32_t cx = std::max(1, tx - spreadX); cx <= tx + spreadX; ++cx) {
            for (std::int32_t cy = std::max(1, ty - spreadY); cy <= ty + spreadY; ++cy) {
                if (cx > kMaxRecordTicks || cy > kMaxRecordTicks) continue;
                if (!predictor_.loadable(cx, cy)) continue;
                record.xTicks = cx;
                record.yTicks = cy;
                const RecordOutcome outcome = predictor_.predict(state_, record);
                const StepPoint landing = outcome.after.head;
                if (outcome.nearTie || landing == head) continue;
                if (!within(landing.x, head.x, target.x) || !within(landing.y, head.y, target.y)) {
                    continue;
                }
                const std::int64_t offX = landing.x - aim.x;
                const std::int64_t offY = landing.y - aim.y;
                if (exact && (offX != 0 || offY != 0)) continue;
                const std::int64_t score =
                    (offX * offX + offY * offY) * 1000 + std::abs(cx - tx) + std::abs(cy - ty);
                if (!chosen || score < chosenScore) {
                    chosen = Candidate{record, outcome};
                    chosenScore = score;
                }
            }
        }
        return chosen;
    }

    // One single-axis record towards (rx, ry), one of which is 0; it lands exactly.
    void singleAxis(std::int32_t rx, std::int32_t ry, bool penDown) {
        const bool alongX = ry == 0;
        const std::int32_t remaining = alongX ? rx : ry;
        const std::int32_t steps = std::min(std::abs(remaining), kMaxSingleAxisSteps);
        const std::int32_t phase = alongX ? state_.x.phase : state_.y.phase;
        // Segment timing adds a tick to a single-axis move: the record makes count + 1 ticks.
        const std::int32_t ticks = phase == 1 && steps >= 2 ? 2 * steps - 1 : 2 * steps;
        const std::int32_t count = ticks - 1;
        PlotRecord record{penDown, alongX ? count : 0, alongX ? 0 : count, 1, 1};
        (alongX ? record.xSign : record.ySign) = sign(remaining);
        emit({record, predictor_.predict(state_, record)});
    }

    void staircase(StepPoint to, bool penDown) {
        if (to.x != state_.head.x) singleAxis(to.x - state_.head.x, 0, penDown);
        if (to.y != state_.head.y) singleAxis(0, to.y - state_.head.y, penDown);
    }

    // Adds a record to the plan, or marks the plan full when the table has no room for it.
    void emit(const Candidate& candidate) {
        if (full_ || plot_.records.size() >= maxRecords_) {
            full_ = true;
            return;
        }
        plot_.records.push_back(candidate.record);
        state_ = candidate.outcome.after;
        plot_.recordEnd_ms.push_back(state_.now_ms);
        plot_.recordEnd.push_back(state_.head);
    }

    TickPredictor predictor_;
    std::size_t maxRecords_;
    TickState state_;
    PlannedPlot plot_;
    bool full_ = false;  // a record was needed beyond maxRecords_
};

}  // namespace

namespace {

// Dots come from a nearby point where the travel leaves no state for a dot in place, as long
// as the table would still hold the rest of the drawing at `recordsPerDot` for each dot ahead
// (0: never). Nothing when the plan needs more than `maxRecords` records: it stops at the first
// path that overflows, so that a drawing far too long costs no more than a full table.
std::optional<PlannedPlot> plan(const std::vector<StepPath>& paths, double speedFactor,
                                std::size_t maxRecords, std::size_t recordsPerDot,
                                const ConvertProgress& progress) {
    const bool dotsFromNearby = recordsPerDot > 0;
    const std::size_t kDotFromNearbyRecords = std::max<std::size_t>(recordsPerDot, 1);
    std::size_t recordsAhead = 1;  // the return to the start
    for (const StepPath& path : paths) {
        recordsAhead += path.size() == 1 ? kDotFromNearbyRecords : path.size();
    }
    Planner planner(speedFactor, maxRecords);
    std::size_t pathsPlanned = 0;
    for (const StepPath& path : paths) {
        reportProgress(progress, double(pathsPlanned++) / paths.size());
        const bool nearby = dotsFromNearby && planner.recordsPlanned() + recordsAhead <= maxRecords;
        recordsAhead -= path.size() == 1 ? kDotFromNearbyRecords : path.size();
        planner.drawPath(path, nearby);
        if (planner.full()) return std::nullopt;
    }
    planner.returnToStart();
    if (planner.full()) return std::nullopt;
    return planner.finish();
}

}  // namespace

PlannedPlot planPlot(const std::vector<StepPath>& paths, double speedFactor, std::size_t maxRecords,
                     const ConvertProgress& progress) {
    // Dots made in place from a nearby point cost a record or two more each. Where that leaves
    // too few records for the rest, the plan is made again with a larger estimate for the dots
    // ahead, and last with one-step dots wherever the travel leaves no state for a dot in place.
    for (const std::size_t recordsPerDot : {2u, 3u, 5u, 0u}) {
        if (std::optional<PlannedPlot> planned =
                plan(paths, speedFactor, maxRecords, recordsPerDot, progress)) {
            return std::move(*planned);
        }
    }
    throw ConvertError(messages::drawingNeedsMoreRecords(static_cast<std::int64_t>(maxRecords)));
}

std::vector<PlannedPlot> planParts(const std::vector<StepPath>& paths, double speedFactor,
                                   std::size_t maxRecords, const ConvertProgress& progress) {
    std::vector<PlannedPlot> parts;
    Planner planner(speedFactor, maxRecords);
    std::size_t pathsInPart = 0;
    for (std::size_t n = 0; n < paths.size(); ++n) {
        reportProgress(progress, double(n) / paths.size());
        // The last path takes the return to the start with it, into the same part.
        const bool last = n + 1 == paths.size();
        if (planner.pathIfItFits(paths[n], last)) {
            ++pathsInPart;
            continue;
        }
        if (pathsInPart == 0) throw ConvertError(messages::pathNeedsMoreRecords(maxRecords));
        parts.push_back(planner.finishFile());
        pathsInPart = 0;
        --n;  // planned again, from where the new part starts
    }
    parts.push_back(planner.finish());
    return parts;
}

std::int64_t fewestRecords(const std::vector<StepPath>& paths) {
    constexpr std::int64_t kLongestRecord_steps = (kMaxRecordTicks + 1) / 2;
    std::int64_t records = 0;
    StepPoint head;
    const auto move = [&](StepPoint to) {
        const std::int64_t longer =
            std::max(std::abs(std::int64_t{to.x} - head.x), std::abs(std::int64_t{to.y} - head.y));
        records += (longer + kLongestRecord_steps - 1) / kLongestRecord_steps;
        head = to;
    };
    for (const StepPath& path : paths) {
        for (const StepPoint& vertex : path) move(vertex);
    }
    move(StepPoint{});
    return records;
}

}  // namespace steptrace::convert
