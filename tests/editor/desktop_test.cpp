// The editor on a real X display (a private Xvfb) with the SDL backend,
// driven by xdotool as a user would drive it: it draws its main screen,
// refuses a second copy, repaints after the focus went away and came back,
// and ends with status 1 when its window is closed; on a large desktop it
// opens scaled up, goes full screen and back, and ends promptly. Without
// any display it says so at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "integration_support.h"
#include "platform/image_write.h"
#include "program_run.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

// The window's colours pass through the renderer's own widening of the
// 16-bit screen, so they are compared within a few steps per channel.
bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -8 || d > 8) return false;
  }
  return true;
}

bool Have(const char* program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A process started with extra environment, its output going to a file.
struct Child {
  pid_t pid = -1;
  std::string log;
  int status = -1;

  void Start(const std::string& dir, const std::vector<std::string>& argv,
             const std::vector<std::string>& env, const std::string& logPath) {
    log = logPath;
    pid = fork();
    if (pid == 0) {
      int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::chdir(dir.c_str()) != 0) _exit(127);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      // "NAME=value" sets a variable, a bare "NAME" takes it away.
      for (const std::string& e : env) {
        if (e.find('=') == std::string::npos)
          unsetenv(e.c_str());
        else
          putenv(const_cast<char*>(e.c_str()));
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      _exit(127);
    }
  }
  // Waits up to the limit; true when it ended (status then holds its exit status).
  bool Wait(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int st = 0;
      if (::waitpid(pid, &st, WNOHANG) == pid) {
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        pid = -1;
        return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  void Kill() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  std::string Output() const {
    std::vector<uint8_t> b = ReadBytes(log);
    return std::string(b.begin(), b.end());
  }
  ~Child() { Kill(); }
};

class DesktopTest : public ::testing::Test {
 protected:
  virtual std::string Screen() const { return "800x600x24"; }

  void SetUp() override {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // Xvfb picks a free display number and writes it to the pipe. Two
    // servers starting at the same moment can pick the same number, and the
    // loser goes away: then it is started again.
    for (int attempt = 0; attempt < 5 && !x_; ++attempt) {
      StartXvfb();
      for (int i = 0; i < 100 && !x_ && !display_.empty(); ++i) {
        x_ = XOpenDisplay(display_.c_str());
        if (!x_) std::this_thread::sleep_for(20ms);
      }
      if (!x_) StopXvfb();
    }
    ASSERT_NE(x_, nullptr) << "cannot start Xvfb";
  }
  void StartXvfb() {
    display_.clear();
    int fds[2];
    if (::pipe(fds) != 0) return;
    xvfb_.pid = fork();
    if (xvfb_.pid == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      std::string screen = Screen();
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(fds[1]);
    char buf[32] = {};
    ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    if (n > 0) display_ = std::string(":") + std::to_string(std::atoi(buf));
  }
  void StopXvfb() {
    // Ended politely, so that it takes its lock and socket files along.
    if (xvfb_.pid > 0) {
      ::kill(xvfb_.pid, SIGTERM);
      if (!xvfb_.Wait(5s)) xvfb_.Kill();
    }
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
    StopXvfb();
  }

  std::vector<std::string> Env() const {
    return {"DISPLAY=" + display_,
            "GRIDSMITH_VIDEO=sdl",
            "SDL_AUDIODRIVER=dummy",
            "SDL_RENDER_DRIVER=software",
            "GRIDSMITH_NO_DIALOGS=1",
            "GRIDSMITH_PIXELS=565",
            "GRIDSMITH_SCALE",
            "GRIDSMITH_FULLSCREEN",
            "XDG_RUNTIME_DIR=" + tree_.path("")};
  }
  int Xdotool(const std::string& args) {
    std::string cmd = "DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  }
  Window FindEditorWindow() {
    for (int i = 0; i < 250; ++i) {
      std::string cmd = "DISPLAY=" + display_ +
                        " xdotool search --name 'Starhold Map Editor' 2>/dev/null | head -1";
      if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[64] = {};
        bool got = std::fgets(line, sizeof line, p) != nullptr;
        ::pclose(p);
        if (got && std::atol(line) > 0) return static_cast<Window>(std::atol(line));
      }
      std::this_thread::sleep_for(40ms);
    }
    return 0;
  }
  // What the window shows, 0x00RRGGBB.
  Shot Grab(Window w) {
    XSync(x_, False);
    XWindowAttributes a;
    Shot s;
    if (!XGetWindowAttributes(x_, w, &a)) return s;
    XImage* image = XGetImage(x_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return s;
    s.width = a.width;
    s.height = a.height;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) s.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return s;
  }
  // Waits until the window's picture passes the test; when it never does,
  // the last picture is written beside the tests and named.
  template <typename Test>
  ::testing::AssertionResult WaitForShot(Window w, Test ok) {
    Shot s;
    for (int i = 0; i < 625; ++i) {
      s = Grab(w);
      if (!s.empty() && s.width >= 640 && s.height >= 480 && ok(s))
        return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(40ms);
    }
    std::string path = std::string(GS_BINARY_DIR) + "/tests/editor_desktop.png";
    if (!s.empty()) WriteImageFile(path, s.pixels.data(), s.width, s.height);
    return ::testing::AssertionFailure() << "the window never showed it; see " << path;
  }
  ::testing::AssertionResult WaitFor(Window w, int x, int y, uint32_t colour) {
    return WaitForShot(w, [&](const Shot& s) { return Near(s.at(x, y), colour); });
  }

  EditorTree tree_;
  Child xvfb_;
  std::string display_;
  Display* x_ = nullptr;
};

TEST_F(DesktopTest, DrawsRefusesASecondCopyRepaintsAfterTheFocusAndEndsWithOneOnClose) {
  Child editor;
  editor.Start(tree_.dir().root(), {tree_.path("gridsmith")}, Env(), tree_.path("editor.log"));
  Window w = FindEditorWindow();
  ASSERT_NE(w, 0u) << editor.Output();
  Xdotool("windowfocus --sync " + std::to_string(w));
  // The start-up notice (a slow start, as under the sanitizers, takes its
  // time to show it: wait for its frame), then, once the main screen is
  // drawn, a click on slot button 3 (framed white).
  const uint32_t white = ShotColour(0x7FFF), bevel = ShotColour(0x3DEF), back = ShotColour(0x0421);
  ASSERT_TRUE(WaitForShot(w, [](const Shot& s) { return s.at(176, 240) != 0; })) << editor.Output();
  Xdotool("key --window " + std::to_string(w) + " Return");
  ASSERT_TRUE(WaitFor(w, 500, 190 - 1, white)) << editor.Output();  // slot 0 pressed
  Xdotool("mousemove --window " + std::to_string(w) + " 440 270 click 1");
  Xdotool("mousemove --window " + std::to_string(w) + " 200 300");
  ASSERT_TRUE(WaitFor(w, 500, 264, white)) << editor.Output();
  Shot drawn = Grab(w);
  ASSERT_FALSE(drawn.empty());
  EXPECT_TRUE(Near(drawn.at(500, 190 - 1), bevel));  // slot 0 no longer pressed
  EXPECT_TRUE(Near(drawn.at(100, 470), back));       // the prompt line
  EXPECT_GT(drawn.Colours(430, 190, 90, 18), 2);

  // A second copy says why and ends at once.
  Child second;
  second.Start(tree_.dir().root(), {tree_.path("gridsmith")}, Env(), tree_.path("second.log"));
  ASSERT_TRUE(second.Wait(10s));
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.Output().find("already running"), std::string::npos) << second.Output();

  // Focus away: paint the window black behind the editor's back; focus
  // back: the editor rebuilds its whole screen.
  XSetInputFocus(x_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(x_, False);
  std::this_thread::sleep_for(1500ms);  // the editor must have seen it go
  // A click while away changes what the screen should show (slot 5 is
  // pressed), but nothing may be drawn until the focus is back.
  Xdotool("mousemove --window " + std::to_string(w) + " 440 320 click 1");
  Xdotool("mousemove --window " + std::to_string(w) + " 200 300");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(Near(Grab(w).at(500, 314), bevel));
  GC gc = XCreateGC(x_, w, 0, nullptr);
  XSetForeground(x_, gc, BlackPixel(x_, DefaultScreen(x_)));
  XFillRectangle(x_, w, gc, 0, 0, 640, 480);
  XFreeGC(x_, gc);
  XSync(x_, False);
  Shot black = Grab(w);
  ASSERT_FALSE(black.empty());
  EXPECT_EQ(black.at(500, 314), 0u);
  Xdotool("windowfocus --sync " + std::to_string(w));
  EXPECT_TRUE(WaitFor(w, 500, 314, white));
  Shot back2 = Grab(w);
  EXPECT_TRUE(Near(back2.at(500, 264), bevel));
  EXPECT_TRUE(Near(back2.at(100, 470), back));
  EXPECT_TRUE(Near(back2.at(500, 190 - 1), bevel));

  // Closing the window the way a window manager asks.
  Atom protocols = XInternAtom(x_, "WM_PROTOCOLS", False);
  Atom del = XInternAtom(x_, "WM_DELETE_WINDOW", False);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(del);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x_, w, False, NoEventMask, &e);
  XSync(x_, False);
  ASSERT_TRUE(editor.Wait(10s)) << editor.Output();
  EXPECT_EQ(editor.status, 1) << editor.Output();
}

// A desktop of 1920 x 1080 with a window manager (full screen is the
// window manager's to grant): the window opens at twice the size, 3 times
// would not fit.
class ScaledDesktopTest : public DesktopTest {
 protected:
  std::string Screen() const override { return "1920x1080x24"; }
  void SetUp() override {
    if (!Have("evilwm")) GTEST_SKIP() << "evilwm is not installed";
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    wm_.Start("/", {"evilwm"}, {"DISPLAY=" + display_}, tree_.path("wm.log"));
    // An editor that maps its window before the manager is up is
    // reparented under it mid-way; on a busy machine that race loses the
    // window's first focus request. Start it only once the manager answers.
    ASSERT_TRUE(WaitForWindowManager()) << "the window manager did not come up";
  }
  bool WaitForWindowManager() {
    Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 500; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x_, DefaultRootWindow(x_), check, 0, 1, False, AnyPropertyType, &type,
                             &format, &items, &after, &data) == Success) {
        if (data) XFree(data);
        if (items > 0) return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  void TearDown() override {
    wm_.Kill();
    DesktopTest::TearDown();
  }
  bool Geometry(Window w, int* width, int* height) {
    XSync(x_, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_, w, &a)) return false;
    *width = a.width;
    *height = a.height;
    return true;
  }
  ::testing::AssertionResult WaitForSize(Window w, int width, int height) {
    int cw = 0, ch = 0;
    for (int i = 0; i < 250; ++i) {
      if (Geometry(w, &cw, &ch) && cw == width && ch == height)
        return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(20ms);
    }
    return ::testing::AssertionFailure() << "the window is " << cw << "x" << ch;
  }
  // Every screen pixel a whole 2 x 2 block of the window's, at (ox, oy).
  static int BlurredPixels(const Shot& s, int ox, int oy) {
    int n = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        uint32_t c = s.at(ox + 2 * x, oy + 2 * y);
        n += s.at(ox + 2 * x + 1, oy + 2 * y) != c || s.at(ox + 2 * x, oy + 2 * y + 1) != c ||
             s.at(ox + 2 * x + 1, oy + 2 * y + 1) != c;
      }
    return n;
  }
  // Pixels of the rectangle that are not Near the other picture's.
  static int Unlike(const Shot& a, const Shot& b, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += !Near(a.at(x, y), b.at(x, y));
    return n;
  }
  std::string Click(Window w, int x, int y) {
    return "mousemove --window " + std::to_string(w) + " " + std::to_string(x) + " " +
           std::to_string(y) + " click 1";
  }

  Child wm_;
};

TEST_F(ScaledDesktopTest, OpensScaledGoesFullScreenAndBackAndEndsPromptly) {
  Child editor;
  std::vector<std::string> env = Env();
  // This copy ends normally, and under the leak checker the end would count
  // what the display and bus libraries keep for the life of the process
  // (the editor's own leaks are the headless tests' to find).
  env.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=0");
  editor.Start(tree_.dir().root(), {tree_.path("gridsmith")}, env, tree_.path("editor.log"));
  Window w = FindEditorWindow();
  ASSERT_NE(w, 0u) << editor.Output();
  ASSERT_TRUE(WaitForSize(w, 1280, 960));
  Xdotool("windowfocus --sync " + std::to_string(w));
  const uint32_t white = ShotColour(0x7FFF), bevel = ShotColour(0x3DEF);
  // The start-up notice, then the main screen: slot 0 pressed.
  ASSERT_TRUE(WaitForShot(w, [](const Shot& s) { return s.at(2 * 176, 2 * 240) != 0; }))
      << editor.Output();
  Xdotool("key --window " + std::to_string(w) + " Return");
  ASSERT_TRUE(WaitForShot(w, [&](const Shot& s) { return Near(s.at(1000, 2 * 189), white); }))
      << editor.Output();
  // A click at twice the point of slot button 3 reaches slot button 3.
  Xdotool(Click(w, 2 * 440 + 1, 2 * 270 + 1));
  Xdotool("mousemove --window " + std::to_string(w) + " 400 600");
  ASSERT_TRUE(WaitForShot(w, [&](const Shot& s) { return Near(s.at(1000, 2 * 264), white); }))
      << editor.Output();
  Shot windowed = Grab(w);
  ASSERT_FALSE(windowed.empty());
  EXPECT_TRUE(Near(windowed.at(1000, 2 * 189), bevel));
  EXPECT_EQ(BlurredPixels(windowed, 0, 0), 0);

  // Alt+Enter: the whole screen, the picture at the same scale in the
  // middle with black around it, and the pointer still exact.
  Xdotool("key alt+Return");
  ASSERT_TRUE(WaitForSize(w, 1920, 1080));
  const int ox = (1920 - 1280) / 2, oy = (1080 - 960) / 2;
  ASSERT_TRUE(WaitForShot(w, [&](const Shot& s) {
    return Near(s.at(ox + 1000, oy + 2 * 264), white) && s.at(ox - 1, 500) == 0;
  })) << editor.Output();
  Xdotool(Click(w, ox + 2 * 440, oy + 2 * 320));
  Xdotool("mousemove --window " + std::to_string(w) + " 10 10");
  ASSERT_TRUE(WaitForShot(w, [&](const Shot& s) {
    return Near(s.at(ox + 1000, oy + 2 * 314), white);
  })) << editor.Output();
  Shot full = Grab(w);
  ASSERT_FALSE(full.empty());
  EXPECT_TRUE(Near(full.at(ox + 1000, oy + 2 * 264), bevel));
  EXPECT_EQ(BlurredPixels(full, ox, oy), 0);
  for (auto [x, y] :
       {std::pair{0, 0}, {ox - 1, 540}, {1919, 1079}, {960, oy - 1}, {960, 1080 - oy}})
    EXPECT_EQ(full.at(x, y), 0u) << x << "," << y;

  // And back. The editor saw only Alt go down and up, which does nothing:
  // no menu title is lit (a lit one changes hundreds of pixels; the repaint
  // after the focus came back may differ from the first paint in a few).
  Xdotool("key alt+Return");
  ASSERT_TRUE(WaitForSize(w, 1280, 960));
  // The pointer goes out of the title bar; a move made while the window
  // manager is still placing the window can be lost, so it is made again.
  bool titlesAsBefore = false;
  for (int attempt = 0; attempt < 20 && !titlesAsBefore; ++attempt) {
    Xdotool("mousemove --window " + std::to_string(w) + " " + std::to_string(400 + attempt % 2) +
            " 600");
    std::this_thread::sleep_for(200ms);
    Shot s = Grab(w);
    titlesAsBefore = s.width == 1280 && Near(s.at(1000, 2 * 314), white) &&
                     Unlike(s, windowed, 0, 0, 600, 40) < 16;
  }
  EXPECT_TRUE(titlesAsBefore) << editor.Output();

  // File, Quit: the process is gone well within a second of the command.
  Xdotool("keydown alt key f keyup alt");
  ASSERT_TRUE(WaitForShot(w, [&](const Shot& s) {
    return s.width == 1280 && Unlike(s, windowed, 0, 0, 600, 40) > 100;
  })) << editor.Output();
  Xdotool("key q");
  auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(editor.Wait(10s)) << editor.Output();
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - sent);
  EXPECT_EQ(editor.status, 0) << editor.Output();
  EXPECT_LT(took.count(), 1000);
  RecordProperty("quit_ms", static_cast<int>(took.count()));
  std::printf("from Quit to the end of the process: %d ms\n", static_cast<int>(took.count()));
}

