#include "install/AdministratorProbe.h"

#include "framework/files/ExclusiveCreate.h"
#include "framework/files/FolderItem.h"

namespace AdministratorProbe {
namespace {
// "X.txt" and 999 numbered names; a folder with all of them taken takes no probe.
constexpr int kProbeNames = 1000;
}  // namespace

bool FolderTakesNewItems(const std::string& folderPath) {
  const auto probePath =
      fw::ExclusiveCreate(folderPath, fw::NewItemKind::File, fw::NumberedName("X", ".txt"), kProbeNames).path;
  if (!probePath) return false;
  const fw::FolderItem probe(*probePath);
  return probe.Exists() && probe.Delete();
}

}  // namespace AdministratorProbe
