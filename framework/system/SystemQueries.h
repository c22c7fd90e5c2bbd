#pragma once
#include <cstdint>
#include <string>

namespace fw {

// Answers a system query: "ramm" the physical memory in megabytes, "sys1" and "sys2" the
// major and minor version of the macOS release this machine stands in for. True when the
// query succeeded and `value` was set; false (value untouched) for a failed query or an
// unknown selector.
bool Gestalt(const std::string& selector, int64_t& value);

// The macOS release this machine stands in for, "major[.minor[.patch]]". Unless set here,
// it is the environment variable VORNEL_HOST_MACOS, else "14.0", which meets every minimum
// system the installer knows. A text that is no version makes the version queries fail.
void SetEmulatedMacOSVersion(const std::string& version);

}  // namespace fw
