#include "framework/ui/GraphicalDisplay.h"

#include <xcb/xcb.h>

#include <QLibraryInfo>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

namespace fw {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Whether the toolkit's plug-in folder holds its Wayland platform ("libqwayland-egl.so", ...).
bool HasWaylandPlugin() {
  const std::filesystem::path platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(platforms, error))
    if (entry.path().filename().string().starts_with("libqwayland")) return true;
  return false;
}

// Whether the toolkit tries no platform but X: it picks X itself unless a usable Wayland session is
// there, and a named platform counts without its options (after ":").
bool OnlyX(const DisplaySession& session) {
  if (session.platform.empty()) return session.waylandDisplay.empty() || !session.waylandPlugin;
  std::string_view rest = session.platform;
  while (!rest.empty()) {
    const std::string_view entry = rest.substr(0, rest.find(';'));
    if (entry.substr(0, entry.find(':')) != "xcb") return false;
    rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
  }
  return true;
}

// The connection to the X display, while one can be opened.
DisplayConnection OpenXDisplay(const std::string& display) {
  DisplayConnection connection(xcb_connect(display.c_str(), nullptr));
  if (xcb_connection_has_error(connection.get()) != 0) connection.reset();
  return connection;
}

}  // namespace

void CloseDisplayConnection::operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }

DisplaySession CurrentDisplaySession() {
  DisplaySession session{Environment("QT_QPA_PLATFORM"), Environment("DISPLAY"), Environment("WAYLAND_DISPLAY")};
  // The plug-in folder is looked at only where the toolkit would choose between Wayland and X itself.
  session.waylandPlugin = session.platform.empty() && !session.waylandDisplay.empty() && HasWaylandPlugin();
  return session;
}

DisplayCheck CheckDisplay(const DisplaySession& session) {
  if (!OnlyX(session)) return {};
  const std::string needs = "this installer needs a graphical display, and ";
  if (session.display.empty()) return {needs + "DISPLAY is not set: set DISPLAY to an X display (such as :0)", nullptr};
  if (DisplayConnection opened = OpenXDisplay(session.display)) return {std::nullopt, std::move(opened)};
  return {needs + "the X display DISPLAY=" + session.display + " cannot be opened: set DISPLAY to one that runs",
          nullptr};
}

}  // namespace fw
