// Shared by the path tests: building paths from point lists, the JSON that
// path_model.py reads, and one run of the model. GoogleTest programs only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Graphics_API/ImageTestSupport.h"
#include "Files/Path/Path_Class.h"

namespace pathtest {

inline void AddPoints(CPath& p, std::initializer_list<PathPoint> points) {
    for (const PathPoint& q : points) p.AddPoint(q.x, q.y, q.speed);
}

// JSON text built in order; numbers keep every bit of a float.
class Json {
  public:
    Json& Raw(const std::string& text) {
        text_ += text;
        return *this;
    }
    Json& Open(const char* text) { return Raw(text); }
    // The separator before item i of a list.
    Json& Item(size_t i) { return Raw(i == 0 ? "" : ", "); }
    Json& Number(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.9g", v);
        return Raw(buf);
    }
    Json& Numbers(const std::vector<double>& values) {
        Raw("[");
        for (size_t i = 0; i < values.size(); ++i) Item(i).Number(values[i]);
        return Raw("]");
    }
    Json& Points(const std::vector<PathPoint>& points) {
        Raw("[");
        for (size_t i = 0; i < points.size(); ++i) Item(i).Numbers({points[i].x, points[i].y, points[i].speed});
        return Raw("]");
    }
    // The path's computed points as [x, y, speed].
    Json& Computed(const CPath& p) {
        std::vector<PathPoint> points;
        for (int32_t i = 0; i < p.GetComputedCount(); ++i) {
            const PathComputedPoint& c = p.GetComputed()[i];
            points.push_back({c.x, c.y, c.speed});
        }
        return Points(points);
    }
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

// path_model.py's output for mode over the JSON input; empty (and a test
// failure) when the model fails.
inline std::string RunModel(const std::string& mode, const std::string& json) {
    imagetest::TempDir dir;
    const std::string in = dir / "in.json", out = dir / "out.txt";
    imagetest::WriteFile(in, json.data(), json.size());
    if (imagetest::RunScript("Files/Path/path_model.py", {mode, in, out}) != 0) {
        ADD_FAILURE() << "path_model.py " << mode << " failed";
        return {};
    }
    const std::vector<uint8_t> bytes = imagetest::ReadFile(out);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace pathtest
