/*
 * Checks n at both ends before converting it and indexing fLabels.
 */
#include "setup/InstallSettings.h"

std::string InstallSettings::Label(int n) const {
  if (n < 0 || static_cast<size_t>(n) >= fLabels.size()) return std::string();
  return fLabels[static_cast<size_t>(n)];
}
