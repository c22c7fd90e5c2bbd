#pragma once
#include <optional>
#include <string>

// Whether the toolkit will find a display for its windows, told before it starts: on an X display
// that cannot be opened, its X platform ends the process with an abort and advice to reinstall.
namespace fw {

// What the platform's start knows of the session, from the environment.
struct DisplaySession {
  std::string platform;        // QT_QPA_PLATFORM: the toolkit's platforms, ";" between them; empty: its own choice
  std::string display;         // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  // The toolkit has a Wayland platform plug-in; looked for only with WAYLAND_DISPLAY and no platform named.
  bool waylandPlugin = false;
};

DisplaySession CurrentDisplaySession();

// The one line for standard error when no window can be shown: the toolkit would use the X display
// and none can be opened at `session.display`. None when one can, when a platform other than X is
// named (as for an offscreen run), or when a Wayland session is there and the toolkit can use it.
std::optional<std::string> MissingDisplay(const DisplaySession& session);

}  // namespace fw
