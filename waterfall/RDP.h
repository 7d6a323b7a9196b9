#pragma once
// Ramer-Douglas-Peucker simplification of a polyline, reusing its scratch storage between calls.
#include <QPolygonF>

#include <utility>
#include <vector>

class RDP
{
public:
    // Simplifies the polygon in place; returns the position after the last kept point, from
    // which the caller erases to the end. Kept points stay in order.
    QPolygonF::iterator operator()(QPolygonF &polygon, double epsilon);

private:
    std::vector<std::pair<qint64, qint64>> stack_;
    std::vector<bool> keep_;
};
