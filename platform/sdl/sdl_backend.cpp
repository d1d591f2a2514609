// The SDL2 backend: a window whose screen memory is ours, copied to an SDL
// texture as it changes; SDL input as desktop key and mouse messages; a
// software mixer of one-shot 8-bit mono sounds.
//
// Environment: GRIDSMITH_PIXELS=555 gives a 5:5:5 screen (5:6:5 otherwise),
// GRIDSMITH_FULLSCREEN=1 takes the whole desktop, GRIDSMITH_SCALE=1..4 opens
// the window that many times larger (unset: the largest that fits the
// desktop). The picture is scaled by whole steps, input follows; Alt+Enter
// switches to full screen and back.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "platform/backend.h"
#include "platform/sdl/sdl_keys.h"

namespace {

bool EnvIs(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

// Presentation: changed rows are found by comparing the screen with what the
// texture holds. After the program announced drawing (or a change) that is
// done at most every 4 ms; otherwise a few times a second, so an idle editor
// costs next to nothing.
constexpr uint32_t kAnnouncedMs = 4;
constexpr uint32_t kPollMs = 100;
// And a frame at most every 8 ms from the end of the last one. Showing a
// frame can cost a whole refresh (a synchronised display, a large window
// scaled in software); the toolkit's animations draw a step and sleep a
// millisecond, and a frame for every step made a pull-down take most of a
// second to fold away.
constexpr uint32_t kFrameMs = 8;

struct Voice {
  std::vector<uint8_t> samples;
  size_t pos = 0;
  bool playing = false;
  int gain = 256;  // 8.8 fixed point
};

class SdlBackend final : public PlatBackend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override {
    if (ending_ && audio_) {
      // Closing the device waits for its thread and the sound server, which
      // can take a second; the process is going, and the system closes the
      // device with it. Paused, the mixer is never called again.
      SDL_PauseAudioDevice(audio_, 1);
      DestroyWindow();
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
      return;
    }
    SoundClose();
    DestroyWindow();
    SDL_Quit();
  }

  void ProcessEnding() override { ending_ = true; }

  bool CreateWindow(const char* title, int width, int height) override {
    if (window_) return true;
    int scale = 0;
    if (const char* s = std::getenv("GRIDSMITH_SCALE"); s && *s) scale = std::atoi(s);
    if (scale < 1 || scale > 4) scale = FittingScale(640, 480);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (EnvIs("GRIDSMITH_FULLSCREEN", "1")) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                               480 * scale, flags);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    // Sharp pixels: every screen pixel a whole block of window pixels, with
    // black bars around the picture where the window is of another shape
    // (full screen). SDL maps the pointer back through the same scaling.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_OVERRIDE);
    if (renderer_) SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    if (!renderer_ || !MakeScreen(640, 480)) {
      DestroyWindow();
      return false;
    }
    SDL_ShowCursor(SDL_DISABLE);  // the editor draws its own pointer
    SDL_StopTextInput();          // characters come from the key tables, not from an input method
    SDL_SetWindowMinimumSize(window_, 640, 480);  // a smaller one would crop the picture
    PlatMessage m;
    m.message = PM_SIZE;
    m.x = width;
    m.y = height;
    pending_.push_back(m);
    Activation(true);
    return true;
  }

  void SetWindowTitle(const char* title) override {
    if (window_) SDL_SetWindowTitle(window_, title);
  }
  void DestroyWindow() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  bool WindowExists() const override { return window_ != nullptr; }

  bool GetScreen(PlatScreen* out) override {
    if (!window_ || screen_.empty()) return false;
    out->pixels = screen_.data();
    out->pitch = width_ * 2;
    out->width = width_;
    out->height = height_;
    if (wide_) {
      out->redMask = 0xF800;
      out->greenMask = 0x07E0;
    } else {
      out->redMask = 0x7C00;
      out->greenMask = 0x03E0;
    }
    out->blueMask = 0x001F;
    return true;
  }

  void ScreenChanged(int, int, int, int) override { announced_ = true; }
  void ScreenDrawing() override { announced_ = true; }

  void Present() override { Present(true); }

