#include "framework/Launch.h"

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "framework/Desktop.h"
#include "framework/HostRoot.h"
#include "framework/PropertyList.h"

namespace fw {
namespace {

bool IsBundle(const FolderItem& item) {
  const std::string name = item.Name();
  return item.Directory() && name.size() > 4 && QString::fromStdString(name).endsWith(".app", Qt::CaseInsensitive);
}

bool IsProgram(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// Detached: the program outlives no handle of ours and is never waited for. No shell and no
// arguments, so nothing in the path is interpreted.
void StartDetached(const std::filesystem::path& program) {
  QProcess process;
  process.setProgram(QString::fromStdString(program.string()));
  process.setArguments({});
  process.setWorkingDirectory(QString::fromStdString(program.parent_path().string()));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("VORNEL_HOST_ROOT", QString::fromStdString(HostRoot::Get().string()));
  process.setProcessEnvironment(environment);
  process.startDetached();
}

}  // namespace

std::optional<FolderItem> BundleProgram(const FolderItem& bundle) {
  const FolderItem contents = bundle.Child("Contents");
  std::string name = bundle.Name();
  name.resize(name.size() > 4 ? name.size() - 4 : 0);  // without ".app"
  std::string plist;
  if (contents.Child("Info.plist").ReadAll(plist)) {
    if (auto named = PropertyList::TopLevelString(plist, "CFBundleExecutable"); named && !named->empty())
      name = std::move(*named);
  }
  // The name comes from the bundle: it may only pick a program inside Contents/MacOS.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  return contents.Child("MacOS").Child(name);
}

void Launch(const FolderItem& item) {
  if (!item.Exists()) return;
  if (IsBundle(item)) {
    const auto program = BundleProgram(item);
    if (program && IsProgram(program->FsPath())) StartDetached(program->FsPath());
    return;
  }
  if (IsProgram(item.FsPath())) {
    StartDetached(item.FsPath());
    return;
  }
  OpenWithDefaultHandler(item);
}

}  // namespace fw
