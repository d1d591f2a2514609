// The headless backend: a memory screen, a virtual clock, a scripted system
// queue and a sound device that only keeps a record.
//
// Input script: plain text, one timed event per line; "#" starts a comment.
// A line starts with its time, "at MS" (milliseconds of the virtual clock)
// or "after MS" (after the previous line's time), then the event:
//
//   key down|up KEY [repeat N]   a key message (KEY: a name such as a, f4,
//   syskey down|up KEY           enter, lshift, ralt, left, kp7, or a set-1
//                                scan code such as 0x1E, with "ext" after it
//                                for an extended key)
//   press KEY                    key down, then key up
//   type TEXT                    presses the keys of the text (US layout,
//                                Shift where the character needs it)
//   move X Y                     mouse move
//   down|up|dblclick X Y [left|right|middle]
//   click X Y [left|right|middle]  button down, then up
//   activate 0|1                 the window loses or gains the focus
//   size W H                     the client area changes size
//   paint [X Y W H]              the window must be repainted
//   close                        the user closes the window
//   quit                         the program is told to end
//   screenshot FILE              once the program is idle, the screen is
//                                written to FILE (PNG, or TGA for .tga)
//   caption FILE                 once the program is idle, the window's
//                                caption and a newline are written to FILE
//   kill                         once the program is idle, it is killed
//                                (SIGKILL), as a crash or the system would
//
// The virtual clock moves only while the program sleeps or waits, so a run
// takes as long as the program needs, not as long as the script says.
#include "platform/headless/headless.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "platform/backend.h"
#include "platform/image_write.h"

namespace {

// What waits for the program to be idle instead of being a message.
enum class IdleAction { kNone, kScreenshot, kCaption, kKill };

struct ScriptEvent {
  uint32_t time = 0;
  PlatMessage message;
  bool screenshot = false;  // an idle action rather than a message
  std::string path;
  IdleAction action = IdleAction::kNone;
};

struct QueueItem {
  PlatMessage message;
  bool screenshot = false;
  std::string path;
  IdleAction action = IdleAction::kNone;
};

struct SoundBuffer {
  std::vector<uint8_t> samples;
  bool playing = false;
  uint32_t start = 0;
};

struct HeadlessState {
  bool window = false;
  uint32_t redMask = 0xF800, greenMask = 0x07E0, blueMask = 0x001F;
  std::vector<PlatDisplayMode> modes;
  std::vector<uint16_t> screen;
  int width = 0, height = 0;
  bool lost = false;
  std::vector<HeadlessRect> changes;

  uint32_t clock = 0;
  uint64_t slept = 0;

  std::deque<QueueItem> queue;
  std::vector<ScriptEvent> script;  // sorted by time, stable
  size_t scriptNext = 0;
  std::vector<PlatMessage> dispatched;
  int mouseX = 0, mouseY = 0;
  bool captured = false;
  bool caps = false, num = false;

  bool soundAvailable = true;
  bool soundOpen = false;
  std::map<int, SoundBuffer> buffers;
  int nextSound = 1;
  std::vector<HeadlessSound> soundLog;

  std::vector<std::string> boxes;
  std::vector<std::string> screenshots;
  std::string caption;
};
HeadlessState h;

void DefaultState() {
  h = HeadlessState{};
  const char* px = std::getenv("GRIDSMITH_PIXELS");
  if (px && std::strcmp(px, "555") == 0) {
    h.redMask = 0x7C00;
    h.greenMask = 0x03E0;
  }
  h.modes = {{320, 200, 8}, {320, 200, 16}, {640, 480, 8}, {640, 480, 16}, {640, 480, 32}};
}

void MakeScreen(int width, int height) {
  h.width = width;
  h.height = height;
  h.screen.assign(static_cast<size_t>(width) * height, 0);
}

void Post(const PlatMessage& m) { h.queue.push_back(QueueItem{m, false, {}}); }

// Moves the script events whose time has come into the queue.
void DeliverDue() {
  while (h.scriptNext < h.script.size() &&
         static_cast<int32_t>(h.clock - h.script[h.scriptNext].time) >= 0) {
    ScriptEvent& e = h.script[h.scriptNext++];
    h.queue.push_back(QueueItem{e.message, e.screenshot, e.path, e.action});
  }
}

// Screenshots wait at the head of the queue until the program is idle.
void TakeScreenshotsAtHead() {
  while (!h.queue.empty() && h.queue.front().screenshot) {
    std::string path = h.queue.front().path;
    IdleAction action = h.queue.front().action;
    h.queue.pop_front();
    if (action == IdleAction::kKill) {
      std::fflush(nullptr);
      std::raise(SIGKILL);
    }
    if (action == IdleAction::kCaption) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << h.caption << "\n";
      if (!out) std::fprintf(stderr, "headless: cannot write the caption to %s\n", path.c_str());
      continue;
    }
    if (PlatSaveScreenshot(path.c_str()))
      h.screenshots.push_back(path);
    else
      std::fprintf(stderr, "headless: cannot write the screenshot %s\n", path.c_str());
  }
}

