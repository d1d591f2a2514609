// The file selector: a modal dialog built in code with a file-name field, a
// list of matching files, a list of directories, the current directory and
// OK and Cancel. Works on the real file system; the working directory it
// moves to stays current after it returns.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/window.h"

constexpr int32_t FILESEL_PATH_SIZE = 260;

// path must hold FILESEL_PATH_SIZE bytes; it receives the file-name field's
// text (at most 259 characters). 1 when a file was chosen, 0 when cancelled;
// in save mode, for an existing file, the answer to the overwrite question.
int32_t SelectFile(Window* parent, const char* pattern, char* path, int32_t saveMode);

// What a caller adds to the selector.
struct FileSelectorOptions {
  // Says what is being chosen ("Open map"), drawn in the frame's top right
  // corner; null or "" for none.
  const char* title = nullptr;
  // Which of the files matching the pattern the file list shows (the name
  // as found on disk); null shows them all. A name typed in full is still
  // taken.
  bool (*listed)(const char* name) = nullptr;
};
int32_t SelectFile(Window* parent, const char* pattern, char* path, int32_t saveMode,
                   const FileSelectorOptions& options);

class Dialog;
// The selector's dialog while SelectFile runs, else null.
Dialog* RunningFileSelector();

struct FileSelectorState {
  std::string pattern;  // up to 16 characters, kept for the next selector
  bool saveMode = false;
  int32_t left = 0;
};
FileSelectorState& FileSelectorGlobals();
void ResetFileSelectorState();
