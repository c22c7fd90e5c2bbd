#pragma once
#include <optional>
#include <string>
#include <string_view>

// The text after `prefix` when `text` begins with it, letter case ignored; none otherwise.
std::optional<std::string> TextAfterPrefix(std::string_view prefix, std::string_view text);