uint32_t NextScriptTime(bool* any) {
  *any = h.scriptNext < h.script.size();
  return *any ? h.script[h.scriptNext].time : 0;
}

uint32_t SoundLengthMs(size_t samples) {
  return static_cast<uint32_t>((static_cast<uint64_t>(samples) * 1000 + 11024) / 11025);
}

class HeadlessBackend final : public PlatBackend {
 public:
  void SetWindowTitle(const char* title) override { h.caption = title; }
  bool CreateWindow(const char* title, int width, int height) override {
    h.window = true;
    h.caption = title;
    if (h.screen.empty()) MakeScreen(640, 480);
    PlatMessage m;
    m.message = PM_SIZE;
    m.x = width;
    m.y = height;
    Post(m);
    m = PlatMessage{};
    m.message = PM_ACTIVATEAPP;
    m.active = 1;
    Post(m);
    m = PlatMessage{};
    m.message = PM_PAINT;
    m.right = h.width;
    m.bottom = h.height;
    Post(m);
    return true;
  }
  void DestroyWindow() override { h.window = false; }
  bool WindowExists() const override { return h.window; }

  bool GetScreen(PlatScreen* out) override {
    if (!h.window || h.lost || h.screen.empty()) return false;
    out->pixels = h.screen.data();
    out->pitch = h.width * 2;
    out->width = h.width;
    out->height = h.height;
    out->redMask = h.redMask;
    out->greenMask = h.greenMask;
    out->blueMask = h.blueMask;
    return true;
  }
  void ScreenChanged(int x, int y, int width, int height) override {
    // Kept for a test to look at; a long run keeps only the latest.
    if (h.changes.size() >= 65536) h.changes.erase(h.changes.begin(), h.changes.begin() + 32768);
    h.changes.push_back(HeadlessRect{x, y, width, height});
  }
  void Present() override {}
  std::vector<PlatDisplayMode> DisplayModes() override { return h.modes; }
  bool SetDisplayMode(int width, int height, int bits) override {
    for (const PlatDisplayMode& m : h.modes) {
      if (m.width == width && m.height == height && m.bits == bits && bits == 16) {
        MakeScreen(width, height);
        return true;
      }
    }
    return false;
  }
  bool ReadWindowPixels(std::vector<uint32_t>* out, int* width, int* height) override {
    PlatScreen s;
    if (!GetScreen(&s)) return false;
    PlatScreenToRgb(s, out);
    *width = s.width;
    *height = s.height;
    return true;
  }

  bool PeekMessage(PlatMessage* out) override {
    DeliverDue();
    if (h.queue.empty() || h.queue.front().screenshot) return false;
    *out = h.queue.front().message;
    h.queue.pop_front();
    if (out->message >= PM_MOUSEMOVE && out->message <= PM_MBUTTONDBLCLK) {
      h.mouseX = out->x;
      h.mouseY = out->y;
    }
    return true;
  }
  void Dispatched(const PlatMessage& m) override { h.dispatched.push_back(m); }
  void GetMousePosition(int* x, int* y) override {
    *x = h.mouseX;
    *y = h.mouseY;
  }
  void CaptureMouse(bool capture) override { h.captured = capture; }
  bool CapsLockOn() override { return h.caps; }
  bool NumLockOn() override { return h.num; }

  uint32_t Ticks() override { return h.clock; }
  void Sleep(uint32_t ms) override {
    h.clock += ms;
    h.slept += ms;
    DeliverDue();
  }
  void WaitMessage(uint32_t ms) override {
    TakeScreenshotsAtHead();
    DeliverDue();
    if (!h.queue.empty()) return;
    // Wake up early when the script has something before the time is up.
    bool any;
    uint32_t next = NextScriptTime(&any);
    uint32_t step = ms;
    if (any && static_cast<int32_t>(next - h.clock) < static_cast<int32_t>(ms))
      step = static_cast<int32_t>(next - h.clock) > 0 ? next - h.clock : 0;
    h.clock += step;
    h.slept += step;
    DeliverDue();
  }

