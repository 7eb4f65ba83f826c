/*
 * Stores the start-up instance and command line for the accessors; both stay null until
 * StartFramework succeeds.
 */
#include "platform/framework.h"

namespace platform {

namespace {
HINSTANCE g_instance = nullptr;
LPCSTR g_cmdLine = nullptr;
} // namespace

bool StartFramework(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR cmdLine, int /*showCmd*/) {
  if (instance == nullptr)
    return false;
  g_instance = instance;
  // A null command line is kept as an empty text, so after start-up the accessor never answers
  // null.
  g_cmdLine = cmdLine ? cmdLine : "";
  return true;
}

HINSTANCE FrameworkInstance() { return g_instance; }

LPCSTR FrameworkCommandLine() { return g_cmdLine; }

} // namespace platform
