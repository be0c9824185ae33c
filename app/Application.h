// The application's start-up against the engine, in its fixed order, and its end.
#pragma once

namespace app {

class TfrmMain;

// Binds the engine and serves its queue from Qt's loop (needs the QApplication). Idempotent.
void ConnectEngine();

// Steps after the single-instance check: record sizes, splash, environment and paths, shared
// pictures, engine start (a failure says "Failed to initialize." and returns null), settings
// and the main window (made, not shown).
TfrmMain* StartUp();

// The whole program: returns the process's exit code.
int RunApplication(int argc, char** argv);

}  // namespace app
