/*
 * Thins a polyline by keeping its two ends and, span by span, the point farthest from the chord,
 * until no point deviates by more than epsilon. Pending spans wait on an explicit stack, so long
 * traces cannot exhaust the call stack.
 */
#include "RDP.h"

#include <cmath>

QPolygonF::iterator RDP::operator()(QPolygonF &polygon, double epsilon)
{
    qint64 const count = polygon.size();
    if (count <= 2)
        return polygon.end();
    keep_.assign(std::size_t(count), false);
    keep_.front() = keep_.back() = true;
    stack_.clear();
    stack_.emplace_back(0, count - 1);
    while (!stack_.empty()) {
        auto const [start, end] = stack_.back();
        stack_.pop_back();
        if (start + 1 >= end)
            continue;
        QPointF const &s = polygon[start];
        QPointF const &e = polygon[end];
        double const dx = e.x() - s.x();
        double const dy = e.y() - s.y();
        double const length = std::hypot(dx, dy);
        // Starting at epsilon makes one comparison serve both as tolerance test and as maximum
        // search; a point exactly epsilon away is dropped.
        double farthest_distance = epsilon;
        qint64 farthest = -1;
        for (qint64 i = start + 1; i < end; ++i) {
            QPointF const &p = polygon[i];
            double const d = length > 0 ? std::abs((p.x() - s.x()) * dy - (p.y() - s.y()) * dx) / length
                                        : std::hypot(p.x() - s.x(), p.y() - s.y());
            if (d > farthest_distance) {
                farthest_distance = d;
                farthest = i;
            }
        }
        if (farthest >= 0) {
            keep_[std::size_t(farthest)] = true;
            stack_.emplace_back(start, farthest);
            stack_.emplace_back(farthest, end);
        }
    }
    auto out = polygon.begin();
    // Compacts in place: out never passes i, so no point is overwritten before it is read.
    for (qint64 i = 0; i < count; ++i)
        if (keep_[std::size_t(i)])
            *out++ = polygon[i];
    return out;
}
