/*
 * Gives the window's two copy steps empty bodies that do nothing.
 */
#include "window/MorvexWindow.h"

void MorvexWindow::PreInstallCopy() {}

void MorvexWindow::PostInstallCopy() {}
