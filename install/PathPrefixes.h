#pragma once
#include <functional>
#include <optional>
#include <string>

// The special prefixes that name a program by a place known only on the user's machine:
// "UserAccount/", "InstallFolder/", "FixedPath/" and "SetupFolder/".
namespace PathPrefixes {

enum class Place { UserHome, TargetFolder, ApplicationFolder };

// Replaces the prefixes at the start of `path` in place, tested in the order above, each
// on the path as the ones before left it, letter case ignored. `locate` gives a place's
// path (the application folder's ends in "/") and is asked only when a prefix matches.
// The result is the text the opened program reads from the clipboard: the application
// folder's path followed by the rest after the last prefix matched; none when none did.
std::optional<std::string> Resolve(std::string& path, const std::function<std::string(Place)>& locate);

// Only "UserAccount/" at the start replaced by the home folder (letter case ignored), as the
// copy commands resolve their paths; the clipboard is not involved. Other texts as they are.
std::string ResolveUserAccount(const std::string& path, const std::string& userHome);

}  // namespace PathPrefixes