  bool SoundOpen() override {
    h.soundOpen = h.soundAvailable;
    return h.soundOpen;
  }
  void SoundClose() override {
    h.soundOpen = false;
    h.buffers.clear();
  }
  bool SoundIsOpen() override { return h.soundOpen; }
  int SoundCreate(const uint8_t* samples, size_t count) override {
    if (!h.soundOpen) return 0;
    int id = h.nextSound++;
    h.buffers[id].samples.assign(samples, samples + count);
    return id;
  }
  void SoundRelease(int id) override { h.buffers.erase(id); }
  bool SoundPlay(int id, int volume, int pan) override {
    auto it = h.buffers.find(id);
    if (!h.soundOpen || it == h.buffers.end()) return false;
    it->second.playing = true;
    it->second.start = h.clock;
    h.soundLog.push_back(HeadlessSound{id, h.clock, volume, pan, it->second.samples});
    return true;
  }
  bool SoundPlaying(int id) override {
    auto it = h.buffers.find(id);
    if (it == h.buffers.end() || !it->second.playing) return false;
    if (h.clock - it->second.start >= SoundLengthMs(it->second.samples.size()))
      it->second.playing = false;
    return it->second.playing;
  }

  void MessageBox(const char* text, const char* title) override {
    h.boxes.push_back(std::string(title) + ": " + text);
    std::fprintf(stderr, "%s: %s\n", title, text);
  }
  bool SingleInstance() const override { return false; }  // test runs go side by side
};

// ---- script parsing ----------------------------------------------------

struct KeyName {
  const char* name;
  int scan;
  bool extended;
};
constexpr KeyName kKeyNames[] = {
    {"esc", 0x01, false},      {"escape", 0x01, false},     {"minus", 0x0C, false},
    {"equals", 0x0D, false},   {"backspace", 0x0E, false},  {"tab", 0x0F, false},
    {"enter", 0x1C, false},    {"return", 0x1C, false},     {"lctrl", 0x1D, false},
    {"ctrl", 0x1D, false},     {"rctrl", 0x1D, true},       {"lshift", 0x2A, false},
    {"shift", 0x2A, false},    {"rshift", 0x36, false},     {"lalt", 0x38, false},
    {"alt", 0x38, false},      {"ralt", 0x38, true},        {"space", 0x39, false},
    {"capslock", 0x3A, false}, {"f1", 0x3B, false},         {"f2", 0x3C, false},
    {"f3", 0x3D, false},       {"f4", 0x3E, false},         {"f5", 0x3F, false},
    {"f6", 0x40, false},       {"f7", 0x41, false},         {"f8", 0x42, false},
    {"f9", 0x43, false},       {"f10", 0x44, false},        {"f11", 0x57, false},
    {"f12", 0x58, false},      {"numlock", 0x45, false},    {"scrolllock", 0x46, false},
    {"kp7", 0x47, false},      {"kp8", 0x48, false},        {"kp9", 0x49, false},
    {"kpminus", 0x4A, false},  {"kp4", 0x4B, false},        {"kp5", 0x4C, false},
    {"kp6", 0x4D, false},      {"kpplus", 0x4E, false},     {"kp1", 0x4F, false},
    {"kp2", 0x50, false},      {"kp3", 0x51, false},        {"kp0", 0x52, false},
    {"kpperiod", 0x53, false}, {"kpmultiply", 0x37, false}, {"kpdivide", 0x35, true},
    {"kpenter", 0x1C, true},   {"home", 0x47, true},        {"up", 0x48, true},
    {"pageup", 0x49, true},    {"left", 0x4B, true},        {"right", 0x4D, true},
    {"end", 0x4F, true},       {"down", 0x50, true},        {"pagedown", 0x51, true},
    {"insert", 0x52, true},    {"delete", 0x53, true},
};

// US layout of set 1, for "type" and single-character key names.
constexpr const char* kUnshifted =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
constexpr const char* kShifted =
    "\0\x1b"
    "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";
constexpr int kTableLength = 54;

