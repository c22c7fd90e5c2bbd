/*
 * Canonicalizes an absolute path text on the host side of the host root, then maps the result
 * back.
 */
#include "framework/files/CanonicalPath.h"

#include <filesystem>

#include "framework/base/HostRoot.h"

namespace fw {

std::string CanonicalPathText(const std::string& systemPath) {
  if (systemPath.empty() || systemPath.front() != '/') return systemPath;
  std::error_code ec;
  const auto canonical = std::filesystem::weakly_canonical(HostRoot::ToHost(systemPath), ec);
  if (ec) return systemPath;
  std::string text = HostRoot::FromHost(canonical);
  // The caller's trailing slash is put back when the canonical text ends without one.
  if (systemPath.back() == '/' && text.back() != '/') text += '/';
  return text;
}

}  // namespace fw
