// The platform layer's front: hands every call to the running backend and
// keeps what is the same for both (the posted-message queue, the window
// procedure, the single-instance lock); files and folders are platform/fs.cpp.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/image_write.h"

namespace {

struct PlatformState {
  ~PlatformState() {
    if (backend) backend->ProcessEnding();
  }
  std::unique_ptr<PlatBackend> backend;
  PlatWindowProc proc = nullptr;
  std::deque<PlatMessage> posted;  // PlatPostQuit
  int instanceLock = -1;
};
PlatformState g;

}  // namespace

PlatBackend* PlatCurrentBackend() { return g.backend.get(); }

namespace {
PlatInitFailure gInitFailure = PlatInitFailure::kNone;
}  // namespace

void PlatNoteInitFailure(PlatInitFailure why) { gInitFailure = why; }
PlatInitFailure PlatLastInitFailure() { return gInitFailure; }

bool PlatInit(const char* backend) {
  gInitFailure = PlatInitFailure::kNone;
  if (!backend) {
    backend = std::getenv("GRIDSMITH_VIDEO");
    if (!backend || !*backend) backend = "sdl";
  }
  PlatShutdown();
  PlatBackend* b = nullptr;
  if (std::strcmp(backend, "headless") == 0)
    b = PlatMakeHeadless();
  else if (std::strcmp(backend, "sdl") == 0)
    b = PlatMakeSdl();
  else if (std::strcmp(backend, "offscreen") == 0) {
    // SDL drawing into memory, asked for by name: nothing shows, and that
    // is what was wanted.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    b = PlatMakeSdl();
  }
  if (!b) {
    if (gInitFailure == PlatInitFailure::kNone) gInitFailure = PlatInitFailure::kNoDisplay;
    return false;
  }
  g.backend.reset(b);
  return true;
}

void PlatShutdown() {
  g.backend.reset();
  g.proc = nullptr;
  g.posted.clear();
}

// ---- window and screen -------------------------------------------------

bool PlatCreateWindow(const char* title, int width, int height) {
  return g.backend && g.backend->CreateWindow(title ? title : "", width, height);
}
void PlatDestroyWindow() {
  if (g.backend) g.backend->DestroyWindow();
}
bool PlatWindowExists() { return g.backend && g.backend->WindowExists(); }
void PlatSetWindowTitle(const char* title) {
  if (g.backend) g.backend->SetWindowTitle(title ? title : "");
}

bool PlatGetScreen(PlatScreen* out) {
  *out = PlatScreen{};
  return g.backend && g.backend->GetScreen(out);
}

void PlatScreenChanged(int x, int y, int width, int height) {
  if (g.backend && width > 0 && height > 0) g.backend->ScreenChanged(x, y, width, height);
}
void PlatScreenDrawing() {
  if (g.backend) g.backend->ScreenDrawing();
}
void PlatPresent() {
  if (g.backend) g.backend->Present();
}

std::vector<PlatDisplayMode> PlatDisplayModes() {
  return g.backend ? g.backend->DisplayModes() : std::vector<PlatDisplayMode>{};
}
bool PlatSetDisplayMode(int width, int height, int bits) {
  return g.backend && g.backend->SetDisplayMode(width, height, bits);
}
void PlatRestoreDisplayMode() {
  if (g.backend) g.backend->RestoreDisplayMode();
}
void PlatShowSystemCursor(bool show) {
  if (g.backend) g.backend->ShowSystemCursor(show);
}

bool PlatReadWindowPixels(std::vector<uint32_t>* out, int* width, int* height) {
  return g.backend && g.backend->ReadWindowPixels(out, width, height);
}

bool PlatSaveScreenshot(const char* path) {
  PlatScreen s;
  if (!path || !PlatGetScreen(&s)) return false;
  ImageRows rows;
  rows.pixels = s.pixels;
  rows.pitch = static_cast<size_t>(s.pitch);
  rows.width = s.width;
  rows.height = s.height;
  rows.format = s.greenMask == 0x07E0 ? ImageRows::kRgb565 : ImageRows::kRgb555;
  return WriteImageFile(path, rows);
}

// ---- messages ----------------------------------------------------------

