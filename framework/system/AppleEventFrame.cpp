/*
 * Turns an AppleEventMessage into a length-prefixed frame with big-endian integers, and parses
 * such frames back. The decoder refuses anything the encoder would not write: codes that are not
 * printable, invalid UTF-8, repeated keywords, bytes after the last parameter and bodies over the
 * size limit. BodyReader consumes a view from the front, and each read fails without moving when
 * too few bytes remain. A receiver first passes the 8-byte header to AppleEventBodySize to learn
 * how many body bytes to await, then hands the body to DecodeAppleEventBody; DecodeAppleEventFrame
 * does both for a complete buffer.
 */
#include "framework/system/AppleEventFrame.h"

#include <algorithm>

namespace fw {
namespace {

constexpr std::string_view kMagic = "VAE1";

// Most significant byte first: 60 becomes 00 00 00 3C.
void PutU32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads a body from the front, refusing to go past its end.
class BodyReader {
 public:
  explicit BodyReader(std::string_view body) : rest_(body) {}
  std::optional<std::string_view> Take(size_t count) {
    // On failure rest_ is left as it was.
    if (count > rest_.size()) return std::nullopt;
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
  }
  std::optional<uint32_t> U32() {
    const auto bytes = Take(4);
    if (!bytes) return std::nullopt;
    uint32_t value = 0;
    // This is the inverse of PutU32: bytes 00 00 00 3C give 60.
    for (const char c : *bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
  }
  std::optional<std::string> Code() {
    const auto bytes = Take(4);
    if (!bytes || !IsFourCharCode(*bytes)) return std::nullopt;
    return std::string(*bytes);
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    // The narrowed ranges reject overlong forms (E0 and F0 leads), surrogates (ED A0 80 fails
    // because the second byte must be at most 9F) and anything above U+10FFFF (F4 leads). Leads C0
    // and C1 never reach this point.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off at the end of the text is refused.
    if (length > text.size() - i) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      // Only the second byte has a narrowed range; later bytes may be any continuation byte from
      // 80 to BF.
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

bool HasRepeatedKeyword(const AppleEventMessage& message) {
  std::vector<std::string_view> keywords;
  for (const auto& parameter : message.parameters) keywords.push_back(parameter.first);
  // After sorting, equal keywords sit side by side. The views point into the message's strings, so
  // they are valid only while the message lives.
  std::sort(keywords.begin(), keywords.end());
  return std::adjacent_find(keywords.begin(), keywords.end()) != keywords.end();
}

}  // namespace

std::optional<std::string> AppleEventMessage::Parameter(std::string_view keyword) const {
  for (const auto& [key, text] : parameters) {
    if (key == keyword) return text;
  }
  return std::nullopt;
}

bool IsFourCharCode(std::string_view code) {
  // The range 0x20 to 0x7E includes the space and '/', so callers that build file names check for
  // '/' separately.
  return code.size() == 4 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::optional<std::string> EncodeAppleEventFrame(const AppleEventMessage& message) {
  if (!IsFourCharCode(message.eventClass) || !IsFourCharCode(message.eventID) || HasRepeatedKeyword(message))
    return std::nullopt;
  std::string body = message.eventClass + message.eventID;
  PutU32(body, message.timeoutSeconds);
  PutU32(body, static_cast<uint32_t>(message.parameters.size()));
  for (const auto& [keyword, text] : message.parameters) {
    // Checking the text length first keeps the uint32_t cast of its size exact.
    if (!IsFourCharCode(keyword) || !IsUtf8(text) || text.size() > kAppleEventMaxBodySize) return std::nullopt;
    body += keyword;
    PutU32(body, static_cast<uint32_t>(text.size()));
    body += text;
    // The running check refuses a body that grows past the limit. For example, one 1 MiB text
    // passes the test above, but 16 fixed bytes + 8 + 1048576 exceeds the limit.
    if (body.size() > kAppleEventMaxBodySize) return std::nullopt;
  }
  std::string frame(kMagic);
  // The header is the 4-byte magic plus this 4-byte length, giving kAppleEventHeaderSize of 8.
  PutU32(frame, static_cast<uint32_t>(body.size()));
  return frame + body;
}

std::optional<uint32_t> AppleEventBodySize(std::string_view header) {
  if (header.size() != kAppleEventHeaderSize || header.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  BodyReader reader(header.substr(kMagic.size()));
  const auto size = reader.U32();
  // The limit is checked here too, so a receiver never waits for or buffers a body larger than any
  // encoder would write.
  if (!size || *size > kAppleEventMaxBodySize) return std::nullopt;
  return size;
}

std::optional<AppleEventMessage> DecodeAppleEventBody(std::string_view body) {
  BodyReader reader(body);
  AppleEventMessage message;
  auto eventClass = reader.Code();
  auto eventID = reader.Code();
  const auto timeout = reader.U32();
  const auto count = reader.U32();
  // All four reads happen before the check; a failed read leaves the reader unmoved, and this
  // check then rejects the body.
  if (!eventClass || !eventID || !timeout || !count) return std::nullopt;
  message.eventClass = std::move(*eventClass);
  message.eventID = std::move(*eventID);
  message.timeoutSeconds = *timeout;
  // Each parameter takes at least 8 bytes, so the count cannot make us loop past the body.
  for (uint32_t i = 0; i < *count; ++i) {
    auto keyword = reader.Code();
    const auto length = reader.U32();
    // A missing length also yields no text. A zero length gives an empty view, which is allowed.
    const auto text = length ? reader.Take(*length) : std::nullopt;
    if (!keyword || !text || !IsUtf8(*text)) return std::nullopt;
    message.parameters.emplace_back(std::move(*keyword), std::string(*text));
  }
  // Trailing bytes or a repeated keyword make the body one the encoder could not have produced.
  if (!reader.AtEnd() || HasRepeatedKeyword(message)) return std::nullopt;
  return message;
}

std::optional<AppleEventMessage> DecodeAppleEventFrame(std::string_view frame) {
  // A frame shorter than 8 bytes yields a short header that AppleEventBodySize refuses. Because of
  // that, the subtraction on the next line only runs when frame.size() is at least 8.
  const auto size = AppleEventBodySize(frame.substr(0, std::min(frame.size(), kAppleEventHeaderSize)));
  // For example, a header announcing 24 requires exactly 32 bytes in total.
  if (!size || frame.size() - kAppleEventHeaderSize != *size) return std::nullopt;
  return DecodeAppleEventBody(frame.substr(kAppleEventHeaderSize));
}

}  // namespace fw
