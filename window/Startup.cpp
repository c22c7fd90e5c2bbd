#include "library/Globals.h"
#include "window/MorvexWindow.h"

void MorvexWindow::Event_Open() { DoStartup(); }

void MorvexWindow::DoStartup() { MyProcessToTop(); }
