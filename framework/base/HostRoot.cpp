/*
 * Maps the installer's absolute system path texts onto a folder of this machine and back, through
 * one process-wide root. Set stores the root made absolute and weakly canonical, and ToHost and
 * FromHost read it on every call, so a change takes effect at once. ToHost first confines the
 * text, so no text reaches above the root, and FromHost strips the root prefix again.
 */
#include "framework/base/HostRoot.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "framework/base/PathNames.h"
#include "framework/base/TestHooks.h"

namespace fw {
namespace {
std::filesystem::path& Root() {
  static std::filesystem::path root = "/";
  return root;
}

// Returns the root to "/" between tests, so one test's root never leaks into the next.
const testhooks::OnReset kReset([] { HostRoot::Set("/"); });

// The text as a path from "/" without "." or ".." components; a trailing "/" is kept, and an
// empty text stays empty.
std::string Confined(const std::string& systemPath) {
  // Each "." is dropped and each ".." pops the last name kept; a ".." with nothing kept is
  // ignored, which is what stops climbing above "/". For example, "/a/../../b/." keeps only "b"
  // and gives "/b".
  std::vector<std::string_view> parts;
  const std::string_view text(systemPath);
  for (const std::string_view part : PathNames(text)) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != ".") {
      parts.push_back(part);
    }
  }
  std::string confined;
  confined.reserve(text.size() + 1);
  for (const std::string_view part : parts) (confined += '/') += part;
  // A text that ends in "/" keeps it ("a/b/" gives "/a/b/"), and a non-empty text that resolves to
  // nothing, such as "/..", gives "/".
  if (!text.empty() && (confined.empty() || text.back() == '/')) confined += '/';
  return confined;
}
}  // namespace

void HostRoot::Set(const std::filesystem::path& root) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(root), ec);
  // When canonicalising fails, the root is kept exactly as given rather than left unchanged.
  Root() = ec ? root : canonical;
}

const std::filesystem::path& HostRoot::Get() { return Root(); }

void HostRoot::LoadFromEnvironment() {
  const char* value = std::getenv("VORNEL_HOST_ROOT");
  if (value != nullptr && *value != '\0') Set(value);
}

std::filesystem::path HostRoot::ToHost(const std::string& systemPath) {
  // With the root "/", the confined text is already the host path, so no prefix is joined.
  if (Root() == "/") return Confined(systemPath);
  return std::filesystem::path(Root().string() + Confined(systemPath));
}

std::string HostRoot::FromHost(const std::filesystem::path& hostPath) {
  const std::string root = Root().string();
  const std::string path = hostPath.string();
  if (root == "/") return path;
  if (path == root) return "/";
  // The "/" after the prefix is required, so that the root "/host" does not match "/hostX/a".
  if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
    return path.substr(root.size());
  return path;
}

}  // namespace fw
