// The map chooser ("LoadMap", "LoadMapGame"), the map preview and the
// comment dialog ("GetComment"), all of "map34.res".
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/hooks.h"
#include "base/lists.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "mapui/mapfileui.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "toolkit/dialog.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/resource.h"

namespace {

// Lists the map files whose stored preview has the chooser's size, lets the user pick one and
// loads it, and runs the dialog that edits a map comment. A map file ends in a trailer with the
// preview size and comment, and the preview pixels lie directly before it, so the readers work
// backwards from the file size. ChooseAndLoadMap gives the list to the list box, runs ChooserProc,
// and copies the selected entry before it destroys the dialog. The load follows when the dialog is
// gone.
constexpr const char* kResourceFile = "map34.res";

// Chooser controls.
constexpr int32_t kMapList = 1001;
// ChooserProc and CommentProc both test these two ids, so the resources of both dialogs have to
// use them for the same buttons.
constexpr int32_t kCancel = 1002;
constexpr int32_t kOk = 1003;
// The comment dialog's field.
constexpr int32_t kCommentField = 1004;
// What the comment field takes (its resource's max); the file keeps 25.
constexpr int32_t kCommentTyped = 64;

// The preview and the bevel around it both start at this corner; moving one means moving the
// other.
constexpr int32_t kPreviewX = 150;
constexpr int32_t kPreviewY = 248;

constexpr uint32_t kRowText = 0x738E;
constexpr uint32_t kRowBack = 0x0421;
constexpr int32_t kNameColumn = 100;

// The largest preview DrawMapPreview reads (that of the largest grid).
constexpr int32_t kMaxPreviewSide =
    2 * (MAP_MAX_ROWS > MAP_MAX_COLUMNS ? MAP_MAX_ROWS : MAP_MAX_COLUMNS);

// An open regular file and its size.
struct RegularFile {
  // -1 means there is nothing to close. An instance owns its descriptor and must not be copied,
  // since both copies would close the same one.
  int fd = -1;
  uint64_t size = 0;
  ~RegularFile() {
    if (fd >= 0) FsClose(fd);
  }
};

// Turns a map name into a path, or an empty string for a null or empty name. Absolute names skip
// the data directory search; their backslashes become slashes before the path's case is resolved.
std::string LocateMap(const char* name) {
  if (!name || !*name) return {};
  if (IsAbsoluteDataName(name)) {
    std::string p(name);
    std::replace(p.begin(), p.end(), '\\', '/');
    return ResolveCasePath(p);
  }
  return FindDataFile(name);
}

// Opened without blocking (a pipe named like a map would otherwise wait
// for a writer forever) and kept only when it is a regular file.
bool OpenRegular(const char* name, RegularFile* out) {
  std::string path = LocateMap(name);
  if (path.empty()) return false;
  int fd = FsOpenRegular(path, FS_READ, 0, nullptr);
  if (fd < 0) return false;
  out->fd = fd;
  // The size is taken from the open descriptor and not from the path, so it belongs to the very
  // file that is read later, even if the path is replaced meanwhile.
  out->size = FsStatOpen(fd).size;
  return true;
}

bool ReadAt(const RegularFile& f, uint64_t offset, void* out, size_t n) {
  return FsReadAt(f.fd, offset, out, n);
}

// The length test comes first because the pointer arithmetic would otherwise start before the
// string. "ONE.MPP" matches, "mpp" is too short.
bool EndsWithMpp(const std::string& name) {
  return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".mpp") == 0;
}

// The file name column of a row: the path lower-cased, cut at its first
// ".mpp", taken from after its first "\".
std::string RowName(const char* path) {
  std::string s(path);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 have where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The dot in the search keeps the folder name from matching: "mpp\One.MPP" is by now
  // "mpp\one.mpp", is cut at position 7 to "mpp\one", and then loses everything up to the
  // backslash, leaving "one".
  size_t dot = s.find(".mpp");
  if (dot != std::string::npos) s.resize(dot);
  size_t slash = s.find('\\');
  if (slash != std::string::npos) s.erase(0, slash + 1);
  return s;
}

