// Walking a polyline along a dash pattern.
#include "convert/svg/dashes.h"

#include <cmath>
#include <numeric>

#include "convert/converterror.h"
#include "convert/svg/svgpath.h"
#include "text/messages.h"

namespace steptrace::convert::svg {

std::vector<Polyline> dashed(const std::vector<Polyline>& polylines,
                             const std::vector<double>& dashes, double offset,
                             std::size_t& budget) {
    const double period = std::accumulate(dashes.begin(), dashes.end(), 0.0);
    std::vector<Polyline> pieces;
    for (const Polyline& polyline : polylines) {
        std::vector<Vec> points = polyline.points;
        if (polyline.closed && !points.empty()) points.push_back(points.front());
        // Where in the pattern the subpath starts: which dash, and how far into it.
        std::size_t dash = 0;
        double into = std::fmod(offset, period);
        if (into < 0) into += period;
        while (into >= dashes[dash]) {
            into -= dashes[dash];
            dash = (dash + 1) % dashes.size();
        }
        double left = dashes[dash] - into;  // of the current dash or gap
        bool drawing = dash % 2 == 0;
        Polyline current;
        if (drawing && !points.empty()) current.points.push_back(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            Vec from = points[i - 1];
            const Vec to = points[i];
            double segment = std::hypot(to.x - from.x, to.y - from.y);
            while (segment > left) {
                if (budget == 0) throw ConvertError(messages::drawingTooManyPoints(kMaxPoints));
                --budget;
                const double t = left / segment;
                const Vec cut{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
                if (drawing) {
                    current.points.push_back(cut);
                    pieces.push_back(std::move(current));
                    current = {};
                } else {
                    current.points.push_back(cut);
                }
                segment -= left;
                from = cut;
                dash = (dash + 1) % dashes.size();
                left = dashes[dash];
                drawing = !drawing;
            }
            left -= segment;
            if (drawing) current.points.push_back(to);
        }
        if (drawing && current.points.size() >= 2) pieces.push_back(std::move(current));
    }
    return pieces;
}

}  // namespace steptrace::convert::svg
