// The program's entry: the toolkit, the hosts of our framework, the application's
// start-up, its message loop and its end.
#pragma once

class CWinApp;

// Runs app (the program's one application object) and returns the exit code.
int AfxWinMain(CWinApp& app, int argc, char** argv);
