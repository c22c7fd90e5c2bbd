#pragma once
#include <functional>

namespace testsupport {

// Runs `work` in a child process as the unprivileged user "nobody" (group "nogroup", no
// supplementary groups) when the tests run as root, as is, in a child, otherwise: file modes
// then bind as they do for a user. True when `work` returned true; throws when the child could
// not take the user.
bool AsUnprivilegedUser(const std::function<bool()>& work);

}  // namespace testsupport
