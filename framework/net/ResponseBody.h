#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fw {

// A response body as it arrives. An announced length is reserved in the string handed over, so
// the bytes are written once. A body of unknown length grows in an anonymous mapping, which
// grows without copying, and moves into the string a slice at a time, each slice unmapped once
// copied: memory never holds the body twice.
class ResponseBody {
 public:
  ResponseBody() = default;
  ResponseBody(const ResponseBody&) = delete;
  ResponseBody& operator=(const ResponseBody&) = delete;
  ~ResponseBody() { Release(); }

  uint64_t Size() const { return mapping_ ? mapped_ : text_.size(); }

  // What the headers announce, -1 for nothing; only before the first byte. The announced length
  // is outside input: it only sizes the buffer when memory allows.
  void Expect(int64_t length);

  // Room for `count` more bytes, to be committed with Commit; throws std::bad_alloc.
  char* Room(size_t count);
  void Commit(char* room, size_t count);

  // The body, handed over; the body is empty afterwards.
  std::string Take();

  void Release();

 private:
  void Grow(size_t needed);

  std::string text_;
  bool reserved_ = false;
  char* mapping_ = nullptr;
  size_t mapped_ = 0;
  size_t capacity_ = 0;
};

}  // namespace fw
