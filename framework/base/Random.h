#pragma once
#include <cstdint>
#include <random>

namespace fw {

// The framework's random-number generator, seeded by the system.
class Random {
 public:
  Random() : engine_(std::random_device{}()) {}
  // A whole number from low to high, both included.
  int64_t InRange(int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(engine_); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace fw
