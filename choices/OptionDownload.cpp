/*
 * Defines DownloadURL, which ignores its arguments and always returns false.
 */
#include "window/MorvexWindow.h"

bool MorvexWindow::DownloadURL(const std::string&, const std::string&, const std::string&, bool) { return false; }
