/*
 * Turns a curve's points into CSV rows, converting each distance to feet and looking that up in a
 * small table of published make rates to fill the last column.
 */
#include "odds/curve.h"

#include <cmath>

#include "params/stimp.h"
#include "putts/number_format.h"

namespace putt {

// Broadie, ShotLink data of the PGA Tour, as compiled by golfingfocus.com.
const std::vector<TTourPoint> kTourMakes = {{2, 0.99},  {3, 0.96},  {4, 0.88},  {5, 0.77},  {6, 0.66},
                                            {8, 0.50},  {10, 0.40}, {15, 0.23}, {20, 0.15}, {30, 0.07},
                                            {40, 0.04}, {50, 0.03}, {60, 0.02}};

std::optional<double> TourMake(double feet) {
    // Entries lie at least 1 ft apart, so at most one can match: 3.05 m is 10.007 ft and takes the
    // 10 ft rate, while 3 m is 9.84 ft and finds none.
    for (const TTourPoint& p : kTourMakes)
        if (std::fabs(p.Feet - feet) <= 0.05) return p.Make;
    return std::nullopt;
}

void WriteCurveCsv(std::ostream& out, const std::vector<TCurvePoint>& curve) {
    // NaN becomes an empty field, so the row keeps its column count.
    const auto g = [](double v) { return std::isnan(v) ? std::string() : FormatGeneral(v, 6); };
    out << "distance_m,distance_ft,make,make_error,three_putts,expected_putts,mean_leave_m,aim,speed,rolls_past_m,"
           "putts_aim,putts_speed,putts_rolls_past_m,putts_expected,putts_make,outside,tour_make\n";
    for (const TCurvePoint& p : curve) {
        const double feet = p.Distance / kMetresPerFoot;
        const TOdds& m = p.ForMaking;
        const TOdds& e = p.ForPutts;
        const std::optional<double> tour = TourMake(feet);
        // Fields follow the header's order, so change both together. One outside column serves
        // both strokes with the larger mass: 0.001 and 0.004 give 0.004.
        out << g(p.Distance) << ',' << g(feet) << ',' << g(m.Make) << ',' << g(m.MakeError()) << ','
            << g(m.ThreePutts) << ',' << g(m.ExpectedPutts) << ',' << g(m.MeanLeave) << ',' << g(m.Aim) << ','
            << g(m.Speed) << ',' << g(p.PastForMaking) << ',' << g(e.Aim) << ',' << g(e.Speed) << ','
            << g(p.PastForPutts) << ',' << g(e.ExpectedPutts) << ',' << g(e.Make) << ','
            << g(std::max(m.Outside, e.Outside)) << ',' << (tour ? g(*tour) : std::string()) << '\n';
    }
}

}  // namespace putt
