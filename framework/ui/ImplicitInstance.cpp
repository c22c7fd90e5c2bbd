/*
 * Keeps at most one owned window per window class in a map keyed by type index; the header's
 * template looks up and stores through these functions, and DestroyImplicitInstances or a test
 * reset clears it.
 */
#include "framework/ui/ImplicitInstance.h"

#include <map>

#include "framework/base/TestHooks.h"

namespace fw {
namespace {
std::map<std::type_index, std::unique_ptr<Window>>& Instances() {
  static std::map<std::type_index, std::unique_ptr<Window>> instances;
  return instances;
}
}  // namespace

namespace detail {
Window* FindInstance(std::type_index type) {
  auto it = Instances().find(type);
  return it == Instances().end() ? nullptr : it->second.get();
}
// Assigning replaces, and so destroys, any window already stored for that type.
void AddInstance(std::type_index type, std::unique_ptr<Window> window) { Instances()[type] = std::move(window); }
}  // namespace detail

void DestroyImplicitInstances() { Instances().clear(); }

namespace {
const testhooks::OnReset kReset([] { DestroyImplicitInstances(); });
}  // namespace

}  // namespace fw
