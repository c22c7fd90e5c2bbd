#include "window/MorvexWindow.h"

// The install run and the information window come with the install engine.
void MorvexWindow::OKBtnClicked() {}

void MorvexWindow::InfoBtnClicked() {}