// No display at all: one line that says so and what to do instead, and the
// status 1 at once, instead of a program waiting for input nobody can give.
TEST(NoDisplayTest, SaysThereIsNoDisplayAndEnds) {
  ScratchDir dir;
  Child editor;
  editor.Start(dir.root(), {GRIDSMITH_EXE},
               {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "GRIDSMITH_VIDEO",
                "GRIDSMITH_SCRIPT", "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + dir.root()},
               dir.path("editor.log"));
  ASSERT_TRUE(editor.Wait(5s)) << editor.Output();
  EXPECT_EQ(editor.status, 1);
  std::string out = editor.Output();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  for (const char* part :
       {"no display", "GRIDSMITH_VIDEO=headless", "GRIDSMITH_SCRIPT", "gridsmith-render"})
    EXPECT_NE(out.find(part), std::string::npos) << part << " in " << out;

  // A driver that shows nothing, asked for by name, is what the user wants.
  for (const char* asked : {"GRIDSMITH_VIDEO=offscreen", "SDL_VIDEODRIVER=offscreen"}) {
    SCOPED_TRACE(asked);
    ScratchDir run;
    Child quiet;
    quiet.Start(
        run.root(), {GRIDSMITH_EXE},
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "GRIDSMITH_VIDEO", "GRIDSMITH_SCRIPT",
         "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + run.root(), asked},
        run.path("editor.log"));
    EXPECT_FALSE(quiet.Wait(1500ms)) << quiet.Output();
    EXPECT_EQ(quiet.Output().find("no display"), std::string::npos) << quiet.Output();
    quiet.Kill();
  }
}

}  // namespace
