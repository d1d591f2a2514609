// Shared pieces of the end-to-end tests: a data tree in a scratch directory,
// running the tool programs, bringing the editor's layers up in the order the
// program does on the headless backend, and screen digests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/winmain.h"
#include "tests/scratch_dir.h"
#include "tests/support/editor_process.h"
#include "tests/support/fatal_throw.h"

// What a program printed and how it ended.
struct ToolRun {
  std::string output;  // standard output and standard error together
  int status = -1;     // exit status, -1 when it did not exit normally
};
ToolRun RunTool(const std::string& dir, const std::string& program,
                const std::vector<std::string>& args);

// The data every start needs: the built fonts copied from the program
// directory, and every resource file (win.res, GRIDSMITH.RES, ...) compiled
// into the tree from its source in data/ by the real rescomp program.
void CopyBuiltData(const ScratchDir& tree);

// "bin\scroll.img" with drawn arrows and a thumb (five blocks of four
// 16 x 16 looks: normal, focused, pressed, greyed), as the demo data has.
void WriteScrollPictures(const ScratchDir& tree);

// Start-up as the editor does it, on a tree already filled: the suspension
// clip, data directories (the program "lives" in the tree), the window, then
// the program's own BringUpScreen and SetUpEditorServices (editor/winmain.h,
// whose EditorString gives the texts of GRIDSMITH.RES); then the first paint
// lifts the suspension clip. No standard tilesets: each test puts its own.
void BringUpEditor(const ScratchDir& tree);
// Undoes it (windows, sound, sprites, cels, scene, display, ...).
void TearDownEditor();

// FNV-1a of the screen in the stored layout, as 16 hex digits, so both
// pixel layouts give the same digest for the same picture.
std::string ScreenDigest();
// Writes the screen as a PNG beside the test programs and returns its path.
std::string SaveScreenPng(const std::string& name);

// FNV-1a over 32-bit words, as 16 hex digits.
std::string DigestWords(const std::vector<uint32_t>& words);