// Returns null when the list box reports a negative index, meaning no selection. The entry belongs
// to the list box's list, so the pointer must not be used after the dialog is destroyed.
const MapChooserEntry* SelectedEntry(Dialog* d) {
  MsgArg index = SendItemMessage(d, kMapList, MSG_GETSTATE);
  if (static_cast<int32_t>(index) < 0) return nullptr;
  return reinterpret_cast<const MapChooserEntry*>(
      SendItemMessage(d, kMapList, MSG_LB_GETITEM, index));
}

void ShowSelectedPreview(Dialog* d) {
  if (const MapChooserEntry* e = SelectedEntry(d))
    DrawMapPreview(e->path, kPreviewX, kPreviewY, e->previewWidth, e->previewHeight);
}

void DrawRow(const ListOwnerDraw& row) {
  const auto* e = reinterpret_cast<const MapChooserEntry*>(row.item);
  if (!e) return;
  // Bit 0 of the flags marks the selected row, which is shown by swapping text and background
  // colour.
  bool selected = row.flags & 1;
  int colour = static_cast<int>(selected ? kRowBack : kRowText);
  int back = static_cast<int>(selected ? kRowText : kRowBack);
  const Font* font = ToolkitMainFont();
  std::string name = RowName(e->path);
  // The name never gets more than the row has. A row 300 wide gives 100 to the name and 200 to the
  // comment; one 80 wide gives all 80 to the name and the comment is left out.
  int32_t nameWidth = std::min(kNameColumn, row.width);
  DrawText(row.x, row.y, name.c_str(), nameWidth, colour, back, -1, font, TEXT_BOX);
  if (row.width > nameWidth)
    DrawText(row.x + nameWidth, row.y, e->comment, row.width - nameWidth, colour, back, -1, font,
             TEXT_BOX);
}

