#pragma once
// The fill under a curve as two triangles per segment between the curve and the low end of the
// value axis, the reference a banded fill is held to. The curve is in pane pixels (x along the
// value axis, y along the frequency axis); the sink gets its vertices in device coordinates.

#include "render/PolygonSinks.h"

#include <cstdint>
#include <vector>

inline void addTriangleFill(PolygonSink& sink, const std::vector<PolygonVertex>& curve, int valueExtent, int rows)
{
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const float y = curve[i].y * 2.0f / float(rows) - 1.0f;
        sink.vertices.push_back({curve[i].x * 2.0f / float(valueExtent) - 1.0f, y});
        sink.vertices.push_back({-1.0f, y});
        if (i > 0) {
            const auto k = uint16_t(2 * i);
            sink.indices.insert(sink.indices.end(),
                                {k, uint16_t(k - 1), uint16_t(k - 2), k, uint16_t(k + 1), uint16_t(k - 1)});
        }
    }
}
