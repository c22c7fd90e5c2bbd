#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

// One Apple event as it travels between two processes of the user: its class and ID, the
// sender's time-out and its text parameters by keyword. Class, ID and keywords are four
// printable ASCII characters; texts are UTF-8.
struct AppleEventMessage {
  std::string eventClass;
  std::string eventID;
  uint32_t timeoutSeconds = 0;
  std::vector<std::pair<std::string, std::string>> parameters;

  // The text of the parameter with this keyword; none when the event has no such parameter.
  std::optional<std::string> Parameter(std::string_view keyword) const;
};

// A frame is "VAE1", the body's length (4 bytes, most significant first) and the body:
// class, ID, time-out (4 bytes), parameter count (4 bytes), then each parameter as keyword,
// text length (4 bytes) and text. Nothing follows the body.
inline constexpr size_t kAppleEventHeaderSize = 8;
// Larger bodies are refused, so a sender cannot make a receiver hold much memory.
inline constexpr uint32_t kAppleEventMaxBodySize = 1u << 20;
// The byte a receiver answers with once it has taken an event.
inline constexpr char kAppleEventAcknowledgement = 0x06;

// Four printable ASCII characters: an event class, ID, parameter keyword or signature.
bool IsFourCharCode(std::string_view code);

// The frame of a message; none when a code is not four printable characters, a text is not
// UTF-8, a keyword repeats or the body would be too large.
std::optional<std::string> EncodeAppleEventFrame(const AppleEventMessage& message);
// The body length announced by a frame's first kAppleEventHeaderSize bytes; none when they
// are not a frame header or announce a body that is too large.
std::optional<uint32_t> AppleEventBodySize(std::string_view header);
// The message of a body; none for anything that EncodeAppleEventFrame would not have written.
std::optional<AppleEventMessage> DecodeAppleEventBody(std::string_view body);
// A whole frame: header and body with nothing before or after.
std::optional<AppleEventMessage> DecodeAppleEventFrame(std::string_view frame);

}  // namespace fw
