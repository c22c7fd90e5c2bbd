/*
 * Both MorvexWindow patch methods here have empty bodies and do nothing.
 */
#include "window/MorvexWindow.h"

void MorvexWindow::ApplyInstallationPatch() {}

void MorvexWindow::ApplyPatchFolder(const fw::FolderItem&, const std::string&, const std::string&) {}
