/*
 * Fills a scratch tree with data, starts the editor's layers on it inside the test process, takes
 * them down again, and digests or saves what was drawn. The fixtures call ResetEveryLayer first,
 * then fill the tree, then BringUpEditor, which already reads win.res and GRIDSMITH.RES from
 * there. CopyBuiltData reaches the resource compiler through RunTool, which runs it as a child
 * process. The editor's string table is shared state: BringUpEditor loads it, EditorString reads
 * it and TearDownEditor empties it.
 */
#include "integration_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "base/fatal.h"
#include "base/hooks.h"
#include "base/lists.h"
#include "graphics/cel.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "mapui/reset.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "system/caret.h"
#include "system/display.h"
#include "system/event.h"
#include "system/sound.h"
#include "toolkit/dialog.h"
#include "toolkit/edit.h"
#include "toolkit/filesel.h"
#include "toolkit/msgbox.h"
#include "toolkit/scroll.h"
#include "toolkit/window.h"

// The child writes into a file in dir, which is read back only after the child has been waited
// for, so a long output cannot block it as a full pipe would. execv does no PATH search and runs
// after the chdir, so a relative program path is taken from dir.
ToolRun RunTool(const std::string& dir, const std::string& program,
                const std::vector<std::string>& args) {
  ToolRun run;
  std::string outPath = dir + "/.tool-output";
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit rather than exit: the child is a copy of the test process and must not run its exit
    // handlers or flush its buffered output a second time.
    if (fd < 0 || ::chdir(dir.c_str()) != 0) _exit(127);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    // The pointers borrow from program and args, which outlive the execv call; the array has to
    // end in a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // A failed fork or a child ended by a signal leaves status at -1.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  if (FILE* f = std::fopen(outPath.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) run.output.append(buf, n);
    std::fclose(f);
  }
  std::remove(outPath.c_str());
  return run;
}

void ResetEveryLayer() {
  // The backend is started once per process; later tests only reset it.
  static bool started = false;
  if (!started) {
    if (!PlatInit("headless")) throw std::runtime_error("the headless backend did not start");
    started = true;
  }
  HeadlessReset();
  ResetMapUiLayer();
  // Turns a fatal end into an exception, so that it unwinds into the running test instead of
  // ending the whole test program.
  SetFatalEndAction([](const FatalEnd& end) { throw FatalEnded(end.text ? end.text : "<quiet>"); });
}

void CopyBuiltData(const ScratchDir& tree) {
  namespace fs = std::filesystem;
  const fs::path from = GS_PROGRAM_DIR;
  for (const char* name : {"CHAR1216.FNT", "610FULL.FNT", "CHAR1414.FNT"}) {
    std::error_code ec;
    fs::copy_file(from / name, fs::path(tree.root()) / name, fs::copy_options::overwrite_existing,
                  ec);
    if (ec) throw std::runtime_error(std::string("missing built file ") + name);
  }
  // Every resource source, named as the build names it: an upper-case stem
  // gets ".RES" (GRIDSMITH.RES), any other ".res" (win.res, map34.res).
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(GS_SOURCE_DIR) / "data")) {
    if (e.path().extension() != ".rc") continue;
    std::string stem = e.path().stem().string(), upper = stem;
    // toupper is undefined for negative values, hence the cast through unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string target = stem + (stem == upper ? ".RES" : ".res");
    // The target name is relative and lands in the tree because the child runs there; the source
    // path has to be absolute for the same reason.
    ToolRun run = RunTool(tree.root(), RESCOMP_EXE, {e.path().string(), "-o", target});
    if (run.status != 0)
      throw std::runtime_error("rescomp failed on " + e.path().string() + ": " + run.output);
  }
}

// The picture is one column 16 pixels wide, blocks stacked from the top and four looks within
// each, so its height is 5 * 4 * 16 = 320. In the up arrow, row 4 marks x 7 and 8, and each row
// below is wider by one pixel on both sides.
void WriteScrollPictures(const ScratchDir& tree) {
  std::vector<uint8_t> file;
  // Low byte first: 320 is written as 40 01 00 00.
  auto put32 = [&file](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(100);
  put32(16);
  put32(16 * 20);
  const uint16_t face[4] = {0x2D6B, 0x318C, 0x1CE7, 0x18C6};
  for (int block = 0; block < 5; ++block)
    for (int look = 0; look < 4; ++look)
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          // An arrow pointing up, turned a quarter per block; the thumb is a dot.
          int u = x, v = y;
          if (block == 1) u = 15 - y, v = x;
          if (block == 2) v = 15 - y;
          if (block == 3) u = y, v = x;
          bool mark = block == 4 ? (x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) < 16
                                 : v >= 4 && v <= 11 && std::abs(2 * u - 15) <= 2 * (v - 4) + 1;
          bool edge = x == 0 || y == 0 || x == 15 || y == 15;
          // The edge wins over the mark, so an arrow's widest row is cut off at the border.
          uint16_t c = edge ? 0x3DEF : mark ? (look == 3 ? 0x4210 : 0x7FFF) : face[look];
          file.push_back(static_cast<uint8_t>(c));
          file.push_back(static_cast<uint8_t>(c >> 8));
        }
  tree.put("bin/scroll.img", file);
}

