/*
 * SelectTargetFolder ignores both arguments and always answers the empty text.
 */
#include "window/MorvexWindow.h"

std::string MorvexWindow::SelectTargetFolder(const std::string&, bool) { return ""; }
