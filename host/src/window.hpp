#pragma once

namespace terralux::host {

//! Opens the window "main" on index.html from the embedded assets and runs the GTK main
//! loop until the window is closed or the user quits. Returns the exit status.
int runWindow(int argc, char** argv);

}  // namespace terralux::host
