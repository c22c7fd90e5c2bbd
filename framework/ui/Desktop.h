#pragma once
#include <string>

#include "framework/files/FolderItem.h"

class QWidget;

namespace fw {

// Opens the address in the user's default web browser; the outcome is not reported.
void ShowURL(const std::string& url);
// Makes this process the frontmost application, all of its windows included; a window still
// inside its Open handler comes to the front as it shows.
void BringProcessToFront();
// Sounds the system beep.
void Beep();
// Hands a document to the desktop's default handler for its kind; the outcome is not reported.
void OpenWithDefaultHandler(const FolderItem& document);

namespace detail {
// Raises and activates one shown window.
void BringWindowToFront(QWidget* window);
}  // namespace detail

}  // namespace fw
