/*
 * Carries out the copy-command entries. Each pass splits the list into entries, dispatches on the
 * lower-cased command word and yields to other threads after every entry. Post-install paths go
 * through user-account resolution before use, and copies take their source from the target folder.
 * Failures go to the caller's report callback and never stop the loop.
 */
#include "install/CopyCommandPasses.h"

#include "framework/base/Ticks.h"
#include "install/ApplicationRelay.h"
#include "install/CopyCommandList.h"
#include "install/PathPrefixes.h"
#include "library/FileOperations.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "library/ShellCommands.h"

namespace CopyCommandPasses {
namespace {

std::string InstallError(const std::string& body) {
  return "Install Error" + ViewConst::gLineBreak + ViewConst::gLineBreak + body;
}

// A folder or bundle goes with its contents; a file, alias or empty folder by itself.
void DeleteItem(const std::string& path) {
  if (ViewConst::DirectoryExists(path))
    ViewConst::DeleteFolderOrApp(path);
  else if (ViewConst::FileExists(path))
    ViewConst::DeleteFile(path);
}

void PreInstallCopy(const std::string& argument) {
  const auto paths = CopyCommandList::PreInstallCopyPaths(argument);
  // An existing destination of either kind is left alone, so a repeated pass copies nothing over
  // it.
  if (ViewConst::FileExists(paths.destination) || ViewConst::DirectoryExists(paths.destination)) return;
  if (ViewConst::DirectoryExists(paths.source))
    ViewConst::CopyFolder(paths.source, paths.destination);
  else if (ViewConst::FileExists(paths.source))
    ViewConst::CopyFile(paths.source, paths.destination);
}

// Whether the conditions of a copy let it be carried out.
bool ConditionsMet(const CopyCommandList::CopyDestination& destination, const std::string& userHome) {
  bool met = true;
  if (destination.conditionFolder)
    met = ViewConst::DirectoryExists(PathPrefixes::ResolveUserAccount(*destination.conditionFolder, userHome));
  // The absence test overwrites the folder test. An existing condition folder cannot block a copy
  // whose destination is absent, and a missing one cannot allow a copy whose destination exists.
  if (destination.onlyWhereAbsent) {
    const std::string path = PathPrefixes::ResolveUserAccount(destination.path, userHome);
    met = !ViewConst::FileExists(path) && !ViewConst::DirectoryExists(path);
  }
  return met;
}

void Copy(const CopyCommandList::Entry& entry, const std::string& targetFolder, const std::string& userHome,
          const Report& report) {
  const std::string source = targetFolder + "/" + entry.field1;
  const auto parsed = CopyCommandList::ParseDestination(entry.argument);
  if (!ConditionsMet(parsed, userHome)) return;
  const std::string destination = PathPrefixes::ResolveUserAccount(parsed.path, userHome);
  const std::string parent = ViewConst::MyExtractFilePath(destination);
  // Messages name the item of the product, never where it was going.
  const std::string sourceName = ViewConst::ExtractFileName(source);
  if (!ViewConst::FileExists(source)) {
    report(InstallError("Missing File: " + sourceName));
    return;
  }
  if (!parent.empty() && !ViewConst::DirectoryExists(parent)) ViewConst::ForceDirectories(parent, true);
  // Only a file at the destination is removed first; an existing folder stays and CopyFolder meets
  // it.
  if (ViewConst::FileExists(destination)) ViewConst::DeleteFile(destination);
  if (ViewConst::DirectoryExists(source)) {
    const bool copied = ViewConst::CopyFolder(source, destination);
    // Only a completed folder copy into an Applications bundle is relayed. Otherwise the default
    // Result, Untouched with no kept folder, adds nothing to the message.
    const auto relay = copied && ApplicationRelay::Wanted(destination) ? ApplicationRelay::Relay(destination)
                                                                       : ApplicationRelay::Result{};
    std::string failure = "Folder Copy Failed: " + sourceName;
    // The user is told where the only whole copy now lies.
    if (!relay.keptFolder.empty())
      failure += ViewConst::gLineBreak + ViewConst::gLineBreak + "Copy kept in: " + relay.keptFolder;
    // Example: a relay that fails after a good copy still reports, with the kept folder's path
    // appended.
    if (!copied || relay.outcome == ApplicationRelay::Outcome::Incomplete) report(InstallError(failure));
  } else if (ViewConst::FileExists(source) && !ViewConst::CopyFile(source, destination)) {
    report(InstallError("File Copy Failed: " + sourceName));
  }
}

}  // namespace

void RunPreInstall(std::string_view list) {
  for (const auto& entry : CopyCommandList::Entries(list)) {
    if (entry.word == "preinstalldelete")
      DeleteItem(entry.argument);
    else if (entry.word == "preinstallcopy")
      PreInstallCopy(entry.argument);
    fw::YieldToOtherThreads();
  }
}

void RunPostInstall(std::string_view list, const std::string& targetFolder, const std::string& userHome,
                    const Report& report) {
  for (const auto& entry : CopyCommandList::Entries(list)) {
    // An entry with an empty argument fails the path-taking commands and the copy test, and so
    // falls to the final report.
    const bool hasArgument = !entry.argument.empty();
    // Resolution waits in a lambda so that entries needing no path never resolve one.
    const auto resolved = [&] { return PathPrefixes::ResolveUserAccount(entry.argument, userHome); };
    if (entry.word == "delete" && hasArgument) {
      DeleteItem(resolved());
    } else if (entry.word == "createfolder" && hasArgument) {
      const std::string path = resolved();
      if (!ViewConst::DirectoryExists(path)) ViewConst::ForceDirectories(path, true);
    } else if (entry.word == "preinstalldelete" || entry.word == "preinstallcopy") {
      // the pre-install pass's
    } else if (entry.word == "allusersfullaccess" && hasArgument) {
      ViewConst::AllUsersFullAccessOnMac(GlobalsLm::MyGetFolderItem(resolved()));
    } else if (!entry.field1.empty() && hasArgument) {
      Copy(entry, targetFolder, userHome, report);
    } else {
      report(InstallError("Contact Publisher"));
    }
    fw::YieldToOtherThreads();
  }
}

}  // namespace CopyCommandPasses
