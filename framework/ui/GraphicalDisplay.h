#pragma once
#include <memory>
#include <optional>
#include <string>

struct xcb_connection_t;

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

struct CloseDisplayConnection {
  void operator()(xcb_connection_t* connection) const;
};
using DisplayConnection = std::unique_ptr<xcb_connection_t, CloseDisplayConnection>;

struct DisplayCheck {
  // The one line for standard error when no window can be shown: the toolkit would use the X display
  // and none can be opened at `session.display`. None when one can, when a platform other than X is
  // named (as for an offscreen run), or when a Wayland session is there and the toolkit can use it.
  std::optional<std::string> missing;
  // The connection the check opened to the X display, to hold until the toolkit has its own: a bare X
  // server (Xvfb, or one xinit starts with no window manager) resets when its last client leaves and
  // drops a client that connects in that moment, and the check's leaving may be that last one.
  DisplayConnection opened;
};

DisplayCheck CheckDisplay(const DisplaySession& session);

}  // namespace fw
