#include "library/PathTexts.h"

#include "framework/files/SpecialFolder.h"
#include "framework/files/Volumes.h"
#include "library/PrefixText.h"
#include "library/TextHelpers.h"

// "/" and "." are ASCII, and UTF-8 never uses ASCII bytes inside a multi-byte character,
// so cutting at their byte offsets gives the same texts as cutting at character positions.

namespace {

constexpr std::string_view kVolumesPrefix = "/Volumes/";

// Offset of the "." that starts the last component's extension, or npos.
size_t ExtensionDot(std::string_view path) {
  const size_t found = path.find_last_of("/.");
  return found != std::string_view::npos && path[found] == '.' ? found : std::string_view::npos;
}

std::string ColonForm(std::string_view path) { return ViewConst::ReplaceCh1WithCh2(path, "/", ":"); }

}  // namespace

namespace ViewConst {

std::string GetPathSeparator() { return "/"; }

std::string ExtractFilePath(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string MyExtractFilePath(std::string_view path) {
  const auto parentOf = [](std::string_view p) {
    std::string parent = ExtractFilePath(p);
    if (!parent.empty()) parent.pop_back();
    return parent;
  };
  std::string parent = parentOf(path);
  if (NonCaseMatch(ExtractFileExt(parent), ".app")) parent = parentOf(parent);
  return parent;
}

std::string ExtractFileExt(std::string_view path) {
  const size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const size_t dot = ExtensionDot(path);
  std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
  out += ext;
  return out;
}

std::string DirectoryPathExtract(std::string_view path, int64_t n) {
  if (n < 1) return std::string();
  size_t from = 0;
  for (int64_t count = 1;; ++count) {
    const size_t slash = path.find('/', from);
    if (count == n) return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
    if (slash == std::string_view::npos) return std::string();
    from = slash + 1;
  }
}

void DropTrailingPathSeparator(std::string& path) {
  if (!path.empty() && path.back() == '/') path.pop_back();
}

std::string MyAbsolutePath(const std::optional<fw::FolderItem>& item) {
  if (!item) return std::string();
  std::string path = item->NativePath();
  if (item->Directory() && !path.empty() && path.back() != '/') path += '/';
  return path;
}

bool FileExists(const std::string& path) {
  const auto item = GlobalsLm::MyGetFolderItem(path);
  return item && item->Exists();
}

fw::FolderItem GetApplicationFolder() {
  const fw::FolderItem system = fw::SpecialFolder::System();
  return system.Parent().value_or(system).Child("Applications");
}

std::string CocoaToCarbonPath(std::string_view path) {
  if (path.empty()) return std::string();
  const std::string bootVolume = fw::BootVolumeName();
  const auto afterVolumes = TextAfterPrefix(kVolumesPrefix, path);
  std::string_view rest = afterVolumes ? std::string_view(*afterVolumes) : path;
  if (afterVolumes) {
    const size_t slash = rest.find('/');
    // A volume other than the boot volume names itself; the boot volume's own path under
    // /Volumes is the same place as seen from the root, and is written that way.
    if (slash != std::string_view::npos && slash > 0) {
      if (rest.substr(0, slash) != bootVolume) return ColonForm(rest);
      rest = rest.substr(slash);
    }
  }
  if (!rest.empty() && rest.front() == '/') return bootVolume + ColonForm(rest);
  return std::string(rest);
}

}  // namespace ViewConst

namespace GlobalsLm {

std::optional<fw::FolderItem> MyGetFolderItem(const std::string& path) { return fw::GetFolderItem(path); }

}  // namespace GlobalsLm
