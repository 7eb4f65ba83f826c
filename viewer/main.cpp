// pagenook: the report viewer program.
#include <windows.h>

#include <exception>

#include "platform/application.h"
#include "rppreview.h"
#include "rpprinter.h"
#include "vprincipal.h"

using namespace platform;

// The instance and command-line arguments go unused.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    Application().Initialize();
    Application().SetTitle("KVL Pagenook");
    // The factory for standard preview interfaces is registered before the main form is made.
    RegisterPreviewClass(&RpPreviewInterfaceCreate<TRpStandardPreviewInterface>);
    Form1 = new TForm1(&Application());
    Application().SetMainForm(Form1);
    Application().Run();
  } catch (const std::exception& error) {
    Application().ShowException(error);
  } catch (...) {
    Application().ShowUnknownException();
  }
  // Returns 0 whether or not an exception was shown.
  return 0;
}
