#pragma once
#include <functional>
#include <memory>
#include <typeindex>

#include "framework/ui/Window.h"

namespace fw {

namespace detail {
Window* FindInstance(std::type_index type);
void AddInstance(std::type_index type, std::unique_ptr<Window> window);
}  // namespace detail

// The implicit shared instance of a window class: made with its constructor on first use,
// the same object on every later call.
template <class W>
W& ImplicitInstance() {
  if (Window* existing = detail::FindInstance(typeid(W))) return *static_cast<W*>(existing);
  auto created = std::make_unique<W>();
  W& ref = *created;
  detail::AddInstance(typeid(W), std::move(created));
  return ref;
}

// Destroys every shared instance: before the toolkit shuts down, and between tests.
void DestroyImplicitInstances();

}  // namespace fw
