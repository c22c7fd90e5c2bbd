#pragma once
#include <string>

// The client of the separate help viewer Sentrel: it finds the viewer and a help document,
// opens the viewer and sends it Apple events that open the document at a topic or make the
// viewer quit. Every call from one operation to another is virtual, so a subclass's override
// takes effect.
class SentrelController {
 public:
  virtual ~SentrelController() = default;

  // Opens the viewer when it and the help document are found, then shows the current topic.
  virtual void ShowTopic();
  // Stores the paths and the first topic. A viewer path with nothing there and no extension
  // gets ".app"; a runtime folder (ViewConst::SentrelRuntimeFolderPath) goes in front of both.
  virtual void Init(std::string viewerPath, const std::string& helpFilePath, const std::string& topic);
  virtual void SetTopic(const std::string& topic);
  // Shows the current topic while F1 is held.
  virtual void Idle();
  virtual std::string GetTopic();
  // True, and nothing else, while F1 is up; with F1 down shows this topic and answers false.
  virtual bool MenuHelp(const std::string& topic);
  // Shows a topic of another help document; a bare document name lies in the runtime folder.
  virtual void ShowHelpFileAndTopic(const std::string& helpFilePath, const std::string& topic);
  // A hook for subclasses.
  virtual void SentrelCommand(std::string& command);
  // Makes the viewer quit.
  virtual void Quit();

 protected:
  // Opens the application at the path and waits just over two seconds for it to start.
  virtual void Launch(const std::string& path);
  // Whether something exists at the path; a relative path counts from the application's folder.
  virtual bool CheckFile(const std::string& path);
  // Sends the viewer the event that opens the help document at the current topic.
  virtual void OpenDocument();

  std::string fSentrelPath;
  std::string fHelpFilePath;
  std::string fTopicID;
};
