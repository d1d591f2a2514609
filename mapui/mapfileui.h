// The editor's side of the map file: the loads and saves that show the
// progress box, the comment dialog and message boxes, the map chooser, the
// preview drawn from a file's end, and the hooks through which the map
// model reaches the toolkit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "map/mapfile.h"

// Fills in the map model's hook fields (message box, progress box, sound,
// toolkit strings). Start-up calls it, and so does this layer's reset.
void InstallMapUiHooks();

// ---- loading and saving with the user ----------------------------------------

// The editor's save: the progress box (message 10008), the file, then the
// comment dialog, whose result is written as the comment (the map's own
// comment is not changed). 1 when every write succeeded, else 0. The caller
// has opened the stream ("wb") and closes it.
int SaveMapFile(FILE* stream);
// SaveMapFileNamedWith with the progress box and the comment dialog.
int SaveMapFileNamed(const char* name, std::string* error);

// Opens a map file for reading by data name ("mpp\one.mpp", searched in
// the data directories) or absolute path: regular files only, so that a
// pipe or device named like a map can never stall the editor. Null when
// there is no such regular file.
FILE* OpenMapForReading(const char* name);

// The editor's load: ReadMapStream with the progress box; what went wrong
// is shown in a message box afterwards. The result is ReadMapStream's.
int LoadMapFile(FILE* stream, int redraw);

// The editor's load with the progress box, handing its texts back in report
// instead of showing them (the chooser shows them after its dialog).
int LoadMapFileReported(FILE* stream, int redraw, MapReadReport* report);

// ---- preview, chooser and comment --------------------------------------------

// Draws the preview of the map file at path (a data name): the width x height
// x 2 bytes that end 33 bytes before the end of the file, at (x, y). Nothing
// is drawn when the file cannot be read or is too short.
void DrawMapPreview(const char* path, int x, int y, int width, int height);

// What the chooser keeps of one map file. comment comes first, so that the
// list's sort by name orders the maps by comment.
struct MapChooserEntry {
  char comment[MAP34_COMMENT_SIZE] = {};  // 25 bytes of the trailer and a NUL
  char path[260] = {};                    // "mpp\" and the file name
  int32_t previewWidth = 0;
  int32_t previewHeight = 0;
};

// Reads the trailer of the map file at path (a data name): the preview size
// (already doubled) and the comment. false when the file cannot be opened or
// is shorter than the trailer.
bool ReadMapTrailer(const char* path, int32_t* previewWidth, int32_t* previewHeight,
                    char comment[MAP34_COMMENT_SIZE]);

// The chooser's list: every "mpp\*.mpp" of the primary data directory whose
// preview is 140 x 140, sorted by comment without regard to case. Null when
// there is none. The list owns its entries (ListDestroy frees them).
struct List;
List* ListChooserMaps();

// Shows "LoadMap" (forEditor != 0) or "LoadMapGame" of "map34.res" and loads
// the chosen map. 1 when a map was chosen and loaded, else 0.
int ChooseAndLoadMap(int forEditor);

// The "GetComment" dialog with text (a buffer of at least 26 bytes) in its
// edit field; 1 when confirmed, the edited text then copied back.
int AskMapComment(char* text);
