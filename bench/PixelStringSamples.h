#pragma once
#include <cstdint>
#include <string>

namespace benchsamples {

// A stored pixel string of the shape an installer background has: a flat upper half, which
// compresses into long groups, over a colour gradient, which stays mostly plain digits.
std::string BackgroundPixelString(int64_t width, int64_t height);

}  // namespace benchsamples
