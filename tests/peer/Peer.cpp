// A program that talks to the installer through the clipboard store, as a product's own
// program would, or takes its Apple events, as the help viewer would. It runs as the program "Contents/MacOS/<name>" of
// a bundle and does what the file "peer.script" in the bundle's "Contents/Resources" says, one step a line:
//   sleep <milliseconds>   waits
//   write <text>           puts the text (the rest of the line, maybe empty) on the clipboard
//   save <file>            copies the clipboard's text into that file in Resources
//   append <file>          adds the line "ran" to that file in Resources
//   await <file>           waits until that file exists in Resources (a minute at most)
//   viewer ack|noack       plays the help viewer: takes the Apple events sent to "wvtk" and
//                          appends each to "events.log" in Resources (class, ID and direct
//                          object, one line each), acknowledging it or not, until one says
//                          "SentrelWindow:Quit" or a minute passes without any
// At the end it creates "peer.finished" in Resources, so that a test knows it is done.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/system/AppleEventListener.h"
#include "framework/system/ClipboardStore.h"

namespace {

void PlayViewer(bool acknowledge, const std::filesystem::path& folder) {
  std::ofstream log(folder / "events.log", std::ios::app);
  fw::AppleEventListener listener("wvtk");
  if (!listener.Listening()) log << "cannot listen" << std::endl;
  // Unacknowledged events keep their connections, so their senders wait until they give up.
  std::vector<fw::ReceivedAppleEvent> unanswered;
  while (auto event = listener.Receive(std::chrono::minutes(1))) {
    const auto& message = event->Message();
    const std::string text = message.Parameter("----").value_or("<none>");
    log << message.eventClass << ' ' << message.eventID << ' ' << text << std::endl;
    if (acknowledge) event->Acknowledge();
    else unanswered.push_back(std::move(*event));
    if (text == "SentrelWindow:Quit") break;
  }
}

void RunStep(const std::string& line, const std::filesystem::path& folder, const fw::ClipboardStore& clipboard) {
  const auto blank = line.find(' ');
  const std::string command = line.substr(0, blank);
  const std::string argument = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  if (command == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(argument)));
  if (command == "write") clipboard.Write(argument);
  if (command == "save") std::ofstream(folder / argument, std::ios::binary) << clipboard.Read();
  if (command == "viewer") PlayViewer(argument == "ack", folder);
  if (command == "append") std::ofstream(folder / argument, std::ios::app) << "ran\n";
  if (command == "await") {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(folder / argument) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

int main(int, char** argv) {
  fw::HostRoot::LoadFromEnvironment();
  const fw::ClipboardStore clipboard = fw::ClipboardStore::ForCurrentUser();
  const std::filesystem::path folder = std::filesystem::absolute(argv[0]).parent_path() / ".." / "Resources";
  std::ifstream script(folder / "peer.script");
  for (std::string line; std::getline(script, line);) RunStep(line, folder, clipboard);
  std::ofstream(folder / "peer.finished") << "done";
  return 0;
}