// Scan code and Shift for a character, false when no key types it.
bool CharKey(char c, int* scan, bool* shift) {
  if (c == ' ') {
    *scan = 0x39;
    *shift = false;
    return true;
  }
  for (int i = 1; i < kTableLength; ++i) {
    if (kUnshifted[i] == c && c != 0) {
      *scan = i;
      *shift = false;
      return true;
    }
    if (kShifted[i] == c && c != 0) {
      *scan = i;
      *shift = true;
      return true;
    }
  }
  return false;
}

bool ParseInt(const std::string& s, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end != 0 || errno != 0) return false;
  *out = v;
  return true;
}

bool ParseKey(std::vector<std::string>& words, size_t* i, int* scan, bool* extended) {
  if (*i >= words.size()) return false;
  std::string w = words[(*i)++];
  std::string lower = w;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  *extended = false;
  // "ext" may follow any form of key: a scan code, a name or a character.
  auto extSuffix = [&] {
    if (*i < words.size() && words[*i] == "ext") {
      *extended = true;
      ++*i;
    }
    return true;
  };
  long v;
  if (ParseInt(w, &v)) {
    if (v < 0 || v > 0x7F) return false;
    *scan = static_cast<int>(v);
    return extSuffix();
  }
  for (const KeyName& k : kKeyNames) {
    if (lower == k.name) {
      *scan = k.scan;
      *extended = k.extended;
      return extSuffix();
    }
  }
  bool shift;
  if (w.size() == 1 &&
      CharKey(static_cast<char>(std::tolower(static_cast<unsigned char>(w[0]))), scan, &shift))
    return extSuffix();
  return false;
}

PlatMessage KeyMessage(int scan, bool extended, bool up, int repeat, bool sys) {
  PlatMessage m;
  m.message = sys ? (up ? PM_SYSKEYUP : PM_SYSKEYDOWN) : (up ? PM_KEYUP : PM_KEYDOWN);
  m.keyData = PlatKeyData(scan, extended, repeat, up);
  return m;
}

PlatMessage MouseMessage(uint32_t message, int x, int y) {
  PlatMessage m;
  m.message = message;
  m.x = x;
  m.y = y;
  return m;
}

bool ParseButton(const std::vector<std::string>& words, size_t i, int* button) {
  *button = 0;
  if (i >= words.size()) return true;
  if (words[i] == "left")
    *button = 0;
  else if (words[i] == "right")
    *button = 1;
  else if (words[i] == "middle")
    *button = 2;
  else
    return false;
  return i + 1 == words.size();
}

