#include "framework/base/TestHooks.h"

namespace fw::testhooks {
namespace {
// Built on first use, so registrations from any translation unit's static initialisation find it.
std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}
}  // namespace

OnReset::OnReset(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void ResetAll() {
  for (const auto& reset : Resets()) reset();
}

}  // namespace fw::testhooks
