// The corner finder as it was before corners were checked on the picture: kept unchanged so
// that the benchmark can time it side by side with today's.
#include "chessboard_finder_before.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <utility>

#include <opencv2/imgproc.hpp>

namespace zp::before {

namespace {

// A dark cell as found in one binarization: four corners wound the same way for every cell.
struct Quad {
    std::array<cv::Point2f, 4> corner;
    std::array<int, 4> neighbour{-1, -1, -1, -1};  // quad linked at each corner
    std::array<int, 4> neighbourCorner{};          // that quad's corner at the link
    cv::Point2f centre;
    float minEdge = 0.f;
    float maxEdge = 0.f;
    int component = -1;
    int rotation = 0;  // lattice corner index = (own index + rotation) % 4
    cv::Point cell;    // position on the lattice of dark cells
};

// A corner found on the lattice: key has odd coordinates, two units per corner step.
struct LatticeCorner {
    cv::Point key;
    cv::Point2f position;
};

// The corners of one linked group of cells: those two cells share, and the free vertices of
// its cells (averaged where several cells put one on the same lattice place). A free vertex is
// an inner corner only where the board goes on beyond it, for instance past a cell that the
// picture's edge cuts off.
struct LatticeGroup {
    std::vector<LatticeCorner> linked;
    std::vector<LatticeCorner> loose;
};

// Lattice directions of a cell's corners in winding order; dark cells that share a corner sit
// one diagonal step apart.
const std::array<cv::Point, 4> kCornerStep{cv::Point(-1, -1), cv::Point(1, -1), cv::Point(1, 1),
                                               cv::Point(-1, 1)};

// Small dark blobs of noise are not cells.
constexpr double kMinQuadArea = 20.0;
// A free vertex this close to the picture's edge may belong to a cell the edge cuts off.
constexpr float kLooseBorder = 6.f;
// Farthest a free vertex may lie from where its neighbours put the corner, in pixels; the
// refinement window reaches 5 pixels.
constexpr float kMaxLooseOffset = 4.f;
// Pathological images (fine texture) can produce many quads; linking is quadratic in them.
constexpr size_t kMaxQuads = 400;

float Distance(const cv::Point2f& a, const cv::Point2f& b) {
    return static_cast<float>(std::hypot(a.x - b.x, a.y - b.y));
}

bool MakeQuad(const std::vector<cv::Point>& contour, Quad& quad) {
    const double area = cv::contourArea(contour);
    if (area < kMinQuadArea) {
        return false;
    }
    std::vector<cv::Point> approx;
    for (int epsilon = 1; epsilon <= 7; ++epsilon) {
        cv::approxPolyDP(contour, approx, epsilon, true);
        if (approx.size() <= 4) {
            break;
        }
    }
    if (approx.size() != 4 || !cv::isContourConvex(approx)) {
        return false;
    }
    double signedArea = cv::contourArea(approx, true);
    const double quadArea = std::abs(signedArea);
    // The outline must really be a quadrilateral, not a blob that four points happen to fit.
    if (quadArea < kMinQuadArea || area < 0.8 * quadArea || area > 1.25 * quadArea) {
        return false;
    }
    if (signedArea < 0) {
        std::reverse(approx.begin(), approx.end());
    }
    float perimeter = 0.f;
    quad.minEdge = 1e9f;
    quad.maxEdge = 0.f;
    quad.centre = {0.f, 0.f};
    for (size_t k = 0; k < 4; ++k) {
        quad.corner[k] = cv::Point2f(static_cast<float>(approx[k].x), static_cast<float>(approx[k].y));
        quad.centre += quad.corner[k] * 0.25f;
    }
    for (size_t k = 0; k < 4; ++k) {
        const float e = Distance(quad.corner[k], quad.corner[(k + 1) % 4]);
        perimeter += e;
        quad.minEdge = std::min(quad.minEdge, e);
        quad.maxEdge = std::max(quad.maxEdge, e);
    }
    const float d1 = Distance(quad.corner[0], quad.corner[2]);
    const float d2 = Distance(quad.corner[1], quad.corner[3]);
    return quad.minEdge * 5.f > quad.maxEdge && d1 >= 0.15f * perimeter && d2 >= 0.15f * perimeter;
}

// Dark cells of a binary image (255 bright, 0 dark).
std::vector<Quad> FindQuads(const cv::Mat& binary) {
    cv::Mat dark;
    cv::compare(binary, 0, dark, cv::CMP_EQ);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(dark, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    std::vector<Quad> quads;
    for (size_t i = 0; i < contours.size(); ++i) {
        if (hierarchy[i][3] != -1) {
            continue;  // a hole: the outline of a bright region inside a dark one
        }
        Quad quad;
        if (MakeQuad(contours[i], quad)) {
            quads.push_back(quad);
        }
    }
    if (quads.size() > kMaxQuads) {
        std::nth_element(quads.begin(), quads.begin() + kMaxQuads, quads.end(),
                         [](const Quad& a, const Quad& b) { return a.minEdge > b.minEdge; });
        quads.resize(kMaxQuads);
    }
    return quads;
}

// Two dark cells of a board touch at one corner, lying on opposite sides of it. The nearest
// such corner pairs are linked first; a corner takes part in one link at most.
void LinkQuads(std::vector<Quad>& quads) {
    struct Candidate {
        float distance;
        int a, ca, b, cb;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < quads.size(); ++i) {
        for (size_t j = i + 1; j < quads.size(); ++j) {
            const Quad& qa = quads[i];
            const Quad& qb = quads[j];
            if (Distance(qa.centre, qb.centre) > 1.5f * (qa.maxEdge + qb.maxEdge)) {
                continue;
            }
            const float limit = std::min(qa.minEdge, qb.minEdge);
            for (int ca = 0; ca < 4; ++ca) {
                for (int cb = 0; cb < 4; ++cb) {
                    const cv::Point2f& pa = qa.corner[static_cast<size_t>(ca)];
                    const cv::Point2f& pb = qb.corner[static_cast<size_t>(cb)];
                    const float d = Distance(pa, pb);
                    if (d > limit) {
                        continue;
                    }
                    const cv::Point2f va = pa - qa.centre;
                    const cv::Point2f vb = pb - qb.centre;
                    const float cosine = va.dot(vb) / (std::hypot(va.x, va.y) * std::hypot(vb.x, vb.y) + 1e-6f);
                    if (cosine < -0.7f) {
                        candidates.push_back({d, static_cast<int>(i), ca, static_cast<int>(j), cb});
                    }
                }
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& x, const Candidate& y) { return x.distance < y.distance; });
    for (const Candidate& c : candidates) {
        Quad& qa = quads[static_cast<size_t>(c.a)];
        Quad& qb = quads[static_cast<size_t>(c.b)];
        if (qa.neighbour[static_cast<size_t>(c.ca)] >= 0 || qb.neighbour[static_cast<size_t>(c.cb)] >= 0) {
            continue;
        }
        if (std::find(qa.neighbour.begin(), qa.neighbour.end(), c.b) != qa.neighbour.end()) {
            continue;  // two cells share one corner only
        }
        qa.neighbour[static_cast<size_t>(c.ca)] = c.b;
        qa.neighbourCorner[static_cast<size_t>(c.ca)] = c.cb;
        qb.neighbour[static_cast<size_t>(c.cb)] = c.a;
        qb.neighbourCorner[static_cast<size_t>(c.cb)] = c.ca;
    }
}

void Unlink(std::vector<Quad>& quads, int q, int k) {
    Quad& a = quads[static_cast<size_t>(q)];
    const int n = a.neighbour[static_cast<size_t>(k)];
    if (n < 0) {
        return;
    }
    Quad& b = quads[static_cast<size_t>(n)];
    b.neighbour[static_cast<size_t>(a.neighbourCorner[static_cast<size_t>(k)])] = -1;
    a.neighbour[static_cast<size_t>(k)] = -1;
}

// Puts every linked group of cells on a lattice and returns the corners of the group with the
// most of them. Links that contradict the lattice are dropped.
LatticeGroup LargestLatticeGroup(std::vector<Quad>& quads) {
    LatticeGroup best;
    int component = 0;
    for (size_t root = 0; root < quads.size(); ++root) {
        Quad& r = quads[root];
        if (r.component >= 0 ||
            std::all_of(r.neighbour.begin(), r.neighbour.end(), [](int n) { return n < 0; })) {
            continue;
        }
        r.component = component;
        r.rotation = 0;
        r.cell = {0, 0};
        std::map<std::pair<int, int>, int> occupied{{{0, 0}, static_cast<int>(root)}};
        std::vector<int> members{static_cast<int>(root)};
        std::deque<int> queue{static_cast<int>(root)};
        while (!queue.empty()) {
            const int q = queue.front();
            queue.pop_front();
            for (int k = 0; k < 4; ++k) {
                const Quad& cur = quads[static_cast<size_t>(q)];
                const int n = cur.neighbour[static_cast<size_t>(k)];
                if (n < 0) {
                    continue;
                }
                const int canonical = (k + cur.rotation) % 4;
                const cv::Point cell = cur.cell + kCornerStep[static_cast<size_t>(canonical)];
                const int rotation = ((canonical + 2 - cur.neighbourCorner[static_cast<size_t>(k)]) % 4 + 4) % 4;
                Quad& next = quads[static_cast<size_t>(n)];
                if (next.component < 0) {
                    if (occupied.count({cell.x, cell.y}) != 0) {
                        Unlink(quads, q, k);
                        continue;
                    }
                    next.component = component;
                    next.rotation = rotation;
                    next.cell = cell;
                    occupied[{cell.x, cell.y}] = n;
                    members.push_back(n);
                    queue.push_back(n);
                } else if (next.cell != cell || next.rotation != rotation) {
                    Unlink(quads, q, k);
                }
            }
        }
        LatticeGroup group;
        std::map<std::pair<int, int>, bool> seen;
        std::map<std::pair<int, int>, std::pair<cv::Point2f, int>> free;
        for (int q : members) {
            const Quad& cur = quads[static_cast<size_t>(q)];
            for (int k = 0; k < 4; ++k) {
                const int n = cur.neighbour[static_cast<size_t>(k)];
                const int canonical = (k + cur.rotation) % 4;
                const cv::Point key = cur.cell * 2 + kCornerStep[static_cast<size_t>(canonical)];
                if (n < 0) {
                    auto& slot = free[{key.x, key.y}];
                    slot.first += cur.corner[static_cast<size_t>(k)];
                    slot.second += 1;
                    continue;
                }
                if (n < q) {
                    continue;  // counted from the other cell
                }
                if (!seen.emplace(std::make_pair(key.x, key.y), true).second) {
                    continue;
                }
                const cv::Point2f& other =
                    quads[static_cast<size_t>(n)].corner[static_cast<size_t>(cur.neighbourCorner[static_cast<size_t>(k)])];
                group.linked.push_back({key, (cur.corner[static_cast<size_t>(k)] + other) * 0.5f});
            }
        }
        for (const auto& [key, slot] : free) {
            if (seen.count(key) == 0) {
                group.loose.push_back({cv::Point(key.first, key.second), slot.first * (1.f / static_cast<float>(slot.second))});
            }
        }
        if (group.linked.size() > best.linked.size()) {
            best = std::move(group);
        }
        ++component;
    }
    return best;
}

// Reads the corners off the lattice row by row: the columns x rows window holding the most
// corners, columns along the lattice axis that gives the most (or else the more horizontal
// one), each axis running the way the picture's x (for columns) and y (for rows) run.
std::vector<cv::Point2f> OrderCorners(const LatticeGroup& group, int columns, int rows, cv::Size imageSize) {
    const std::vector<LatticeCorner>& corners = group.linked;
    if (corners.empty()) {
        return {};
    }
    int minX = corners[0].key.x;
    int minY = corners[0].key.y;
    int maxX = minX;
    int maxY = minY;
    for (const LatticeCorner& c : corners) {
        minX = std::min(minX, c.key.x);
        minY = std::min(minY, c.key.y);
        maxX = std::max(maxX, c.key.x);
        maxY = std::max(maxY, c.key.y);
    }
    const int eu = (maxX - minX) / 2 + 1;
    const int ev = (maxY - minY) / 2 + 1;
    std::vector<int> at(static_cast<size_t>(eu) * static_cast<size_t>(ev), -1);
    const auto index = [eu](int u, int v) { return static_cast<size_t>(v) * static_cast<size_t>(eu) + static_cast<size_t>(u); };
    for (size_t i = 0; i < corners.size(); ++i) {
        at[index((corners[i].key.x - minX) / 2, (corners[i].key.y - minY) / 2)] = static_cast<int>(i);
    }
    // Picture direction of one step along each lattice axis.
    cv::Point2f du(0.f, 0.f);
    cv::Point2f dv(0.f, 0.f);
    for (int v = 0; v < ev; ++v) {
        for (int u = 0; u < eu; ++u) {
            const int here = at[index(u, v)];
            if (here < 0) {
                continue;
            }
            if (u + 1 < eu && at[index(u + 1, v)] >= 0) {
                du += corners[static_cast<size_t>(at[index(u + 1, v)])].position - corners[static_cast<size_t>(here)].position;
            }
            if (v + 1 < ev && at[index(u, v + 1)] >= 0) {
                dv += corners[static_cast<size_t>(at[index(u, v + 1)])].position - corners[static_cast<size_t>(here)].position;
            }
        }
    }
    // Summed-area table of corner presence for the window counts.
    std::vector<int> sum(static_cast<size_t>(eu + 1) * static_cast<size_t>(ev + 1), 0);
    const auto s = [&](int u, int v) -> int& { return sum[static_cast<size_t>(v) * static_cast<size_t>(eu + 1) + static_cast<size_t>(u)]; };
    for (int v = 0; v < ev; ++v) {
        for (int u = 0; u < eu; ++u) {
            s(u + 1, v + 1) = s(u, v + 1) + s(u + 1, v) - s(u, v) + (at[index(u, v)] >= 0 ? 1 : 0);
        }
    }
    struct Window {
        int count = -1;
        int u0 = 0, v0 = 0;
    };
    // A window of width w (along u) and height h (along v); it may reach past the lattice.
    const auto bestWindow = [&](int w, int h) {
        Window best;
        for (int v0 = std::min(0, ev - h); v0 <= std::max(0, ev - h); ++v0) {
            for (int u0 = std::min(0, eu - w); u0 <= std::max(0, eu - w); ++u0) {
                const int ua = std::max(u0, 0);
                const int va = std::max(v0, 0);
                const int ub = std::min(u0 + w, eu);
                const int vb = std::min(v0 + h, ev);
                const int n = s(ub, vb) - s(ua, vb) - s(ub, va) + s(ua, va);
                if (n > best.count) {
                    best = {n, u0, v0};
                }
            }
        }
        return best;
    };
    const Window alongU = bestWindow(columns, rows);  // rows of the output run along u
    const Window alongV = bestWindow(rows, columns);  // rows of the output run along v
    const auto horizontalness = [](const cv::Point2f& d) {
        const float n = std::hypot(d.x, d.y);
        return n > 0.f ? std::abs(d.x) / n : 0.f;
    };
    const bool rowsAlongU = alongU.count > alongV.count ||
                            (alongU.count == alongV.count && horizontalness(du) >= horizontalness(dv));
    const Window& window = rowsAlongU ? alongU : alongV;
    const cv::Point2f columnStep = rowsAlongU ? du : dv;
    const cv::Point2f rowStep = rowsAlongU ? dv : du;
    const auto dominant = [](const cv::Point2f& d, bool preferX) {
        const bool useX = preferX ? std::abs(d.x) >= std::abs(d.y) : std::abs(d.x) > std::abs(d.y);
        return useX ? d.x : d.y;
    };
    const bool reverseColumns = dominant(columnStep, true) < 0.f;
    const bool reverseRows = dominant(rowStep, false) < 0.f;

    // When the shared corners reach every side of the window, the whole board lies in it: a
    // corner missing inside it is a free vertex of a cell next to one that is cut off or lost.
    int uMin = eu, uMax = -1, vMin = ev, vMax = -1;
    for (const LatticeCorner& c : corners) {
        const int u = (c.key.x - minX) / 2;
        const int v = (c.key.y - minY) / 2;
        uMin = std::min(uMin, u);
        uMax = std::max(uMax, u);
        vMin = std::min(vMin, v);
        vMax = std::max(vMax, v);
    }
    const int windowWidth = rowsAlongU ? columns : rows;
    const int windowHeight = rowsAlongU ? rows : columns;
    const bool boardBounded = uMin == window.u0 && uMax == window.u0 + windowWidth - 1 && vMin == window.v0 &&
                              vMax == window.v0 + windowHeight - 1;
    // A free vertex must sit where its shared neighbours put the corner; a vertex of a cell cut
    // by the picture's edge sits somewhere else.
    const auto linkedAt = [&](int u, int v, cv::Point2f& p) {
        if (u < 0 || v < 0 || u >= eu || v >= ev || at[index(u, v)] < 0) {
            return false;
        }
        p = corners[static_cast<size_t>(at[index(u, v)])].position;
        return true;
    };
    const auto fits = [](const cv::Point2f& p, const cv::Point2f& predicted, float spacing) {
        return Distance(p, predicted) <= std::min(0.2f * spacing, kMaxLooseOffset);
    };
    const auto fitsNeighbours = [&](int u, int v, const cv::Point2f& p) {
        if (p.x < kLooseBorder || p.y < kLooseBorder || p.x > static_cast<float>(imageSize.width) - 1.f - kLooseBorder ||
            p.y > static_cast<float>(imageSize.height) - 1.f - kLooseBorder) {
            return false;
        }
        for (const cv::Point step : {cv::Point(1, 0), cv::Point(0, 1)}) {
            cv::Point2f a, b;
            if (linkedAt(u - step.x, v - step.y, a) && linkedAt(u + step.x, v + step.y, b)) {
                return fits(p, (a + b) * 0.5f, 0.5f * Distance(a, b));
            }
        }
        for (const cv::Point step : {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
            cv::Point2f a, b;
            if (linkedAt(u - step.x, v - step.y, a) && linkedAt(u - 2 * step.x, v - 2 * step.y, b)) {
                return fits(p, a * 2.f - b, Distance(a, b));
            }
        }
        return false;
    };
    std::map<std::pair<int, int>, cv::Point2f> loose;
    if (boardBounded) {
        for (const LatticeCorner& c : group.loose) {
            const int u = (c.key.x - minX) / 2;
            const int v = (c.key.y - minY) / 2;
            if ((c.key.x - minX) % 2 == 0 && (c.key.y - minY) % 2 == 0 && fitsNeighbours(u, v, c.position)) {
                loose[{u, v}] = c.position;
            }
        }
    }

    std::vector<cv::Point2f> ordered;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int cc = reverseColumns ? columns - 1 - c : c;
            const int rr = reverseRows ? rows - 1 - r : r;
            const int u = window.u0 + (rowsAlongU ? cc : rr);
            const int v = window.v0 + (rowsAlongU ? rr : cc);
            if (u < 0 || v < 0 || u >= eu || v >= ev) {
                continue;
            }
            const int i = at[index(u, v)];
            if (i >= 0) {
                ordered.push_back(corners[static_cast<size_t>(i)].position);
            } else if (const auto found = loose.find({u, v}); found != loose.end()) {
                ordered.push_back(found->second);
            }
        }
    }
    return ordered;
}

std::vector<cv::Point2f> CornersOfBinary(const cv::Mat& binary, int columns, int rows) {
    std::vector<Quad> quads = FindQuads(binary);
    if (quads.size() < 2) {
        return {};
    }
    LinkQuads(quads);
    return OrderCorners(LargestLatticeGroup(quads), columns, rows, binary.size());
}

// Tries a global threshold (exact for the already binarized images of alignment) and then
// adaptive thresholds of two neighbourhood sizes, each with growing dilation; keeps the
// result with the most corners and stops at a whole board.
std::vector<cv::Point2f> SearchOnePolarity(const cv::Mat& grey, int columns, int rows) {
    const int whole = columns * rows;
    const int side = std::min(grey.cols, grey.rows);
    const auto blockOf = [side](double fraction) {
        const int b = static_cast<int>(std::lround(side * fraction)) | 1;
        return std::max(b, 3);
    };
    std::vector<cv::Point2f> best;
    cv::Mat binary;
    cv::Mat dilated;
    for (int method = 0; method < 3; ++method) {
        if (method == 0) {
            cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        } else {
            cv::adaptiveThreshold(grey, binary, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY,
                                  blockOf(method == 1 ? 0.2 : 0.1), 5);
        }
        for (int dilation = 0; dilation <= 2; ++dilation) {
            if (dilation == 0) {
                binary.copyTo(dilated);
            } else {
                cv::dilate(binary, dilated, cv::Mat(), cv::Point(-1, -1), dilation);
            }
            // A bright frame keeps a cell near the picture's edge apart from dark surroundings
            // that would otherwise join it along the edge.
            cv::rectangle(dilated, cv::Point(0, 0), cv::Point(dilated.cols - 1, dilated.rows - 1), cv::Scalar(255), 3,
                          cv::LINE_8);
            std::vector<cv::Point2f> found = CornersOfBinary(dilated, columns, rows);
            if (found.size() > best.size()) {
                best = std::move(found);
                if (static_cast<int>(best.size()) >= whole) {
                    return best;
                }
            }
        }
    }
    return best;
}

}  // namespace

std::vector<cv::Point2f> FindChessboardCorners(const cv::Mat& grey, int columns, int rows) {
    if (grey.empty() || grey.type() != CV_8UC1 || columns < 1 || rows < 1 || grey.cols < 3 ||
        grey.rows < 3) {
        return {};
    }
    std::vector<cv::Point2f> found = SearchOnePolarity(grey, columns, rows);
    if (found.empty()) {
        // Bright cells on a dark ground: a lit corner the caller did not invert.
        cv::Mat inverted;
        cv::bitwise_not(grey, inverted);
        found = SearchOnePolarity(inverted, columns, rows);
    }
    return found;
}

}  // namespace zp::before