// Parses one line into events at time t; false with a reason.
bool ParseLine(const std::string& line, uint32_t* lastTime, std::vector<ScriptEvent>* out,
               std::string* why) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return true;
  long t;
  if (words.size() < 3 || (words[0] != "at" && words[0] != "after") || !ParseInt(words[1], &t) ||
      t < 0) {
    *why = "a line starts with \"at MS\" or \"after MS\"";
    return false;
  }
  uint32_t time =
      words[0] == "at" ? static_cast<uint32_t>(t) : *lastTime + static_cast<uint32_t>(t);
  *lastTime = time;
  const std::string& what = words[2];
  auto add = [&](const PlatMessage& m) { out->push_back(ScriptEvent{time, m, false, {}}); };
  size_t i = 3;
  if (what == "key" || what == "syskey") {
    bool sys = what == "syskey";
    if (i >= words.size() || (words[i] != "down" && words[i] != "up")) {
      *why = "key down or key up";
      return false;
    }
    bool up = words[i++] == "up";
    int scan;
    bool ext;
    if (!ParseKey(words, &i, &scan, &ext)) {
      *why = "unknown key";
      return false;
    }
    long repeat = 1;
    if (i < words.size()) {
      if (words[i] != "repeat" || i + 2 != words.size() || !ParseInt(words[i + 1], &repeat) ||
          repeat < 1 || repeat > 255) {
        *why = "expected \"repeat N\" (1 to 255)";
        return false;
      }
    }
    add(KeyMessage(scan, ext, up, static_cast<int>(repeat), sys));
    return true;
  }
  if (what == "press") {
    int scan;
    bool ext;
    if (!ParseKey(words, &i, &scan, &ext) || i != words.size()) {
      *why = "unknown key";
      return false;
    }
    add(KeyMessage(scan, ext, false, 1, false));
    add(KeyMessage(scan, ext, true, 1, false));
    return true;
  }
  if (what == "type") {
    // The text is the rest of the line as written, quotes optional.
    size_t pos = line.find("type");
    std::string text = line.substr(pos + 4);
    size_t first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? "" : text.substr(first);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
      text = text.substr(1, text.size() - 2);
    for (char c : text) {
      int scan;
      bool shift;
      if (!CharKey(c, &scan, &shift)) {
        *why = "a character no key types";
        return false;
      }
      if (shift) add(KeyMessage(0x2A, false, false, 1, false));
      add(KeyMessage(scan, false, false, 1, false));
      add(KeyMessage(scan, false, true, 1, false));
      if (shift) add(KeyMessage(0x2A, false, true, 1, false));
    }
    return true;
  }
  if (what == "move" || what == "down" || what == "up" || what == "dblclick" || what == "click") {
    long x, y;
    int button;
    if (words.size() < 5 || !ParseInt(words[3], &x) || !ParseInt(words[4], &y) ||
        !ParseButton(words, 5, &button) || (what == "move" && words.size() != 5)) {
      *why = "expected X Y and a button (left, right, middle)";
      return false;
    }
    const uint32_t downs[] = {PM_LBUTTONDOWN, PM_RBUTTONDOWN, PM_MBUTTONDOWN};
    const uint32_t ups[] = {PM_LBUTTONUP, PM_RBUTTONUP, PM_MBUTTONUP};
    const uint32_t dbls[] = {PM_LBUTTONDBLCLK, PM_RBUTTONDBLCLK, PM_MBUTTONDBLCLK};
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    if (what == "move") add(MouseMessage(PM_MOUSEMOVE, ix, iy));
    if (what == "down" || what == "click") add(MouseMessage(downs[button], ix, iy));
    if (what == "dblclick") add(MouseMessage(dbls[button], ix, iy));
    if (what == "up" || what == "click") add(MouseMessage(ups[button], ix, iy));
    return true;
  }
  if (what == "activate") {
    long a;
    if (words.size() != 4 || !ParseInt(words[3], &a) || (a != 0 && a != 1)) {
      *why = "activate 0 or activate 1";
      return false;
    }
    PlatMessage m;
    m.message = PM_ACTIVATEAPP;
    m.active = static_cast<int32_t>(a);
    add(m);
    return true;
  }
  if (what == "size") {
    long w, hh;
    if (words.size() != 5 || !ParseInt(words[3], &w) || !ParseInt(words[4], &hh)) {
      *why = "size W H";
      return false;
    }
    add(MouseMessage(PM_SIZE, static_cast<int>(w), static_cast<int>(hh)));
    return true;
  }
  if (what == "paint") {
    long v[4] = {0, 0, 640, 480};
    if (words.size() != 3 && words.size() != 7) {
      *why = "paint or paint X Y W H";
      return false;
    }
    for (size_t k = 0; words.size() == 7 && k < 4; ++k) {
      if (!ParseInt(words[3 + k], &v[k])) {
        *why = "paint X Y W H";
        return false;
      }
    }
    PlatMessage m;
    m.message = PM_PAINT;
    m.x = static_cast<int32_t>(v[0]);
    m.y = static_cast<int32_t>(v[1]);
    m.right = static_cast<int32_t>(v[0] + v[2]);
    m.bottom = static_cast<int32_t>(v[1] + v[3]);
    add(m);
    return true;
  }
  if ((what == "close" || what == "quit") && words.size() == 3) {
    PlatMessage m;
    m.message = what == "close" ? PM_CLOSE : PM_QUIT;
    add(m);
    return true;
  }
  if (what == "screenshot" && words.size() == 4) {
    out->push_back(ScriptEvent{time, PlatMessage{}, true, words[3], IdleAction::kScreenshot});
    return true;
  }
  if (what == "caption" && words.size() == 4) {
    out->push_back(ScriptEvent{time, PlatMessage{}, true, words[3], IdleAction::kCaption});
    return true;
  }
  if (what == "kill" && words.size() == 3) {
    out->push_back(ScriptEvent{time, PlatMessage{}, true, {}, IdleAction::kKill});
    return true;
  }
  *why = "unknown event \"" + what + "\"";
  return false;
}

// "at MS type ..." or "after MS type ...": the third word is "type".
bool IsTypeLine(const std::string& line) {
  std::istringstream in(line);
  std::string w[3];
  return (in >> w[0] >> w[1] >> w[2]) && w[2] == "type";
}

}  // namespace

