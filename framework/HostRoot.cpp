/*
 * Maps the installer's absolute path texts onto a host directory that stands in for "/", and maps
 * host paths back. The root starts as "/", is set by Set or from VORNEL_HOST_ROOT, and each test
 * reset puts it back to "/".
 */
#include "framework/HostRoot.h"

#include <cstdlib>

#include "framework/TestHooks.h"

namespace fw {
namespace {
std::filesystem::path& Root() {
  static std::filesystem::path root = "/";
  return root;
}

const testhooks::OnReset kReset([] { HostRoot::Set("/"); });
}  // namespace

void HostRoot::Set(const std::filesystem::path& root) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(root), ec);
  // When canonicalizing fails, the root is kept as given.
  Root() = ec ? root : canonical;
}

const std::filesystem::path& HostRoot::Get() { return Root(); }

void HostRoot::LoadFromEnvironment() {
  const char* value = std::getenv("VORNEL_HOST_ROOT");
  if (value != nullptr && *value != '\0') Set(value);
}

std::filesystem::path HostRoot::ToHost(const std::string& systemPath) {
  if (Root() == "/") return systemPath;
  return std::filesystem::path(Root().string() + systemPath);
}

std::string HostRoot::FromHost(const std::filesystem::path& hostPath) {
  const std::string root = Root().string();
  const std::string path = hostPath.string();
  if (root == "/") return path;
  if (path == root) return "/";
  // The slash check keeps /tmp/rx from counting as inside root /tmp/r; a path outside the root
  // comes back unchanged.
  if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
    return path.substr(root.size());
  return path;
}

}  // namespace fw
