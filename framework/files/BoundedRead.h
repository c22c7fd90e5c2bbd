#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace fw {

// The whole content of the regular file open at `fd`, read from its start, when it holds at most
// `maxBytes`; none when it is no regular file, holds more (also when it grew past that while being
// read) or reading fails. Memory stays within the smaller of the file's length and `maxBytes`,
// whatever length the file claims: a sparse file of gigabytes is refused, not read. Internal to
// framework/: the one bounded read of a file taken from outside (the clipboard store, a hand-over,
// an Info.plist, a page's pictures).
std::optional<std::string> ReadWithin(int fd, size_t maxBytes);

}  // namespace fw
