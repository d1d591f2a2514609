// GRIDSMITH, the map editor. The whole text after the program name names the
// second data directory.
#include "editor/winmain.h"
#include "resfiles/resfiles.h"

int main(int argc, char** argv) { return WinMain(CommandLineText(argc, argv).c_str()); }
