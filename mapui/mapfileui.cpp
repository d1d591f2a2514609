// The editor's loads and saves, and the map model's hooks into the toolkit.
#include "mapui/mapfileui.h"

#include "base/hooks.h"
#include "system/sound.h"
#include "toolkit/msgbox.h"
#include "toolkit/window.h"

namespace {

// Joins the map file code to the toolkit: the save and load calls hand a stream or name to the map
// model with one of two option sets, and InstallMapUiHooks fills gHooks with the functions for
// messages, progress, sound and texts.
void MapMessage(const char* text) { ShowMessageBox(nullptr, MB_DONE | MB_EXCLAMATION, text); }
void ProgressOpen(const char* text, uint32_t total) { ShowProgressBox(nullptr, text, total); }
const char* ToolkitText(int number) { return ToolkitString(number); }

// This set passes AskMapComment as the comment callback; the set below has none.
const MapFileOptions kInteractive{true, AskMapComment, true};
// The chooser's load: the progress box, but texts handed back.
const MapFileOptions kReported{true, nullptr, false};

}  // namespace

void InstallMapUiHooks() {
  gHooks.mapMessage = MapMessage;
  gHooks.progressOpen = ProgressOpen;
  gHooks.progressStep = UpdateProgressBox;
  gHooks.progressClose = CloseProgressBox;
  gHooks.playSound = PlaySoundFile;
  gHooks.toolkitText = ToolkitText;
}

int SaveMapFile(FILE* stream) { return WriteMapStream(stream, kInteractive, nullptr); }

int SaveMapFileNamed(const char* name, std::string* error) {
  return SaveMapFileNamedWith(name, kInteractive, nullptr, error);
}

int LoadMapFile(FILE* stream, int redraw) {
  MapReadReport report;
  int result = ReadMapStream(stream, redraw, kInteractive, &report);
  // Shown after the read has ended, whatever its result, so a load can return its value and still
  // have something to tell.
  if (!report.text.empty()) ShowMessageBox(nullptr, MB_DONE | MB_EXCLAMATION, report.text.c_str());
  return result;
}

int LoadMapFileReported(FILE* stream, int redraw, MapReadReport* report) {
  return ReadMapStream(stream, redraw, kReported, report);
}
