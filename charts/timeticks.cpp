#include "timeticks.h"

#include <algorithm>
#include <cmath>

#include "numbertext.h"

namespace ts {
namespace {

// A rise of the clock is a gap where it passes two round times or more and is this many of
// the log's usual intervals: a log that is merely sparse (zoomed in on rows seconds apart)
// gets round times between its rows instead.
constexpr double kGapIntervals = 4;
// No axis shows more labels than this; a step that gives more is too small.
constexpr size_t kMostMarks = 2000;
// Steps stop growing here (some 30,000 years), however far out the axis is zoomed.
constexpr double kLongestStep = 1e12;

struct Mark {
    double row;
    std::string label;
    bool gap;
    double width;
};

struct Layout {
    std::vector<Mark> marks;
    double gapSeconds = 0;  // of the gaps' time, the part inside the axis
    bool tooMany = false;
};

class Placer {
  public:
    Placer(const RowTimes& t, XAxisMode mode, double lower, double upper, const TickRoom& room)
        : t_(t), mode_(mode), lower_(lower), upper_(upper), room_(room) {}

    // Round times of `step` from `from` to `to` seconds, at most `most` + 1 of them outside
    // gaps.
    Layout place(double step, double from, double to, int most) const {
        Layout l;
        const double base = mode_ == XAxisMode::FlightTime ? t_.first() : -t_.zone();
        const auto index = [&](double s) { return std::floor((s - base) / step + 1e-9); };
        int ordinary = 0;
        for (double k = std::ceil((from - base) / step - 1e-9);; ++k) {
            const double at = base + k * step;
            if (at > to + 1e-9) break;
            const int r = t_.firstRowReaching(at);
            if (r > t_.lastRow()) break;
            double row = r;
            if (r > 1) {
                const double a = t_.secondsOf(r - 1), b = t_.secondsOf(r);
                if (index(b) - index(a) >= 2 && b - a > kGapIntervals * t_.usualInterval()) {
                    if (r > upper_) break;
                    l.marks.push_back(mark(r, b, true));
                    l.gapSeconds += std::min(b, to) - std::max(a, from);
                    k = index(b);
                    continue;
                }
                row = r - (b - at) / (b - a);
            }
            if (row < lower_ || row > upper_) continue;
            l.marks.push_back(mark(row, at, false));
            if (++ordinary > most + 1 || l.marks.size() > kMostMarks) {
                l.tooMany = true;
                break;
            }
        }
        return l;
    }

    bool apart(const Mark& a, const Mark& b) const {
        const double pixels = std::abs(b.row - a.row) / (upper_ - lower_) * room_.axisPixels;
        return pixels >= (a.width + b.width) / 2;
    }

    bool roundTimesApart(const Layout& l) const {
        for (size_t i = 1; i < l.marks.size(); ++i)
            if (!l.marks[i - 1].gap && !l.marks[i].gap && !apart(l.marks[i - 1], l.marks[i]))
                return false;
        return true;
    }

  private:
    Mark mark(double row, double seconds, bool gap) const {
        std::string label = mode_ == XAxisMode::FlightTime
                                ? DurationText(seconds - t_.first(), Hours::FromAnHourOn)
                                : ClockText(std::llround(seconds + t_.zone()));
        const double width = room_.labelWidth ? room_.labelWidth(label) : 0;
        return {row, std::move(label), gap, width};
    }

    const RowTimes& t_;
    XAxisMode mode_;
    double lower_, upper_;
    const TickRoom& room_;
};

}  // namespace

std::vector<TimeTick> TimeTicks(const RowTimes& t, XAxisMode mode, double lower, double upper,
                                const TickRoom& room) {
    if (!(upper > lower) || !(room.axisPixels > 0)) return {};
    // Only where the log has times: beyond its ends a tick would have no row.
    const double from = std::max(t.secondsAt(std::max(lower, 1.0)), t.first());
    const double to = t.secondsAt(std::min(upper, static_cast<double>(t.lastRow())));
    if (!(to > from) || !std::isfinite(to - from)) return {};
    // The step suits the whole axis, also where it reaches past the log's ends, less the
    // time the gaps leap over.
    double span = std::max(t.secondsAt(upper) - t.secondsAt(lower), to - from);
    if (!std::isfinite(span)) span = to - from;
    const int most = std::max(2, room.maxTicks);
    const Placer placer(t, mode, lower, upper, room);
    Layout layout;
    for (double step = 1;; step = RowTimes::NextRoundStep(step)) {
        layout = placer.place(step, from, to, most);
        const double steady = std::max(0.0, span - layout.gapSeconds);
        if (!layout.tooMany && steady / step <= most && placer.roundTimesApart(layout)) break;
        if (step > span || step > kLongestStep) break;
    }
    // A gap's mark goes before the round times beside it; of two gaps closer than their
    // labels, the first keeps its mark.
    std::vector<TimeTick> ticks;
    std::vector<const Mark*> kept;
    for (const Mark& m : layout.marks) {
        if (m.gap)
            while (!kept.empty() && !kept.back()->gap && !placer.apart(*kept.back(), m))
                kept.pop_back();
        if (kept.empty() || placer.apart(*kept.back(), m)) kept.push_back(&m);
    }
    ticks.reserve(kept.size());
    for (const Mark* m : kept) ticks.push_back({m->row, m->label, m->gap});
    return ticks;
}

}  // namespace ts
