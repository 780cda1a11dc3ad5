/*
 * Grows dialog controls to fit their texts while keeping the template's arrangement. Relations are
 * read once from the dialog-unit rectangles: ordered pairs of boxes side by side or one above the
 * other, with their pixel gaps, and each frame with the boxes it contains and its smallest insets.
 * GrowToFit then repeats rounds of widening boxes, growing frames around their contents and
 * pushing neighbours right or down to restore gaps. It stops when a round changes nothing, then
 * sizes the dialog and shifts the right-edge buttons.
 */
#include "ui/template_layout.h"

#include <algorithm>
#include <cstddef>

namespace zp {
namespace {

// QRect edges are inclusive (bottom is top + height - 1), so adding 1 compares exclusive ends;
// rectangles that only touch do not overlap.
bool RowsOverlap(const QRect& a, const QRect& b) { return a.top() < b.bottom() + 1 && b.top() < a.bottom() + 1; }
bool ColumnsOverlap(const QRect& a, const QRect& b) { return a.left() < b.right() + 1 && b.left() < a.right() + 1; }

// `b` starts at or after where `a` ends, across or down.
bool RightOf(const QRect& a, const QRect& b) { return b.left() >= a.left() + a.width() && RowsOverlap(a, b); }
// A box counts only when it lies wholly past the other's end and shares some column with it, so
// diagonal neighbours form no pair.
bool Below(const QRect& a, const QRect& b) { return b.top() >= a.top() + a.height() && ColumnsOverlap(a, b); }

// Second lies right of, or below, first; the gap is measured in pixels before any growth and
// restored after it.
struct Pair {
    std::size_t first, second;
    int gap;  // pixels between them in the template
};

// The frame's contents by index, with the smallest right and bottom pixel distance any content had
// to the frame; the frame keeps at least that distance while its contents grow.
struct Enclosure {
    std::size_t frame;
    std::vector<std::size_t> inside;
    int rightInset, bottomInset;  // pixels from the contents to the frame's edges
};

// The push buttons of a row that ends at the dialog's right edge (as OK and Cancel do).
std::vector<bool> RightAnchoredButtons(const std::vector<LayoutBox>& boxes, int templateWidth) {
    constexpr int kNearEdge = 10;  // dialog units
    std::vector<bool> anchored(boxes.size(), false);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QRect& r = boxes[i].unitRect;
        anchored[i] = boxes[i].button && r.x() + r.width() >= templateWidth - kNearEdge;
    }
    // Anchoring spreads leftward. A button within 10 units to the left of an anchored button in
    // the same row becomes anchored too, and this repeats until no button is added, so a whole row
    // takes its anchor from its rightmost member.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (anchored[i] || !boxes[i].button) continue;
            for (std::size_t j = 0; j < boxes.size(); ++j) {
                const QRect& a = boxes[i].unitRect;
                const QRect& b = boxes[j].unitRect;
                if (anchored[j] && RightOf(a, b) && b.x() - (a.x() + a.width()) <= kNearEdge) {
                    anchored[i] = grew = true;
                    break;
                }
            }
        }
    }
    return anchored;
}

}  // namespace

