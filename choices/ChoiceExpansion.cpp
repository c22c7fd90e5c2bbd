/*
 * Defines MorvexWindow::ExpandChoiceAndOptions with an empty body that ignores both strings.
 */
#include "window/MorvexWindow.h"

void MorvexWindow::ExpandChoiceAndOptions(const std::string&, const std::string&) {}