  std::vector<PlatDisplayMode> DisplayModes() override { return {{320, 200, 16}, {640, 480, 16}}; }
  bool SetDisplayMode(int width, int height, int bits) override {
    if (!window_ || bits != 16 || width <= 0 || height <= 0 || width > 4096 || height > 4096)
      return false;
    if (width == width_ && height == height_) return true;
    return MakeScreen(width, height);
  }
  void RestoreDisplayMode() override {
    if (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
      SDL_SetWindowFullscreen(window_, 0);
  }
  void ShowSystemCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

  bool ReadWindowPixels(std::vector<uint32_t>* out, int* width, int* height) override {
    if (!renderer_) return false;
    Present(true);
    // What was presented is not readable on every renderer: draw the same
    // picture again and read it before it is shown.
    Render();
    int w, h;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return false;
    out->assign(static_cast<size_t>(w) * h, 0);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->data(), w * 4) != 0)
      return false;
    for (uint32_t& p : *out) p &= 0xFFFFFF;
    SDL_RenderPresent(renderer_);
    *width = w;
    *height = h;
    return true;
  }

  bool PeekMessage(PlatMessage* out) override {
    Present(false);
    // Asking the X server for news costs a system call or two; the event
    // loop asks far more often than anything can happen, so news is fetched
    // at most every 4 ms (a wait fetches it as well).
    uint32_t now = SDL_GetTicks();
    if (now - lastPump_ >= 4) {
      SDL_PumpEvents();
      lastPump_ = now;
    }
    SDL_Event e;
    while (pending_.empty() &&
           SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
      Translate(e);
    if (pending_.empty()) return false;
    *out = pending_.front();
    pending_.pop_front();
    return true;
  }

  void GetMousePosition(int* x, int* y) override {
    *x = mouseX_;
    *y = mouseY_;
  }
  void CaptureMouse(bool capture) override { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }
  bool CapsLockOn() override { return (SDL_GetModState() & KMOD_CAPS) != 0; }
  bool NumLockOn() override { return (SDL_GetModState() & KMOD_NUM) != 0; }

  uint32_t Ticks() override { return SDL_GetTicks(); }
  void Sleep(uint32_t ms) override {
    // What was drawn before a pause is shown, at the pace of frames.
    announced_ = true;
    Present(false);
    SDL_Delay(ms);
  }
  void WaitMessage(uint32_t ms) override {
    Present(false);
    if (!pending_.empty()) return;
    // A frame held back by the pace of frames is shown when its time comes,
    // not after the whole wait.
    if ((announced_ || mustRender_) && ms > kFrameMs) ms = kFrameMs;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
    lastPump_ = SDL_GetTicks();  // the wait fetched what there was
  }

  // ---- sound ----

  bool SoundOpen() override {
    if (audio_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = 11025;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 256;
    want.callback = &SdlBackend::Mix;
    want.userdata = this;
    // SDL converts to whatever the device takes.
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(audio_, 0);
    return true;
  }
  void SoundClose() override {
    if (!audio_) return;
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    voices_.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool SoundIsOpen() override { return audio_ != 0; }
  int SoundCreate(const uint8_t* samples, size_t count) override {
    if (!audio_) return 0;
    Voice v;
    v.samples.assign(samples, samples + count);
    SDL_LockAudioDevice(audio_);
    int id = nextVoice_++;
    voices_[id] = std::move(v);
    SDL_UnlockAudioDevice(audio_);
    return id;
  }
  void SoundRelease(int id) override {
    if (!audio_) return;
    SDL_LockAudioDevice(audio_);
    voices_.erase(id);
    SDL_UnlockAudioDevice(audio_);
  }
  bool SoundPlay(int id, int volume, int pan) override {
    (void)pan;  // the output is mono
    if (!audio_) return false;
    SDL_LockAudioDevice(audio_);
    auto it = voices_.find(id);
    bool ok = it != voices_.end();
    if (ok) {
      if (volume > 0) volume = 0;
      it->second.gain = static_cast<int>(256.0 * std::pow(10.0, volume / 2000.0));
      it->second.pos = 0;
      it->second.playing = true;
    }
    SDL_UnlockAudioDevice(audio_);
    return ok;
  }
  bool SoundPlaying(int id) override {
    if (!audio_) return false;
    SDL_LockAudioDevice(audio_);
    auto it = voices_.find(id);
    bool playing = it != voices_.end() && it->second.playing;
    SDL_UnlockAudioDevice(audio_);
    return playing;
  }

  void MessageBox(const char* text, const char* title) override {
    std::fprintf(stderr, "%s: %s\n", title, text);
    if (!EnvIs("GRIDSMITH_NO_DIALOGS", "1"))
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, window_);
  }

 private:
  bool MakeScreen(int width, int height) {
    wide_ = !EnvIs("GRIDSMITH_PIXELS", "555");
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, wide_ ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555,
                          SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!t) return false;
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = t;
    width_ = width;
    height_ = height;
    screen_.assign(static_cast<size_t>(width) * height, 0);
    shown_.assign(screen_.size(), 0);
    SDL_UpdateTexture(texture_, nullptr, shown_.data(), width * 2);
    SDL_RenderSetLogicalSize(renderer_, width, height);
    mustRender_ = true;
    return true;
  }

  // The largest whole scale, up to 4, at which the window fits the
  // desktop's usable area (without panels and docks).
  static int FittingScale(int width, int height) {
    SDL_Rect area;
    if (width <= 0 || height <= 0 || SDL_GetDisplayUsableBounds(0, &area) != 0) return 1;
    int scale = 4;
    while (scale > 1 && (width * scale > area.w || height * scale > area.h)) --scale;
    return scale;
  }

  // Alt+Enter: full screen and back. The key is the window's, not the
  // editor's: it never reaches the program.
  void ToggleFullScreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    mustRender_ = true;
  }

  // Copies the rows that differ from what the texture holds, in one update
  // per run of changed rows, and shows the result.
  void Present(bool now) {
    if (!texture_) return;
    uint32_t t = SDL_GetTicks();
    if (!now) {
      uint32_t wait = announced_ ? kAnnouncedMs : kPollMs;
      if (!mustRender_ && t - lastCheck_ < wait) return;
      if (t - lastFrame_ < kFrameMs) return;  // the change stays announced
    }
    lastCheck_ = t;
    announced_ = false;
    bool changed = false;
    const size_t rowBytes = static_cast<size_t>(width_) * 2;
    int y = 0;
    while (y < height_) {
      const uint16_t* row = screen_.data() + static_cast<size_t>(y) * width_;
      if (std::memcmp(row, shown_.data() + static_cast<size_t>(y) * width_, rowBytes) == 0) {
        ++y;
        continue;
      }
      int start = y;
      while (y < height_ &&
             std::memcmp(screen_.data() + static_cast<size_t>(y) * width_,
                         shown_.data() + static_cast<size_t>(y) * width_, rowBytes) != 0)
        ++y;
      std::memcpy(shown_.data() + static_cast<size_t>(start) * width_,
                  screen_.data() + static_cast<size_t>(start) * width_, rowBytes * (y - start));
      SDL_Rect r{0, start, width_, y - start};
      SDL_UpdateTexture(texture_, &r, shown_.data() + static_cast<size_t>(start) * width_,
                        static_cast<int>(rowBytes));
      changed = true;
    }
    if (changed || mustRender_) {
      Render();
      SDL_RenderPresent(renderer_);
      mustRender_ = false;
      lastFrame_ = SDL_GetTicks();
    }
  }

  void Render() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }

  void Activation(bool active) {
    PlatMessage m;
    m.message = PM_ACTIVATEAPP;
    m.active = active ? 1 : 0;
    pending_.push_back(m);
    if (active) {
      // Coming back: the editor restores its screen on the next paint.
      m = PlatMessage{};
      m.message = PM_PAINT;
      m.right = width_;
      m.bottom = height_;
      pending_.push_back(m);
    }
  }

  void Mouse(uint32_t message, int x, int y) {
    // The editor owns the whole screen: positions stay on it.
    mouseX_ = x < 0 ? 0 : (x >= width_ ? width_ - 1 : x);
    mouseY_ = y < 0 ? 0 : (y >= height_ ? height_ - 1 : y);
    PlatMessage m;
    m.message = message;
    m.x = mouseX_;
    m.y = mouseY_;
    pending_.push_back(m);
  }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        int scan;
        bool ext;
        bool up = e.type == SDL_KEYUP;
        Uint16 mod = e.key.keysym.mod;
        bool enter = e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                     e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
        if (enter && !up && (mod & KMOD_ALT) && !(mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_GUI))) {
          // The program sees Alt go down and up alone, which it takes as
          // nothing; the Enter in between, and its release, are ours.
          if (!e.key.repeat) ToggleFullScreen();
          swallowed_ = e.key.keysym.scancode;
          return;
        }
        if (up && e.key.keysym.scancode == swallowed_) {
          swallowed_ = SDL_SCANCODE_UNKNOWN;
          return;
        }
        if (!SdlScancodeToSet1(e.key.keysym.scancode, &scan, &ext)) return;
        bool altKey = scan == 0x38;
        // As on the desktop: Alt itself, and keys while Alt is held without
        // Ctrl, and F10, come as system keys.
        bool sys = altKey || scan == 0x44 || ((mod & KMOD_ALT) && !(mod & KMOD_CTRL));
        PlatMessage m;
        m.message = sys ? (up ? PM_SYSKEYUP : PM_SYSKEYDOWN) : (up ? PM_KEYUP : PM_KEYDOWN);
        m.keyData = PlatKeyData(scan, ext, 1, up);
        if (!up && e.key.repeat) m.keyData |= PLAT_KEY_PREVIOUS;
        pending_.push_back(m);
        return;
      }
      case SDL_MOUSEMOTION:
        Mouse(PM_MOUSEMOVE, e.motion.x, e.motion.y);
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                : e.button.button == SDL_BUTTON_RIGHT  ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                       : -1;
        if (b < 0) return;
        static const uint32_t downs[] = {PM_LBUTTONDOWN, PM_RBUTTONDOWN, PM_MBUTTONDOWN};
        static const uint32_t ups[] = {PM_LBUTTONUP, PM_RBUTTONUP, PM_MBUTTONUP};
        static const uint32_t dbls[] = {PM_LBUTTONDBLCLK, PM_RBUTTONDBLCLK, PM_MBUTTONDBLCLK};
        uint32_t msg = e.type == SDL_MOUSEBUTTONUP                          ? ups[b]
                       : (e.button.clicks >= 2 && e.button.clicks % 2 == 0) ? dbls[b]
                                                                            : downs[b];
        Mouse(msg, e.button.x, e.button.y);
        return;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            Activation(true);
            return;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            Activation(false);
            return;
          case SDL_WINDOWEVENT_MINIMIZED: {
            PlatMessage m;
            m.message = PM_SIZE;
            pending_.push_back(m);
            return;
          }
          case SDL_WINDOWEVENT_RESTORED: {
            PlatMessage m;
            m.message = PM_SIZE;
            m.x = width_;
            m.y = height_;
            pending_.push_back(m);
            m = PlatMessage{};
            m.message = PM_PAINT;
            m.right = width_;
            m.bottom = height_;
            pending_.push_back(m);
            mustRender_ = true;
            return;
          }
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Our picture is still in the texture: showing it again is all.
            mustRender_ = true;
            return;
          case SDL_WINDOWEVENT_CLOSE: {
            PlatMessage m;
            m.message = PM_CLOSE;
            pending_.push_back(m);
            return;
          }
          default:
            return;
        }
      case SDL_QUIT: {
        PlatMessage m;
        m.message = PM_QUIT;
        pending_.push_back(m);
        return;
      }
      default:
        return;
    }
  }

  // The audio thread: sums the playing voices.
  static void Mix(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlBackend*>(userdata);
    for (int i = 0; i < len; ++i) {
      int sum = 0;
      for (auto& [id, v] : self->voices_) {
        if (!v.playing) continue;
        if (v.pos >= v.samples.size()) {
          v.playing = false;
          continue;
        }
        sum += ((static_cast<int>(v.samples[v.pos++]) - 128) * v.gain) >> 8;
      }
      if (sum < -128) sum = -128;
      if (sum > 127) sum = 127;
      stream[i] = static_cast<Uint8>(sum + 128);
    }
    // A sound is finished once its last sample has gone out.
    for (auto& [id, v] : self->voices_)
      if (v.playing && v.pos >= v.samples.size()) v.playing = false;
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint16_t> screen_;  // the program's screen memory
  std::vector<uint16_t> shown_;   // what the texture holds
  int width_ = 0, height_ = 0;
  bool wide_ = true;
  bool announced_ = false;
  bool mustRender_ = false;
  uint32_t lastCheck_ = 0;
  uint32_t lastFrame_ = 0;  // when the last frame was shown
  uint32_t lastPump_ = 0;
  std::deque<PlatMessage> pending_;
  SDL_Scancode swallowed_ = SDL_SCANCODE_UNKNOWN;  // an Enter whose release is ours too
  int mouseX_ = 0, mouseY_ = 0;

  bool ending_ = false;  // the process is ending: nothing needs to wait
  SDL_AudioDeviceID audio_ = 0;
  std::map<int, Voice> voices_;
  int nextVoice_ = 1;
};

}  // namespace

PlatBackend* PlatMakeSdl() {
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return nullptr;
  // With no display SDL falls back to drivers that show nothing, and the
  // editor would wait for input forever, unseen. Such a driver is taken only
  // when the user names it.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  bool invisible =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (!driver || (invisible && !(asked && *asked))) {
    SDL_Quit();
    return nullptr;
  }
  return new SdlBackend;
}
