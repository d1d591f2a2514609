// Keeping the user's work: whether the map holds changes the file does not
// (the caption's "*"), the question before anything throws them away, and
// the recovery copy that outlives a crash or a kill.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "base/fatal.h"
#include "editor/gridsmith.h"
#include "editor/gs_main.h"
#include "editor/undo.h"
#include "editor/winmain.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "map/map34.h"
#include "mapui/mapfileui.h"
#include "platform/fs.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "system/event.h"
#include "toolkit/dialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/tk_sys.h"
#include "toolkit/window.h"

using namespace gs;

namespace {

// The copy is written at most this often (event clock, ms): a drag of
// painting is one action, but a modder clicking fast should not wait on the
// disk after every click.
constexpr uint32_t RECOVERY_INTERVAL = 3000;

// Beside the user's maps; the names match no "*.mpp", so neither the map
// list nor the file selector shows them.
constexpr const char* RECOVERY_MAP = ".recovery";
constexpr const char* RECOVERY_NAME = ".recovery.name";

std::string RecoveryPath(const char* file) {
  return ResolveCasePath(PrimaryDataDirectory() + "/mpp") + "/" + file;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name file is written like the map: beside, then renamed over.
bool WriteNameFile(const std::string& path, const std::string& text) {
  std::string temp;
  int fd = FsCreateBeside(path, 0644, &temp);
  if (fd < 0) return false;
  bool ok = FsWriteAll(fd, text.data(), text.size()) && FsSyncFile(fd);
  ok = FsClose(fd) && ok;
  if (ok && FsRename(temp, path)) return true;
  FsRemove(temp);
  return false;
}

void UpdateCaption() {
  std::string caption = std::string(MAIN_WINDOW_CAPTION) + " - " + MapDisplayName();
  if (MapIsDirty()) caption += " *";
  if (caption == gGridsmith.caption) return;
  gGridsmith.caption = caption;
  PlatSetWindowTitle(caption.c_str());
}

void WriteRecoveryNow() {
  GridsmithState& g = gGridsmith;
  g.recoveryPending = false;
  g.recoveryWrittenAt = PlatTicks();
  g.recoveryWritten = true;
  std::string error;
  // Quiet: no progress box, no comment question; the map's own comment.
  if (!WriteMapFileNamed(RecoveryPath(RECOVERY_MAP).c_str(), nullptr, &error)) return;
  g.recoveryRevision = UndoRevision();
  if (!g.mapFileName.empty())
    WriteNameFile(RecoveryPath(RECOVERY_NAME), g.mapFileName);
  else
    FsRemove(RecoveryPath(RECOVERY_NAME));
}

}  // namespace

bool MapIsDirty() {
  return gGridsmith.recoveredUnsaved || UndoRevision() != gGridsmith.savedRevision;
}

std::string MapDisplayName() {
  if (!gGridsmith.mapFileName.empty()) return BaseName(gGridsmith.mapFileName);
  std::string comment = GetMapComment();
  return comment.empty() ? "untitled" : comment;
}

namespace gs {

void MarkMapClean(const std::string& fileName) {
  gGridsmith.mapFileName = fileName;
  gGridsmith.savedRevision = UndoRevision();
  gGridsmith.recoveredUnsaved = false;
  RemoveRecoveryCopy();
  UpdateMapStatus();
}

void UpdateMapStatus() {
  GridsmithState& g = gGridsmith;
  if (!MapIsDirty()) {
    // What the file holds: nothing left to recover.
    if (g.recoveryWritten) RemoveRecoveryCopy();
    g.recoveryPending = false;
  } else if (!g.recoveryWritten || g.recoveryRevision != UndoRevision()) {
    g.recoveryPending = true;
    if (!g.recoveryWritten || PlatTicks() - g.recoveryWrittenAt >= RECOVERY_INTERVAL)
      WriteRecoveryNow();
  }
  // A change after a save: the note about it no longer holds.
  if (MapIsDirty() && !g.promptNote.empty()) SetPromptNote("");
  UpdateCaption();
}

void MapStatusTick() {
  GridsmithState& g = gGridsmith;
  if (g.recoveryPending && PlatTicks() - g.recoveryWrittenAt >= RECOVERY_INTERVAL)
    WriteRecoveryNow();
  if (g.closeRequested && g.dialog && GetActiveWindow() == g.dialog) {
    g.closeRequested = false;
    if (ConfirmDiscardOrSave(g.dialog)) {
      RemoveRecoveryCopy();
      // Closing through the system ends as it always has: status 1.
      FatalExit(nullptr);
    }
  }
}

}  // namespace gs

void RemoveRecoveryCopy() {
  FsRemove(RecoveryPath(RECOVERY_MAP));
  FsRemove(RecoveryPath(RECOVERY_NAME));
  gGridsmith.recoveryWritten = false;
  gGridsmith.recoveryPending = false;
}

bool RequestMainClose() {
  if (!gGridsmith.dialog) return false;
  gGridsmith.closeRequested = true;
  return true;
}

namespace gs {

void SetPromptNote(const std::string& text) {
  gGridsmith.promptNote = text;
  if (gGridsmith.dialog && IsVisible(gGridsmith.dialog)) DrawModePrompt();
}

void DrawPromptNote() {
  if (gGridsmith.promptNote.empty()) return;
  PushNewClipRect(PROMPT_RECT);
  DrawText(2, 462, gGridsmith.promptNote.c_str(), -1, MAIN_TEXT_COLOUR, -1, -1, ToolkitMainFont(),
           0);
  PopClip();
}

}  // namespace gs

void OfferRecovery() {
  std::string path = RecoveryPath(RECOVERY_MAP);
  if (!FsExists(path)) return;
  std::string name = ReadWhole(RecoveryPath(RECOVERY_NAME));
  std::string question =
      "The editor did not end properly last time. Open the map it was editing, as of its last "
      "change";
  question += name.empty() ? "?" : " (" + BaseName(name) + ")?";
  if (ShowMessageBox(nullptr, MB_DONECANCEL | MB_QUESTION, question.c_str()) != 1) {
    RemoveRecoveryCopy();
    return;
  }
  FILE* stream = OpenMapForReading(path.c_str());
  if (!stream) return;
  MapReadReport report;
  int failures = LoadMapFileReported(stream, 1, &report);
  std::fclose(stream);
  if (!report.text.empty()) ShowMessageBox(nullptr, MB_DONE | MB_EXCLAMATION, report.text.c_str());
  if (report.refused) return;
  char comment[MAP34_COMMENT_SIZE];
  int32_t pw, ph;
  if (ReadMapTrailer(path.c_str(), &pw, &ph, comment)) SetMapComment(comment);
  (void)failures;
  ClearUndoHistory();
  gGridsmith.mapFileName = name;
  // Not what any file holds: it stays changed until it is saved, and the
  // copy stays on disk until then.
  gGridsmith.recoveredUnsaved = true;
  gGridsmith.recoveryWritten = true;
  gGridsmith.recoveryRevision = UndoRevision();
}

namespace gs {

bool ConfirmDiscardOrSave(Dialog* d) {
  if (!MapIsDirty()) return true;
  std::string text = "Save the changes to " + MapDisplayName() +
                     "?\nRight arrow: save them. Left arrow: throw them away. Cancel: back to the "
                     "map.";
  int32_t answer =
      ShowMessageBox(d, MB_RIGHTLEFTCANCEL | MB_QUESTION | MB_ESCAPE_THIRD, text.c_str());
  if (answer == 0) return true;  // thrown away
  if (answer < 0) return false;
  SaveMap(d, false);
  return !MapIsDirty();
}

}  // namespace gs