PlatBackend* PlatMakeHeadless() {
  // A new start keeps what a test set up before PlatInit (pixel masks,
  // modes, a script), but never a window of an earlier run.
  h.window = false;
  h.queue.clear();
  h.dispatched.clear();
  if (h.modes.empty()) DefaultState();
  if (const char* path = std::getenv("GRIDSMITH_SCRIPT"); path && *path && h.script.empty()) {
    std::string error;
    if (!HeadlessLoadScriptFile(path, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      PlatNoteInitFailure(PlatInitFailure::kScript);
      return nullptr;
    }
    // A batch run always ends: a script without "quit" gets one a second
    // after its last event.
    bool hasQuit = false;
    for (const ScriptEvent& e : h.script) hasQuit |= e.message.message == PM_QUIT;
    if (!hasQuit) {
      ScriptEvent q;
      q.time = (h.script.empty() ? 0 : h.script.back().time) + 1000;
      q.message.message = PM_QUIT;
      h.script.push_back(q);
    }
  }
  return new HeadlessBackend;
}

void HeadlessReset() { DefaultState(); }

void HeadlessSetPixelMasks(uint32_t red, uint32_t green, uint32_t blue) {
  h.redMask = red;
  h.greenMask = green;
  h.blueMask = blue;
}
void HeadlessSetDisplayModes(const std::vector<PlatDisplayMode>& modes) { h.modes = modes; }
void HeadlessSetScreenLost(bool lost) { h.lost = lost; }
uint16_t HeadlessPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= h.width || y >= h.height) return 0;
  return h.screen[static_cast<size_t>(y) * h.width + x];
}
std::vector<HeadlessRect> HeadlessTakeChanges() { return std::exchange(h.changes, {}); }

uint32_t HeadlessClock() { return h.clock; }
void HeadlessSetClock(uint32_t ms) { h.clock = ms; }
void HeadlessAdvanceClock(uint32_t ms) { h.clock += ms; }
uint64_t HeadlessSleptMs() { return h.slept; }

void HeadlessPostMessage(const PlatMessage& message) { Post(message); }
void HeadlessPostKey(int scan, bool extended, bool up, int repeat, bool sys) {
  Post(KeyMessage(scan, extended, up, repeat, sys));
}
void HeadlessPostMouse(uint32_t message, int x, int y) { Post(MouseMessage(message, x, y)); }
void HeadlessSetMousePosition(int x, int y) {
  h.mouseX = x;
  h.mouseY = y;
}
void HeadlessSetLockKeys(bool capsLock, bool numLock) {
  h.caps = capsLock;
  h.num = numLock;
}
bool HeadlessMouseCaptured() { return h.captured; }

bool HeadlessLoadScript(const std::string& text, std::string* error) {
  std::vector<ScriptEvent> events;
  std::istringstream in(text);
  std::string line;
  uint32_t last = 0;
  for (int number = 1; std::getline(in, line); ++number) {
    // A "#" inside a typed text is text, not a comment; anywhere else it
    // starts one (even when the comment itself says "type").
    size_t hash = line.find('#');
    if (hash != std::string::npos && !IsTypeLine(line)) line.resize(hash);
    std::string why;
    if (!ParseLine(line, &last, &events, &why)) {
      if (error) *error = "script line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  // Events already delivered stay delivered; the new ones join the rest.
  std::vector<ScriptEvent> rest(h.script.begin() + static_cast<long>(h.scriptNext), h.script.end());
  rest.insert(rest.end(), events.begin(), events.end());
  std::stable_sort(rest.begin(), rest.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  h.script = std::move(rest);
  h.scriptNext = 0;
  return true;
}

bool HeadlessLoadScriptFile(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read the input script " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string e;
  if (!HeadlessLoadScript(ss.str(), &e)) {
    if (error) *error = path + ": " + e;
    return false;
  }
  return true;
}

size_t HeadlessPendingScriptEvents() { return h.script.size() - h.scriptNext; }
std::vector<PlatMessage> HeadlessTakeDispatched() { return std::exchange(h.dispatched, {}); }

void HeadlessSetSoundAvailable(bool available) { h.soundAvailable = available; }
const std::vector<HeadlessSound>& HeadlessSoundLog() { return h.soundLog; }
int HeadlessLiveSoundBuffers() { return static_cast<int>(h.buffers.size()); }

const std::vector<std::string>& HeadlessMessageBoxes() { return h.boxes; }
const std::vector<std::string>& HeadlessScreenshots() { return h.screenshots; }
const std::string& HeadlessWindowTitle() { return h.caption; }
