// Entry of sheetfeed.dll; the exports are in main.cpp.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
