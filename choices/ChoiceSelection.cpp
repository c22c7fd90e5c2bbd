/*
 * Defines SelectChoiceAndOptions, which empties both out-strings and returns true.
 */
#include "window/MorvexWindow.h"

bool MorvexWindow::SelectChoiceAndOptions(std::string& choice, std::string& options) {
  choice.clear();
  options.clear();
  return true;
}
