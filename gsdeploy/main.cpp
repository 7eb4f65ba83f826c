/*
 * Runs the installer with the default framework start and returns its exit code.
 */
#include "installer.h"

int main() { return gsdeploy::InstallGhostscriptFolder(); }
