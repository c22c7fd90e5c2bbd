/*
 * Implements SentrelController: Init stores the viewer and document paths, prefixed with the
 * runtime folder; ShowTopic checks both files, launches the viewer, waits, then sends a
 * "Help"/"TPID" Apple event naming the document and topic; Quit sends a "CMDS" event instead. Idle
 * and MenuHelp poll F1 and call ShowTopic while it is down. The three path and topic fields are
 * shared by every method, and ViewConst::SentrelRuntimeFolderPath is read at the time of each
 * call, so it must be set before Init for Init to use it.
 */
#include "help/SentrelController.h"

#include <cstdint>

#include "framework/base/Ticks.h"
#include "framework/system/AppleEvent.h"
#include "framework/ui/Keyboard.h"
#include "framework/ui/Launch.h"
#include "framework/ui/MsgBox.h"
#include "library/ApplicationPath.h"
#include "library/Globals.h"
#include "library/PathTexts.h"

namespace {

// The viewer's application signature and its event class.
constexpr const char* kViewerSignature = "wvtk";
constexpr const char* kHelpClass = "Help";
// The key of the Apple event's direct object parameter, which carries the document or command
// text.
constexpr const char* kDirectObject = "----";

constexpr int kF1 = 122;
// What the viewer needs to start before it can take the open event.
constexpr int64_t kViewerStartTicks = 120;
constexpr int kOpenTimeoutSeconds = 10;

// A path without '/' is a bare name, and the error messages word it as a file beside the
// application.
bool HasFolder(const std::string& path) { return path.find('/') != std::string::npos; }
bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// The path inside the runtime folder, when one is set.
std::string WithRuntimeFolder(const std::string& path) {
  std::string folder = ViewConst::SentrelRuntimeFolderPath;
  // An empty runtime folder leaves the path unchanged; a folder such as "/A/Data/" gives
  // "/A/Data/Sentrel.app", with a separator added only when the folder lacks a trailing '/'.
  if (folder.empty()) return path;
  if (folder.back() != '/') folder += ViewConst::GetPathSeparator();
  return folder + path;
}

}  // namespace

void SentrelController::Init(std::string viewerPath, const std::string& helpFilePath, const std::string& topic) {
  // The existence check is made on the path as given, before the runtime folder goes in front, so
  // "Sentrel" becomes "Sentrel.app".
  if (!ViewConst::FileExists(viewerPath) && ViewConst::ExtractFileExt(viewerPath).empty()) viewerPath += ".app";
  fSentrelPath = WithRuntimeFolder(viewerPath);
  fHelpFilePath = WithRuntimeFolder(helpFilePath);
  fTopicID = topic;
}

void SentrelController::ShowTopic() {
  // Either missing file shows a message and stops before anything is launched.
  if (!CheckFile(fSentrelPath)) {
    fw::MsgBox(HasFolder(fSentrelPath) ? "Sentrel was not found at: " + fSentrelPath
                                       : "Sentrel was not found in the folder containing this application.");
    return;
  }
  if (!CheckFile(fHelpFilePath)) {
    fw::MsgBox(HasFolder(fHelpFilePath) ? "Help file not found at: " + fHelpFilePath
                                        : "Help file was not found in the folder containing this application.");
    return;
  }
  // The help document's path goes to the viewer as it is, relative or not.
  if (!IsAbsolute(fSentrelPath)) fSentrelPath = ViewConst::GetApplicationPath() + fSentrelPath;
  Launch(fSentrelPath);
  OpenDocument();
}

bool SentrelController::CheckFile(const std::string& path) {
  return ViewConst::FileExists(IsAbsolute(path) ? path : ViewConst::GetApplicationPath() + path);
}

void SentrelController::Launch(const std::string& path) {
  // When no folder item is found nothing is launched, but the wait still happens.
  if (const auto item = GlobalsLm::MyGetFolderItem(path)) fw::Launch(*item);
  fw::WaitPast(fw::Ticks(), kViewerStartTicks);
}

void SentrelController::OpenDocument() {
  std::string document = ViewConst::CocoaToCarbonPath(fHelpFilePath);
  // With topic "intro" the text sent is the converted document path followed by "/intro"; an empty
  // topic sends the path alone.
  if (!fTopicID.empty()) document += "/" + fTopicID;
  fw::AppleEvent event = fw::NewAppleEvent(kHelpClass, "TPID", kViewerSignature);
  event.SetStringParam(kDirectObject, document);
  event.SetTimeout(kOpenTimeoutSeconds);
  event.Send();  // the viewer's answer is not looked at
}

void SentrelController::Quit() {
  fw::AppleEvent event = fw::NewAppleEvent(kHelpClass, "CMDS", kViewerSignature);
  event.SetStringParam(kDirectObject, "SentrelWindow:Quit");
  event.Send();
}

void SentrelController::Idle() {
  if (fw::Keyboard::AsyncKeyDown(kF1)) ShowTopic();
}

bool SentrelController::MenuHelp(const std::string& topic) {
  // The topic is replaced only while F1 is down.
  if (!fw::Keyboard::AsyncKeyDown(kF1)) return true;
  SetTopic(topic);
  ShowTopic();
  return false;
}

void SentrelController::ShowHelpFileAndTopic(const std::string& helpFilePath, const std::string& topic) {
  // A name with no folder part is looked for in the runtime folder; a path with one is kept as
  // given, and no ".app" rule applies here.
  fHelpFilePath = ViewConst::ExtractFilePath(helpFilePath).empty() ? WithRuntimeFolder(helpFilePath) : helpFilePath;
  fTopicID = topic;
  ShowTopic();
}

void SentrelController::SetTopic(const std::string& topic) { fTopicID = topic; }

std::string SentrelController::GetTopic() { return fTopicID; }

// The base version does nothing with the command.
void SentrelController::SentrelCommand(std::string&) {}
