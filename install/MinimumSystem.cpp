/*
 * Checks a setup's minimum-system tokens against the queried machine by scanning two fixed tables,
 * one of system versions and one of memory sizes. Each row pairs a token with a threshold and with
 * the message shown when the machine falls short.
 */
#include "install/MinimumSystem.h"

#include <array>

#include "framework/system/SystemQueries.h"
#include "library/TextHelpers.h"

namespace MinimumSystem {
namespace {

struct SystemVersionRow {
  std::string_view token;
  int64_t major;
  int64_t minor;
  // Rows for a 10.x release look at the minor version only on major version 10; rows from
  // 11 on also fail every lower major version.
  bool lowerMajorFails;
  std::string_view message;
};

// Every token is distinct, so a field names at most one row of this table.
constexpr std::array<SystemVersionRow, 10> kSystemVersionRows{{
    {"MacOS10.10", 10, 10, false, "Mac OS X 10.10 or later is required."},
    {"MacOS10.11", 10, 11, false, "Mac OS X 10.11 or later is required."},
    {"MacOS10.12", 10, 12, false, "Mac OS X 10.12 or later is required."},
    {"MacOS10.13", 10, 13, false, "Mac OS X 10.13 or later is required."},
    {"MacOS10.14", 10, 14, false, "Mac OS X 10.14 or later is required."},
    {"MacOS10.15", 10, 15, false, "Mac OS X 10.15 or later is required."},
    {"MacOS11.0", 11, 0, true, "Mac OS X 11.0 or later is required."},
    {"MacOS11.1", 11, 1, true, "Mac OS X 11.1 or later is required."},
    {"MacOS11.2", 11, 2, true, "Mac OS X 11.2 or later is required."},
    {"MacOS11.3", 11, 3, true, "Mac OS X 11.3 or later is required."},
}};

struct MemoryRow {
  std::string_view token;
  int64_t megabytes;  // decimal: "1GB" is 1000
  std::string_view message;
};

constexpr std::array<MemoryRow, 8> kMemoryRows{{
    {"250MB", 250, "250 MB RAM is required."},
    {"500MB", 500, "500 MB RAM is required."},
    {"1GB", 1000, "1 GB RAM is required."},
    {"2GB", 2000, "2 GB RAM is required."},
    {"4GB", 4000, "4 GB RAM is required."},
    {"8GB", 8000, "8 GB RAM is required."},
    {"16GB", 16000, "16 GB RAM is required."},
    {"32GB", 32000, "32 GB RAM is required."},
}};

bool Unmet(const SystemVersionRow& row, int64_t major, int64_t minor) {
  // Example: row MacOS10.13 fails on 10.12 (same major, 12 < 13) and passes on 11.0 since its
  // lower-major rule is off. Row MacOS11.2 fails on 10.15 through lowerMajorFails and passes on
  // 12.0.
  return (major == row.major && minor < row.minor) || (row.lowerMajorFails && major < row.major);
}

}  // namespace

Machine QueryMachine() {
  Machine machine;
  // A failed query leaves its field at 0, so memory 0 fails every memory row and version 0.0 fails
  // the 11.x rows.
  fw::Gestalt("ramm", machine.memoryMB);
  if (fw::Gestalt("sys1", machine.major)) fw::Gestalt("sys2", machine.minor);
  return machine;
}

std::vector<std::string_view> UnmetRequirements(std::string_view minOS, std::string_view minRAM,
                                                const Machine& machine) {
  std::vector<std::string_view> messages;
  for (const auto& row : kSystemVersionRows) {
    if (ViewConst::NonCaseMatch(minOS, row.token) && Unmet(row, machine.major, machine.minor))
      messages.push_back(row.message);
  }
  for (const auto& row : kMemoryRows) {
    // Memory compares in decimal megabytes: a reported 4000 passes 4GB and 3999 fails it.
    if (ViewConst::NonCaseMatch(minRAM, row.token) && machine.memoryMB < row.megabytes) messages.push_back(row.message);
  }
  return messages;
}

}  // namespace MinimumSystem
