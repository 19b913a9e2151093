// Edges, plotted lines and the distances between them, on pixel grids.
#include "agreement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace steptrace::bench {

namespace {

constexpr int kEdgeContrast = 64;  // a colour or coverage step (of 255) that shows as an edge
constexpr int kPaintedAlpha = 64;  // coverage (of 255) that counts as painted
constexpr float kWidestHalfStroke_px = 40.0f;  // a line accounts for edges this far at most
constexpr double kMissedAllowed = 0.02;        // of the edge pixels: the render's antialiasing
constexpr double kStrayAllowed = 0.01;         // of the plotted pixels: line ends and corners

constexpr float kFar = std::numeric_limits<float>::max() / 4;

// A grid of numbers, one per pixel.
struct Grid {
    int width, height;
    std::vector<float> values;

    Grid(int width, int height, float value)
        : width(width), height(height), values(std::size_t(width) * height, value) {}
    float& at(int x, int y) { return values[std::size_t(y) * width + x]; }
};

// Each value becomes the least of itself and every other value plus the distance to it
// (3 x 3 chamfer, two passes). Seeded with 0 on a set and kFar elsewhere: the distance to it.
void spreadDistances(Grid& grid) {
    const float straight = 1.0f, diagonal = std::sqrt(2.0f);
    auto relax = [&](int x, int y, int dx, int dy, float step) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= grid.width || ny >= grid.height) return;
        grid.at(x, y) = std::min(grid.at(x, y), grid.at(nx, ny) + step);
    };
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            relax(x, y, -1, 0, straight);
            relax(x, y, 0, -1, straight);
            relax(x, y, -1, -1, diagonal);
            relax(x, y, 1, -1, diagonal);
        }
    }
    for (int y = grid.height - 1; y >= 0; --y) {
        for (int x = grid.width - 1; x >= 0; --x) {
            relax(x, y, 1, 0, straight);
            relax(x, y, 0, 1, straight);
            relax(x, y, 1, 1, diagonal);
            relax(x, y, -1, 1, diagonal);
        }
    }
}

int contrast(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// Pixels beside a step in colour or coverage (premultiplied, so that a faint fill is faint).
std::vector<bool> edgesOf(const QImage& image) {
    const int w = image.width(), h = image.height();
    std::vector<bool> edge(std::size_t(w) * h, false);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* below =
            y + 1 < h ? reinterpret_cast<const QRgb*>(image.constScanLine(y + 1)) : nullptr;
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            if (x + 1 < w && contrast(row[x], row[x + 1]) > kEdgeContrast)
                edge[i] = edge[i + 1] = true;
            if (below && contrast(row[x], below[x]) > kEdgeContrast) edge[i] = edge[i + w] = true;
        }
    }
    return edge;
}

// The pixels the pieces pass through; pixels off the image are counted in `offImage`.
std::vector<bool> rasterised(const std::vector<PlottedPiece>& pieces, int w, int h,
                             long& offImage) {
    std::vector<bool> plotted(std::size_t(w) * h, false);
    for (const PlottedPiece& piece : pieces) {
        const double dx = piece.to.x - piece.from.x, dy = piece.to.y - piece.from.y;
        const int samples = 1 + int(std::ceil(2 * std::max(std::abs(dx), std::abs(dy))));
        for (int s = 0; s <= samples; ++s) {
            const double t = double(s) / samples;
            const int x = int(std::lround(piece.from.x + t * dx));
            const int y = h - 1 - int(std::lround(piece.from.y + t * dy));
            if (x < 0 || y < 0 || x >= w || y >= h) {
                ++offImage;
                continue;
            }
            plotted[std::size_t(y) * w + x] = true;
        }
    }
    return plotted;
}

}  // namespace

Agreement compare(const QImage& render, const std::vector<PlottedPiece>& pieces,
                  double tolerance_px) {
    const QImage image = render.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    const std::vector<bool> edge = edgesOf(image);
    long offImage = 0;
    const std::vector<bool> plotted = rasterised(pieces, w, h, offImage);

    Grid toEdge(w, h, kFar), toPaint(w, h, kFar);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (edge[std::size_t(y) * w + x]) toEdge.at(x, y) = 0;
            if (qAlpha(row[x]) > kPaintedAlpha) toPaint.at(x, y) = 0;
        }
    }
    spreadDistances(toEdge);
    spreadDistances(toPaint);

    // Seeded with minus each line's half-stroke, the spread gives, for every pixel, its
    // distance to the nearest line less that line's allowance.
    Grid toLine(w, h, kFar);
    Agreement result;
    result.strayPixels = offImage;
    result.plottedPixels = offImage;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!plotted[std::size_t(y) * w + x]) continue;
            ++result.plottedPixels;
            toLine.at(x, y) = -std::min(toEdge.at(x, y), kWidestHalfStroke_px);
            if (toPaint.at(x, y) > tolerance_px) ++result.strayPixels;
        }
    }
    spreadDistances(toLine);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!edge[std::size_t(y) * w + x]) continue;
            ++result.edgePixels;
            if (toLine.at(x, y) > tolerance_px) ++result.missedPixels;
        }
    }
    result.agrees =
        result.missedFraction() <= kMissedAllowed && result.strayFraction() <= kStrayAllowed;
    return result;
}

}  // namespace steptrace::bench