namespace {
// Only its address is used, as the window handle given to InitDisplay, OpenSound and hMain.
int g_windowToken = 0;
StringTable g_editorStrings;
ClipRecord g_suspensionClip;
}  // namespace

// Each step that reports failure throws here, so a test stops at the layer that did not start
// instead of failing later on a blank screen.
void BringUpEditor(const ScratchDir& tree) {
  // Nothing reaches the screen until the first paint of an active window.
  PushClip(&g_suspensionClip, 2000, 2000, 0, 0);
  // The program lives in the tree, so the tree is the primary directory.
  SetDataDirectoriesFor((tree.root() + "/gridsmith").c_str(), "");
  if (!PlatCreateWindow("Starhold Map Editor", 640, 480)) throw std::runtime_error("no window");
  // The root window first: building it resets the toolkit's state, the
  // string table included, so it must come before anything is set there.
  InitWindowSystem();
  if (!LoadToolkitStrings("win.res")) throw std::runtime_error("win.res did not load");
  PlatShowSystemCursor(false);
  if (!InitDisplay(&g_windowToken, false, "CHAR1216")) throw std::runtime_error("no display");
  CreateEventQueue();
  AddExitHandler(ShutdownDisplay);
  hMain = &g_windowToken;
  ShowMouse();
  PumpMessages(gEventQueue);

  SetSoundFormat(1, 11025, 11025, 1, 8);
  OpenSound(hMain, 1);
  // Loaded before the hook below is set, since EditorString looks its texts up in this table.
  g_editorStrings = LoadStringTable("GRIDSMITH.RES", "WindowMess");
  // A tileset that cannot be loaded is reported with the editor's text.
  gHooks.messageText = EditorString;
  SetHotKeyColour(0x7FFF);
  SetToolkitFont(7, 7);
  SetDialogBackground("tga\\bg");
  MessageBoxColours& box = MessageBoxGlobals();
  box.dialogFrame = 0x738E;
  box.text[0] = box.text[1] = 0x738E;
  box.dialogBack = 0x0421;
  SetBevelColours(0x3DEF, 0x1CE7, 0x2D6B);

  // The first paint: drawing was held back so far and is let through now.
  if (RefreshScreenPointer()) throw std::runtime_error("the screen was drawable while suspended");
  // RefreshScreenPointer has to fail before this pop and succeed after it; checking both shows
  // that the clip really held drawing back.
  PopClipTo(&g_suspensionClip);
  if (!RefreshScreenPointer()) throw std::runtime_error("no screen after the first paint");
}

// An id that is not in the table shows up as "(null)", which the resource tests compare against.
const char* EditorString(int id) { return FindString(g_editorStrings, id); }

// The font pointer is copied first because the layers are reset before the font is freed.
void TearDownEditor() {
  // The display keeps its main font for the life of the process; a test's
  // "process" ends here.
  Font* mainFont = gDisplay.mainFont;
  CloseSound();
  ResetMapUiLayer();
  FreeFont(mainFont);
  PlatDestroyWindow();
  std::error_code ec;
  // Leaves the scratch tree before the fixture's ScratchDir is destroyed; the error code keeps a
  // failure from throwing during teardown.
  std::filesystem::current_path("/tmp", ec);
  g_editorStrings = StringTable{};
}

namespace {
std::string Hex64(uint64_t h) {
  // Sixteen digits and the terminating zero.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}
}  // namespace

std::string ScreenDigest() {
  PlatScreen s;
  if (!PlatGetScreen(&s)) return "no screen";
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < s.height; ++y) {
    // The pitch counts bytes, so the row address is worked out on a byte pointer; padding after
    // the last pixel is not hashed.
    const uint16_t* row =
        reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(s.pixels) + y * s.pitch);
    for (int x = 0; x < s.width; ++x) {
      // Bit 15 carries no colour and is masked off, so a difference there cannot change the
      // digest.
      uint16_t v = ToStoredColour(row[x]) & 0x7FFF;
      h = (h ^ (v & 0xFF)) * 1099511628211ull;
      h = (h ^ (v >> 8)) * 1099511628211ull;
    }
  }
  return Hex64(h);
}

// A failed write comes back as text in parentheses instead of an exception, so it can still be
// shown in a test's message.
std::string SaveScreenPng(const std::string& name) {
  std::string path = std::string(GS_BINARY_DIR) + "/tests/" + name;
  if (!PlatSaveScreenshot(path.c_str())) return "(could not write " + path + ")";
  return path;
}

// Bytes are taken by shifting, low byte first, so the result does not depend on the machine's byte
// order: 0x01020304 feeds 04, 03, 02, 01. The map core test pins a digest made here, so changing
// the start value, the multiplier or the order breaks it.
std::string DigestWords(const std::vector<uint32_t>& words) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) h = (h ^ ((w >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return Hex64(h);
}
