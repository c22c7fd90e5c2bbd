#pragma once
#include <string>

#include "framework/FolderItem.h"

namespace fw {

// Opens the address in the user's default web browser; the outcome is not reported.
void ShowURL(const std::string& url);
// Makes this process the frontmost application, all of its windows included.
void BringProcessToFront();
// Sounds the system beep.
void Beep();
// Hands a document to the desktop's default handler for its kind; the outcome is not reported.
void OpenWithDefaultHandler(const FolderItem& document);

}  // namespace fw
