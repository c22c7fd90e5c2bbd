#pragma once
#include <cstdint>
#include <string>

// Blocking HTTP requests for the main thread. Each call waits in an invisible modal window while
// the event loop keeps running and returns the response body's bytes exactly as received,
// whatever the HTTP status; "" when the request fails, the time-out (whole seconds) passes first
// or the body is empty; "Exception" when the body cannot be held. The result is taken at a tick
// of a one-second timer: a call lasts at least one tick and ends by tick `timeout` (tick 1 for
// 0 or less), or once that many seconds have passed. A request still running then is ended.
namespace GlobalsLm {

std::string HttpGet(const std::string& url, int64_t timeout);
// A form POST of `formData` ("name=value&..."); empty form data sends a GET.
std::string HttpPostNew(const std::string& url, const std::string& formData, int64_t timeout);
std::string HttpPost(const std::string& url, const std::string& formData, int64_t timeout);
// Appends name=value, joined by "&"; nothing is escaped, so the caller escapes what needs it.
void PostDataAppend(std::string& formData, const std::string& name, const std::string& value);

}  // namespace GlobalsLm
