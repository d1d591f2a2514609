// Maps and tilesets from and to files: the main screen's load and save
// commands and the tileset chosen for a slot.
#include <string>
#include <vector>

#include "editor/gridsmith.h"
#include "editor/gs_main.h"
#include "editor/undo.h"
#include "editor/winmain.h"
#include "map/map34.h"
#include "map/map34til.h"
#include "mapui/mapfileui.h"
#include "mapui/mapview.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "toolkit/dialog.h"
#include "toolkit/filesel.h"
#include "toolkit/msgbox.h"

using namespace gs;

namespace {

// Editor strings of the main screen.
constexpr int MSG_TILESET_REFUSED = 30003;
constexpr int MSG_TILESET_BROKEN = 30002;
constexpr int MSG_MAP_NOT_SAVED = 30004;

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The selector's answer as a path that stays valid whatever the working
// directory becomes: the selector leaves us where the user ended up, and the
// name it returns is relative to that place.
std::string ChosenPath(const char* chosen, const char* extension) {
  std::string name = chosen;
  for (char& c : name)
    if (c == '\\') c = '/';
  size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (!base.empty() && base.find('.') == std::string::npos) name += extension;
  if (!name.empty() && name[0] == '/') return name;
  return PlatGetCurrentDirectory() + "/" + name;
}

// The "%s" of an editor string replaced by name, nothing else taken as a
// format.
std::string EditorMessage(int id, const std::string& name) {
  std::string text = EditorString(id);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

// Loads a tileset the user chose into a slot. Map files name tilesets by
// file name under "til", so only a file that the data directories hold
// there can go into a slot; a file that cannot be used is reported and the
// program goes on (the start-up tilesets alone are required).
bool LoadChosenTileset(Dialog* d, int slot, const char* chosen) {
  std::string name = chosen;
  for (char& c : name)
    if (c == '\\') c = '/';
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.find('.') == std::string::npos) name += ".til";
  std::string dataName = "til\\" + name;
  std::vector<uint8_t> bytes;
  TilesetData data;
  if (!ReadDataFile(dataName.c_str(), &bytes) ||
      ParseTileset(bytes.data(), bytes.size(), &data) != TILESET_OK) {
    ShowMessageBox(d, MB_DONE, EditorMessage(MSG_TILESET_BROKEN, name).c_str());
    return false;
  }
  BeginMapEdit();
  NoteTilesetSlot(slot);
  int ok = LoadTileset(GetTilesetSlot(slot), name.c_str(), slot);
  EndMapEdit();
  if (!ok) {
    ShowMessageBox(d, MB_DONE, EditorString(MSG_TILESET_REFUSED));
    return false;
  }
  SetSlotName(slot, GetTilesetSlot(slot)->name);
  return true;
}

}  // namespace

namespace gs {

void LoadMapCommand(Dialog* d) {
  if (!ConfirmDiscardOrSave(d)) return;
  MakeDataDirectoryCurrent();
  if (ChooseAndLoadMap(1)) {
    ClearUndoHistory();
    MarkMapClean("");
    UpdateUndoMenu();
    ResetRegion();
    gGridsmith.hoverX = gGridsmith.hoverY = -1;
    if (gGridsmith.mainView) ScrollMapViewTo(gGridsmith.mainView, 0, 0, 1);
    UpdateMapScrollBars(d);
    FillTileList(d);
    RedrawMainViews();
  }
}

void SaveMap(Dialog* d, bool askName) {
  MakeDataDirectoryCurrent();
  std::string target = gGridsmith.mapFileName;
  if (askName || target.empty()) {
    char path[FILESEL_PATH_SIZE] = "";
    if (!SelectFile(d, "mpp\\*.mpp", path, 1, FileSelectorOptions{"Save map as", nullptr})) {
      MakeDataDirectoryCurrent();
      return;
    }
    if (!path[0] || HasWildcard(path)) {
      MakeDataDirectoryCurrent();
      return;
    }
    target = ChosenPath(path, ".mpp");
  }
  MakeDataDirectoryCurrent();
  std::string error;
  if (SaveMapFileNamed(target.c_str(), &error)) {
    // The map keeps the comment it was saved with, so that the next save
    // offers it again.
    char comment[MAP34_COMMENT_SIZE];
    int32_t pw, ph;
    if (ReadMapTrailer(target.c_str(), &pw, &ph, comment)) SetMapComment(comment);
    MarkMapClean(target);
    SetPromptNote("Saved " + MapDisplayName() + ".");
    return;
  }
  std::string text = EditorString(MSG_MAP_NOT_SAVED);
  if (text == "(null)") text = "The map was not saved.";
  if (!error.empty()) text += "\n" + error;
  ShowMessageBox(d, MB_DONE | MB_EXCLAMATION, text.c_str());
}

TilesetChoice ChooseTilesetForSlot(Dialog* d, int slot) {
  MakeDataDirectoryCurrent();
  char path[FILESEL_PATH_SIZE] = "";
  TilesetChoice choice = TilesetChoice::kNone;
  std::string title = "Load a tileset into slot " + std::to_string(slot + 1);
  if (SelectFile(d, "til\\*.til", path, 0, FileSelectorOptions{title.c_str(), nullptr}) &&
      path[0] && !HasWildcard(path)) {
    MakeDataDirectoryCurrent();
    if (!LoadChosenTileset(d, slot, path)) return TilesetChoice::kFailed;
    choice = TilesetChoice::kLoaded;
  }
  MakeDataDirectoryCurrent();
  return choice;
}

}  // namespace gs
