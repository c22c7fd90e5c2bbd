#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Every parameter of one installation, as the setup files give it. The main window owns one;
// the setup-file reader fills it once at start-up.
struct InstallSettings {
  std::string fExecuteAfterName = "";
  std::string fAgreement = "";
  bool fApplicationFolder = false;
  std::string fLogoPixelStr = "";
  std::string fMessage = "";
  std::string fPicturePixelStr = "";
  std::string fURLActual = "";
  int64_t fLogoWidth = 0;
  int64_t fLogoHeight = 0;
  int64_t fPictureWidth = 0;
  int64_t fPictureHeight = 0;
  std::string fURLDisplayed = "";
  bool fPromptToReplace = false;
  std::vector<std::string> fLabels;
  std::string fInfo = "";
  std::string fTargetFolder = "";
  std::string fExecuteBeforeName = "";
  std::string fBackgroundPixelStr = "";
  int64_t fBackgroundHeight = 0;
  int64_t fBackgroundWidth = 0;
  std::string fCopyright = "";
  std::string fWindowTitle = "";
  bool fCenterMessage = false;
  bool fInstallationPatch = false;
  std::string fInstallChoices = "";
  std::string fInstallOptions = "";
  std::string fMinOS = "";
  std::string fMinRAM = "";
  std::string fCompletionURL = "";
  std::string fPreInstallNotes = "";
  std::string fPostInstallNotes = "";
  std::string fPostCopy = "";

  // Label n of the label table; the empty text for a number the table does not reach, so
  // that the built-in text shows.
  std::string Label(int n) const;

  bool operator==(const InstallSettings&) const = default;
};
