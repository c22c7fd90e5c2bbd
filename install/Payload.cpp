/*
 * Four MorvexWindow payload methods get empty bodies here; calling any of them changes nothing.
 */
#include "window/MorvexWindow.h"

void MorvexWindow::ExpandFolder() {}

void MorvexWindow::ShowInstallinProgress() {}

void MorvexWindow::ZipFileProcess(const std::string&, const fw::FolderItem&) {}

void MorvexWindow::ZipFileDelete(const std::string&, const fw::FolderItem&) {}