bool PlatPeekMessage(PlatMessage* out) {
  if (g.backend && g.backend->PeekMessage(out)) return true;
  if (g.posted.empty()) return false;
  *out = g.posted.front();
  g.posted.pop_front();
  return true;
}

void PlatSetWindowProc(PlatWindowProc proc) { g.proc = proc; }

void PlatDispatchMessage(const PlatMessage& message) {
  if (g.backend) g.backend->Dispatched(message);
  if (g.proc) {
    g.proc(message);
  } else if (message.message == PM_CLOSE) {
    // Nobody to ask: closing the window ends the program, as it would by
    // default on the desktop.
    PlatPostQuit();
  }
}

void PlatPostQuit() {
  PlatMessage m;
  m.message = PM_QUIT;
  g.posted.push_back(m);
}

void PlatGetMousePosition(int* x, int* y) {
  *x = *y = 0;
  if (g.backend) g.backend->GetMousePosition(x, y);
}
void PlatCaptureMouse(bool capture) {
  if (g.backend) g.backend->CaptureMouse(capture);
}
bool PlatCapsLockOn() { return g.backend && g.backend->CapsLockOn(); }
bool PlatNumLockOn() { return g.backend && g.backend->NumLockOn(); }

// ---- clock -------------------------------------------------------------

uint32_t PlatTicks() { return g.backend ? g.backend->Ticks() : 0; }
void PlatSleep(uint32_t ms) {
  if (g.backend) g.backend->Sleep(ms);
}
void PlatWaitMessage(uint32_t ms) {
  if (!g.posted.empty()) return;
  if (g.backend) g.backend->WaitMessage(ms);
}
bool PlatSetTimerResolution(uint32_t) { return true; }  // the clocks here are fine already

// ---- sound -------------------------------------------------------------

bool PlatSoundOpen() { return g.backend && g.backend->SoundOpen(); }
void PlatSoundClose() {
  if (g.backend) g.backend->SoundClose();
}
bool PlatSoundIsOpen() { return g.backend && g.backend->SoundIsOpen(); }
int PlatSoundCreate(const uint8_t* samples, size_t count) {
  return g.backend ? g.backend->SoundCreate(samples, count) : 0;
}
void PlatSoundRelease(int id) {
  if (g.backend) g.backend->SoundRelease(id);
}
bool PlatSoundPlay(int id, int volume, int pan) {
  return g.backend && g.backend->SoundPlay(id, volume, pan);
}
bool PlatSoundPlaying(int id) { return g.backend && g.backend->SoundPlaying(id); }

// ---- desktop services --------------------------------------------------

void PlatMessageBox(const char* text, const char* title) {
  if (!text) text = "";
  if (!title) title = "";
  if (g.backend) {
    g.backend->MessageBox(text, title);
  } else {
    std::fprintf(stderr, "%s: %s\n", title, text);
  }
}

bool PlatAcquireSingleInstance(const char* name) {
  if (g.backend && !g.backend->SingleInstance()) return true;
  if (g.instanceLock >= 0) return true;
  // One copy per user and display: the lock lives in the user's runtime
  // directory, or else in a folder of the user's own under /tmp, which
  // nobody else can plant a file or a link in. Its name carries the
  // display, so a copy on another display (another X server, a test's
  // private one) is a copy of its own. The lock goes with the process,
  // however it ends.
  std::string dir;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    dir = run;
  } else {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/gridsmith-" + std::to_string(FsUserId());
    if (!PlatMakeUserDirectory(dir)) return true;  // no safe place: do not stop the user
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) display = std::getenv("WAYLAND_DISPLAY");
  // Letters and digits as they are, anything else as _XX, so that two
  // different names never share a lock file.
  auto safe = [](const char* text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char* p = text; p && *p; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (std::isalnum(c)) {
        out += static_cast<char>(c);
      } else {
        out += '_';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  };
  std::string path = dir + "/" + safe(name ? name : "gridsmith") + "-" +
                     (display && *display ? safe(display) : std::string("nodisplay")) + ".lock";
  bool busy = false;
  int fd = FsTryLock(path, &busy);
  // No place for a lock: do not stop the user from working.
  if (fd < 0) return !busy;
  g.instanceLock = fd;
  return true;
}