MsgArg ChooserProc(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_INIT:
      // Selects the first row at the start, so that the first paint has an entry whose preview it
      // can show.
      SendItemMessage(d, kMapList, MSG_SETSTATE, 0);
      return 0;
    case MSG_PAINT: {
      PointerHidden hidden;
      ShowSelectedPreview(d);
      const ToolkitState& tk = ToolkitGlobals();
      // The bevel comes after the preview because both cover the same square and the frame has to
      // end up on top.
      DrawBevel(kPreviewX, kPreviewY, MAP_CHOOSER_PREVIEW, MAP_CHOOSER_PREVIEW, tk.bevelShadow,
                tk.bevelLight, tk.bevelCorner, 1);
      return 0;
    }
    case MSG_CHANGED:
      if (a == kMapList) {
        PointerHidden hidden;
        ShowSelectedPreview(d);
        return 1;
      }
      return 0;
    case MSG_CLICKED:
      if (a == kCancel) {
        EndDialog(d, 0);
        return 1;
      }
      // A click message from the list itself ends the dialog just like the OK button;
      // ChooseAndLoadMap takes the result 1 as a choice.
      if (a == kMapList || a == kOk) {
        EndDialog(d, 1);
        return 1;
      }
      return 0;
    case MSG_OWNERDRAW:
      if (a == kMapList && b) {
        DrawRow(*reinterpret_cast<const ListOwnerDraw*>(b));
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// Reacts to clicks alone. Cancel ends with 0, while OK and a click message from the edit field
// both end with 1, the value on which AskMapComment copies the text back.
MsgArg CommentProc(Dialog* d, uint32_t message, MsgArg a, MsgArg) {
  if (message != MSG_CLICKED) return 0;
  if (a == kCancel) {
    EndDialog(d, 0);
    return 1;
  }
  if (a == kOk || a == kCommentField) {
    EndDialog(d, 1);
    return 1;
  }
  return 0;
}

}  // namespace

FILE* OpenMapForReading(const char* name) {
  RegularFile f;
  if (!OpenRegular(name, &f)) return nullptr;
  // If fdopen fails, f still holds the descriptor and closes it on return. After success it must
  // give it up, or the stream would be left with a closed descriptor.
  FILE* stream = fdopen(f.fd, "rb");
  if (stream) f.fd = -1;  // the stream owns it now
  return stream;
}

bool ReadMapTrailer(const char* path, int32_t* previewWidth, int32_t* previewHeight,
                    char comment[MAP34_COMMENT_SIZE]) {
  // The length is tested before the subtraction, since the unsigned difference would wrap for a
  // shorter file. On failure the caller's outputs stay untouched.
  RegularFile f;
  uint8_t trailer[MAP_TRAILER_SIZE];
  if (!OpenRegular(path, &f) || f.size < MAP_TRAILER_SIZE ||
      !ReadAt(f, f.size - MAP_TRAILER_SIZE, trailer, sizeof trailer))
    return false;
  // Doubled in 64 bits: a hostile size must not overflow into 140.
  int64_t w = 2 * static_cast<int64_t>(GetS32(trailer));
  // A stored 70 gives 140. A stored -2147483578 doubles to -4294967156, which would wrap to 140 in
  // 32 bits; here it is clamped to INT32_MIN and fails the chooser's size test.
  int64_t h = 2 * static_cast<int64_t>(GetS32(trailer + 4));
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  *previewWidth = clamp(w);
  *previewHeight = clamp(h);
  // The file's comment may fill all its bytes without a terminator, so the NUL is added behind
  // them.
  std::memcpy(comment, trailer + 8, MAP_COMMENT_BYTES);
  comment[MAP_COMMENT_BYTES] = 0;
  return true;
}

void DrawMapPreview(const char* path, int x, int y, int width, int height) {
  // Both sides are limited before they are multiplied, which also limits the two buffers allocated
  // below to the preview of the largest grid.
  if (width <= 0 || height <= 0 || width > kMaxPreviewSide || height > kMaxPreviewSide) return;
  RegularFile f;
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2;
  if (!OpenRegular(path, &f) || f.size < bytes + MAP_TRAILER_SIZE) return;
  std::vector<uint16_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<uint8_t> raw(static_cast<size_t>(bytes));
  // For a 140 x 140 preview this reads 39200 bytes that end where the trailer begins. A short read
  // draws nothing.
  if (!ReadAt(f, f.size - MAP_TRAILER_SIZE - bytes, raw.data(), raw.size())) return;
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = GetU16(raw.data() + 2 * i);
  ToDisplayImage(pixels.data(), width, height);
  PointerHidden hidden;
  CopyToTarget(pixels.data(), x, y, width, height);
}

List* ListChooserMaps() {
  MakeDataDirectoryCurrent();
  std::string dir = ResolveCasePath(PrimaryDataDirectory() + "/mpp");
  std::vector<PlatDirEntry> names;
  if (!PlatListDirectory(dir, &names)) return nullptr;
  std::sort(names.begin(), names.end(),
            [](const PlatDirEntry& a, const PlatDirEntry& b) { return a.name < b.name; });
  // Created at the first map that qualifies, so null, and not an empty list, tells the caller that
  // there is none.
  List* list = nullptr;
  for (const PlatDirEntry& n : names) {
    if (n.directory || n.system || !EndsWithMpp(n.name)) continue;
    MapChooserEntry e;
    std::string path = "mpp\\" + n.name;
    // The comparison keeps room for the NUL: 259 characters fit into the 260 bytes. Longer names
    // are skipped, because a cut path would name another file.
    if (path.size() >= sizeof e.path) continue;
    std::memcpy(e.path, path.c_str(), path.size() + 1);
    if (!ReadMapTrailer(e.path, &e.previewWidth, &e.previewHeight, e.comment)) continue;
    if (e.previewWidth != MAP_CHOOSER_PREVIEW || e.previewHeight != MAP_CHOOSER_PREVIEW) continue;
    if (!list) list = ListCreate();
    // When a copy cannot be added, the whole list is given up and the caller gets the same null as
    // for an empty folder.
    if (!ListAppendCopy(list, &e, sizeof e)) {
      ListDestroy(list);
      return nullptr;
    }
  }
  if (list) ListSortByName(list, 1);
  return list;
}

int ChooseAndLoadMap(int forEditor) {
  List* list = ListChooserMaps();
  if (!list) {
    // Said rather than nothing happening at all.
    ShowMessageBox(nullptr, MB_DONE | MB_EXCLAMATION,
                   "There is no map to choose: the folder mpp holds no map of 71 x 70 cells.");
    return 0;
  }
  Dialog* d = CreateDialog(nullptr, nullptr, kResourceFile, forEditor ? "LoadMap" : "LoadMapGame");
  // Without the list box nobody would take over the list, so it is freed here together with the
  // dialog.
  if (!GetItem(d, kMapList)) {
    ListDestroy(list);
    d->Destroy(2);
    return 0;
  }
  SendItemMessage(d, kMapList, MSG_SETCOUNT, 0, reinterpret_cast<MsgArg>(list));  // owns it now
  int32_t chosen = DoModal(d, ChooserProc);
  MapChooserEntry entry;
  bool have = false;
  if (chosen == 1) {
    if (const MapChooserEntry* e = SelectedEntry(d)) {
      // Copied by value, because the entry goes away with the list when the dialog is destroyed
      // below.
      entry = *e;
      have = true;
    }
  }
  d->Destroy(2);
  if (!have) return 0;

  FILE* stream = OpenMapForReading(entry.path);
  if (!stream) return 0;
  MapReadReport report;
  // Every open view is redrawn whenever the map was replaced, also by a
  // file that was cut short: the views must never show a map that is gone.
  int failures = LoadMapFileReported(stream, 1, &report);
  std::fclose(stream);
  // A refused file leaves the comment as it was. A load with failures that was not refused still
  // sets it, though the function then returns 0.
  if (!report.refused) SetMapComment(entry.comment);
  if (!report.text.empty()) ShowMessageBox(nullptr, MB_DONE | MB_EXCLAMATION, report.text.c_str());
  return failures ? 0 : 1;
}

int AskMapComment(char* text) {
  if (!text) return 0;
  Dialog* d = CreateDialog(nullptr, nullptr, "MAP34.RES", "GetComment");
  char field[MAP34_COMMENT_SIZE] = {};
  // Copies at most 25 characters into the zeroed buffer, so the field text is terminated even when
  // the caller's is not.
  std::memcpy(field, text, strnlen(text, MAP34_COMMENT_SIZE - 1));
  SendItemMessage(d, kCommentField, MSG_SETSTATE, 0, reinterpret_cast<MsgArg>(field));
  int32_t result = DoModal(d, CommentProc);
  bool cut = false;
  if (result == 1) {
    // The field takes more than the file keeps, so that a longer comment
    // is cut where the user is told rather than where typing just stops.
    char edited[kCommentTyped + 1] = {};
    SendItemMessage(d, kCommentField, MSG_GETSTATE, kCommentTyped,
                    reinterpret_cast<MsgArg>(edited));
    cut = std::strlen(edited) > MAP34_COMMENT_SIZE - 1;
    // A fixed 25 bytes can be copied because edited is larger and zero-filled. With 30 characters
    // typed, the first 25 are kept and cut is true, which brings up the notice after the dialog
    // has gone.
    std::memcpy(text, edited, MAP34_COMMENT_SIZE - 1);
    text[MAP34_COMMENT_SIZE - 1] = 0;
  }
  d->Destroy(2);
  if (cut) {
    std::string notice = "The comment keeps its first " + std::to_string(MAP34_COMMENT_SIZE - 1) +
                         " characters: \"" + text + "\".";
    ShowMessageBox(nullptr, MB_DONE | MB_EXCLAMATION, notice.c_str());
  }
  return result == 1 ? 1 : 0;
}
