// Helpers the kit's sources share; not part of the layer's interface.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

namespace qsk {

// dir and name with one separator between them ("" dir: name alone).
std::string JoinPath(std::string_view dir, std::string_view name);
// The path up to and with its last '/' or '\\'; "" when it has none.
std::string DirectoryOf(const std::string& path);
// The whole file through the read hook; false with error set when it cannot
// be read.
bool ReadWholeFile(const std::string& path, std::string& contents, std::string& error);

// An angle difference in degrees brought into [-180, 180).
inline float WrapDegrees(float degrees) { return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f); }

// Degrees to radians with the single-precision pi.
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

}  // namespace qsk
