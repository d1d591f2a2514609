// The editor on a real X display (a private Xvfb) with the SDL backend,
// driven by xdotool as a user would drive it: it draws its main screen,
// refuses a second copy, repaints after the focus went away and came back,
// and ends with status 1 when its window is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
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
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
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
    for (int i = 0; i < 250; ++i) {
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

}  // namespace
