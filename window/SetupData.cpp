/*
 * Passes setup-data reading, keyed on the running executable, and plain-or-HTML text reading to
 * the setup modules.
 */
#include "framework/ui/Application.h"
#include "setup/SetupFiles.h"
#include "setup/SetupText.h"
#include "window/MorvexWindow.h"

bool MorvexWindow::ReadData() { return SetupFiles::ReadData(fw::Application::ExecutableFile(), *this); }

std::string MorvexWindow::ReadPlainOrHtmlText(const std::string& text) { return SetupText::ReadPlainOrHtmlText(text); }
