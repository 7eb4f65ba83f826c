#pragma once
// Application start-up for the console and GUI programs: records the module
// instance and the command line handed to the program.
#include <windows.h>

namespace platform {

// Starts the framework. Fails when no module instance is given.
bool StartFramework(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int showCmd);

// The module instance recorded at start-up (null before it).
HINSTANCE FrameworkInstance();

// The command line recorded at start-up (null before it).
LPCSTR FrameworkCommandLine();

} // namespace platform
