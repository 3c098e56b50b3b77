/*
 * Turns the rows of a map file into one outcome and one leave per cell of the fine grid, in two
 * passes. The first pass reads the leave from each row's final position and marks the cell as
 * computed. The second visits cells that have an outcome but no row and interpolates their leave
 * from computed corners, so it needs the marks and leaves of the first. Cells that neither pass
 * can settle keep NaN.
 */
#include "odds/odds_map.h"

#include <cmath>
#include <limits>
#include <string>

#include "maps/refine.h"
#include "sim/number_text.h"

namespace putt {
namespace {

// The fields of a map row up to its message (which alone may be quoted):
// cell, speed, aim, outcome, ended, time, x, y, z.
std::vector<std::string> LeadingFields(const std::string& line, std::size_t count) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (fields.size() < count) {
        const std::size_t comma = line.find(',', from);
        fields.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return fields;
}

}  // namespace

TOddsMap OddsMapOf(const TMapFile& file) {
    if (!file.Grid.OverAim)
        throw TMapError("the odds need a map over speed x aim (putt map --aim-min ...), not over offsets");
    TOddsMap m;
    m.Grid = CellGrid(file.Grid);
    m.Outcome = file.Outcomes();
    const std::size_t n = m.Grid.CellCount();
    constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    m.Leave.assign(n, kUnknown);
    std::vector<char> computed(n, 0);
    for (const TMapLine& line : file.Lines) {
        computed[line.Cell] = 1;
        ++m.Computed;
        if (line.Outcome == TOutcome::Holed) {
            m.Leave[line.Cell] = 0;
            continue;
        }
        const std::vector<std::string> f = LeadingFields(line.Text, 9);
        if (f.size() < 9) throw TMapError("a map row without its final position: " + line.Text);
        // The position in such a row is where the run was cut short, not a resting place, so the
        // leave stays NaN and the cell cannot serve as a corner below.
        if (f[4] == "decided") {
            ++m.DecidedMisses;
            continue;
        }
        if (line.Outcome == TOutcome::Moving) ++m.MovingMisses;
        m.Leave[line.Cell] = std::hypot(TextToFloat(f[6], '.'), TextToFloat(f[7], '.'));
    }
    // Filled cells: the finest square about them whose four corners are
    // computed and of the cell's outcome, bilinearly.
    const std::size_t ns = m.Grid.Speed.Count(), na = m.Grid.Offset.Count();
    for (std::size_t cell = 0; cell < n; ++cell) {
        if (computed[cell] || !m.Outcome[cell]) continue;
        if (*m.Outcome[cell] == TOutcome::Holed) {
            m.Leave[cell] = 0;
            continue;
        }
        const std::size_t si = cell / na, ai = cell % na;
        // The square's side doubles from 2 to 2^Refine cells. With s = 2, speed index 5 lies
        // between 4 and 6, giving u = 0.5; an index already on a multiple of s has both corners
        // equal and weight 0, so the square shrinks to an edge.
        for (std::size_t s = 2; s <= (std::size_t{1} << file.Grid.Refine); s *= 2) {
            const std::size_t s0 = si / s * s, a0 = ai / s * s;
            const std::size_t s1 = si % s ? s0 + s : s0, a1 = ai % s ? a0 + s : a0;
            // A larger square's upper corner is never lower than this one's, so no later size
            // would fit either.
            if (s1 >= ns || a1 >= na) break;
            const std::size_t corners[] = {s0 * na + a0, s0 * na + a1, s1 * na + a0, s1 * na + a1};
            bool usable = true;
            for (std::size_t c : corners)
                usable = usable && computed[c] && m.Outcome[c] == m.Outcome[cell] && !std::isnan(m.Leave[c]);
            if (!usable) continue;
            const double u = s1 > s0 ? double(si - s0) / double(s1 - s0) : 0;
            const double w = a1 > a0 ? double(ai - a0) / double(a1 - a0) : 0;
            m.Leave[cell] = (1 - u) * ((1 - w) * m.Leave[corners[0]] + w * m.Leave[corners[1]]) +
                            u * ((1 - w) * m.Leave[corners[2]] + w * m.Leave[corners[3]]);
            break;
        }
    }
    return m;
}

}  // namespace putt
