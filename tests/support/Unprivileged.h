#pragma once
#include <filesystem>
#include <functional>

namespace testsupport {

// Runs `work` in a child process as the unprivileged user "nobody" (group "nogroup", no
// supplementary groups) when the tests run as root, as is, in a child, otherwise: file modes
// then bind as they do for a user. True when `work` returned true; throws when the child could
// not take the user.
bool AsUnprivilegedUser(const std::function<bool()>& work);

// Lets the unprivileged user's group create, rename and remove items in the folder (group
// "nogroup", mode 0775), as a shared Applications folder lets its admin group.
void ShareWithUnprivilegedGroup(const std::filesystem::path& folder);

}  // namespace testsupport