QSize GrowToFit(std::vector<LayoutBox>& boxes, QSize templateUnits, QSize templatePixels) {
    const std::size_t n = boxes.size();
    const std::vector<bool> anchored = RightAnchoredButtons(boxes, templateUnits.width());
    std::vector<Pair> beside, under;
    std::vector<Enclosure> frames;
    int rightMost = 0, bottomMost = 0;
    for (std::size_t i = 0; i < n; ++i) {
        rightMost = std::max(rightMost, boxes[i].rect.x() + boxes[i].rect.width());
        bottomMost = std::max(bottomMost, boxes[i].rect.y() + boxes[i].rect.height());
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j) continue;
            const QRect& a = boxes[i].unitRect;
            const QRect& b = boxes[j].unitRect;
            // Every ordered combination is recorded, not only nearest neighbours, so a box two
            // places away also keeps its distance.
            if (RightOf(a, b)) beside.push_back({i, j, boxes[j].rect.x() - (boxes[i].rect.x() + boxes[i].rect.width())});
            if (Below(a, b)) under.push_back({i, j, boxes[j].rect.y() - (boxes[i].rect.y() + boxes[i].rect.height())});
        }
        if (!boxes[i].frame) continue;
        Enclosure enclosure{i, {}, 0, 0};
        int leftInset = -1;
        const QRect& frame = boxes[i].rect;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || !boxes[i].unitRect.contains(boxes[j].unitRect)) continue;
            enclosure.inside.push_back(j);
            const QRect& r = boxes[j].rect;
            const int left = r.x() - frame.x();
            const int right = frame.x() + frame.width() - (r.x() + r.width());
            const int bottom = frame.y() + frame.height() - (r.y() + r.height());
            const bool first = enclosure.inside.size() == 1;
            leftInset = first ? left : std::min(leftInset, left);
            enclosure.rightInset = first ? right : std::min(enclosure.rightInset, right);
            enclosure.bottomInset = first ? bottom : std::min(enclosure.bottomInset, bottom);
        }
        // Contents that grow keep to the frame's right as closely as the closest does now, and
        // never closer than they start from its left.
        enclosure.rightInset = std::max(0, std::min(enclosure.rightInset, leftInset));
        // A content reaching below the frame gives a negative inset; clamping it to 0 only asks
        // the frame to reach the content's bottom edge.
        enclosure.bottomInset = std::max(enclosure.bottomInset, 0);
        frames.push_back(std::move(enclosure));
    }
    // The margins are how far the template's size reaches beyond the furthest box; the final size
    // keeps them around the grown boxes.
    const int rightMargin = std::max(0, templatePixels.width() - rightMost);
    // Starts at the full width and is used only when some button is anchored; it then becomes the
    // smallest distance from an anchored button's right end to the dialog's right edge.
    int anchoredEdgeGap = templatePixels.width();
    for (std::size_t i = 0; i < n; ++i) {
        if (anchored[i]) anchoredEdgeGap = std::min(anchoredEdgeGap, templatePixels.width() - (boxes[i].rect.x() + boxes[i].rect.width()));
    }
    const int bottomMargin = std::max(0, templatePixels.height() - bottomMost);

    // Moving a frame carries every box recorded inside it by the same amount, so the contents keep
    // their insets.
    auto moveBy = [&boxes, &frames](std::size_t index, int dx, int dy) {
        boxes[index].rect.translate(dx, dy);
        for (const Enclosure& e : frames) {
            if (e.frame != index) continue;
            for (std::size_t inner : e.inside) boxes[inner].rect.translate(dx, dy);
        }
    };

    // A handful of rounds settles every chain of neighbours a dialog template has.
    for (int round = 0; round < 32; ++round) {
        bool changed = false;
        for (LayoutBox& box : boxes) {
            if (box.needed.width() > box.rect.width()) {
                box.rect.setWidth(box.needed.width());
                changed = true;
            }
            if (box.needed.height() > box.rect.height()) {
                box.rect.setHeight(box.needed.height());
                changed = true;
            }
        }
        for (const Enclosure& e : frames) {
            QRect& frame = boxes[e.frame].rect;
            for (std::size_t inner : e.inside) {
                const QRect& r = boxes[inner].rect;
                const int right = r.x() + r.width() + e.rightInset;
                const int bottom = r.y() + r.height() + e.bottomInset;
                if (right > frame.x() + frame.width()) {
                    frame.setWidth(right - frame.x());
                    changed = true;
                }
                if (bottom > frame.y() + frame.height()) {
                    frame.setHeight(bottom - frame.y());
                    changed = true;
                }
            }
        }
        for (const Pair& p : beside) {
            const QRect& a = boxes[p.first].rect;
            // Example: a ends at 120 with a gap of 6 and b starts at 120: shortBy = 120 + 6 - 120
            // = 6, so b moves 6 to the right. A box that is already further away stays put.
            const int shortBy = a.x() + a.width() + p.gap - boxes[p.second].rect.x();
            if (shortBy > 0) {
                moveBy(p.second, shortBy, 0);
                changed = true;
            }
        }
        for (const Pair& p : under) {
            const QRect& a = boxes[p.first].rect;
            const int shortBy = a.y() + a.height() + p.gap - boxes[p.second].rect.y();
            if (shortBy > 0) {
                moveBy(p.second, 0, shortBy);
                changed = true;
            }
        }
        if (!changed) break;
    }

    int width = templatePixels.width();
    int height = templatePixels.height();
    int anchoredRight = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const QRect& r = boxes[i].rect;
        width = std::max(width, r.x() + r.width() + rightMargin);
        height = std::max(height, r.y() + r.height() + bottomMargin);
        if (anchored[i]) anchoredRight = std::max(anchoredRight, r.x() + r.width());
    }
    // The buttons at the right edge keep their distance to it when the dialog grew for
    // something else.
    const int shift = width - anchoredEdgeGap - anchoredRight;
    // Example: the width grows from 300 to 340, the anchored gap is 10 and the buttons end at 290:
    // shift = 340 - 10 - 290 = 40. A shift of zero or less leaves them where they are.
    if (anchoredRight > 0 && shift > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            if (anchored[i]) boxes[i].rect.translate(shift, 0);
        }
    }
    return {width, height};
}

}  // namespace zp
