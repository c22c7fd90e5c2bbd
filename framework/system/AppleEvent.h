#pragma once
#include <string>

#include "framework/system/AppleEventFrame.h"

namespace fw {

// How long a send waits for the receiver's acknowledgement when no time-out is set: about a
// minute, as on the platform this layer stands in for.
inline constexpr int kAppleEventDefaultTimeoutSeconds = 60;

// An Apple event to the application with a four-character signature. It goes as one frame
// over the local socket that the receiver of that signature listens on in the user's event
// folder, and the receiver answers with one byte once it has taken the event.
class AppleEvent {
 public:
  AppleEvent(std::string eventClass, std::string eventID, std::string targetSignature);

  // Sets the text parameter with this keyword ("----" is the direct object).
  void SetStringParam(const std::string& keyword, const std::string& text);
  // Seconds a send waits for the acknowledgement; 0 or less means the default.
  void SetTimeout(int seconds);

  // Delivers the event and waits for the acknowledgement, at most the time-out. False when
  // no receiver listens, the event cannot be framed or no acknowledgement came in time.
  bool Send() const;

 private:
  AppleEventMessage message_;
  std::string target_;
};

AppleEvent NewAppleEvent(const std::string& eventClass, const std::string& eventID, const std::string& targetSignature);

}  // namespace fw
