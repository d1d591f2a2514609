// The desktop services and the SDL key table.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_keys.h"

namespace {

// Three passes over the lookup: a hand-written table of keys with the code and extended flag
// expected for each, then the run of letters and digits checked for clashes, then scancodes that
// must be refused. Left and right Ctrl show why the flag matters: both give 0x1D and only the flag
// tells them apart.
TEST(SdlKeysTest, EveryKeyOfTheKeyboardHasItsSet1Code) {
  struct {
    SDL_Scancode sdl;
    int scan;
    bool extended;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01, false},    {SDL_SCANCODE_1, 0x02, false},
      {SDL_SCANCODE_0, 0x0B, false},         {SDL_SCANCODE_EQUALS, 0x0D, false},
      {SDL_SCANCODE_BACKSPACE, 0x0E, false}, {SDL_SCANCODE_TAB, 0x0F, false},
      {SDL_SCANCODE_Q, 0x10, false},         {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
      {SDL_SCANCODE_RETURN, 0x1C, false},    {SDL_SCANCODE_A, 0x1E, false},
      {SDL_SCANCODE_GRAVE, 0x29, false},     {SDL_SCANCODE_BACKSLASH, 0x2B, false},
      {SDL_SCANCODE_Z, 0x2C, false},         {SDL_SCANCODE_SLASH, 0x35, false},
      {SDL_SCANCODE_SPACE, 0x39, false},     {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
      {SDL_SCANCODE_F1, 0x3B, false},        {SDL_SCANCODE_F4, 0x3E, false},
      {SDL_SCANCODE_F10, 0x44, false},       {SDL_SCANCODE_F11, 0x57, false},
      {SDL_SCANCODE_F12, 0x58, false},       {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
      {SDL_SCANCODE_LSHIFT, 0x2A, false},    {SDL_SCANCODE_RSHIFT, 0x36, false},
      {SDL_SCANCODE_LCTRL, 0x1D, false},     {SDL_SCANCODE_RCTRL, 0x1D, true},
      {SDL_SCANCODE_LALT, 0x38, false},      {SDL_SCANCODE_RALT, 0x38, true},
      {SDL_SCANCODE_KP_7, 0x47, false},      {SDL_SCANCODE_KP_0, 0x52, false},
      {SDL_SCANCODE_KP_PERIOD, 0x53, false}, {SDL_SCANCODE_KP_PLUS, 0x4E, false},
      {SDL_SCANCODE_KP_MINUS, 0x4A, false},  {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
      {SDL_SCANCODE_KP_DIVIDE, 0x35, true},  {SDL_SCANCODE_KP_ENTER, 0x1C, true},
      {SDL_SCANCODE_UP, 0x48, true},         {SDL_SCANCODE_DOWN, 0x50, true},
      {SDL_SCANCODE_LEFT, 0x4B, true},       {SDL_SCANCODE_RIGHT, 0x4D, true},
      {SDL_SCANCODE_INSERT, 0x52, true},     {SDL_SCANCODE_DELETE, 0x53, true},
      {SDL_SCANCODE_HOME, 0x47, true},       {SDL_SCANCODE_END, 0x4F, true},
      {SDL_SCANCODE_PAGEUP, 0x49, true},     {SDL_SCANCODE_PAGEDOWN, 0x51, true},
  };
  for (auto c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.sdl));
    int scan = -1;
    // Both outputs start at values that can't pass, so a lookup that returns true without storing
    // the code or the flag fails here. For right Ctrl, ext starts false and must come back true.
    bool ext = !c.extended;
    ASSERT_TRUE(SdlScancodeToSet1(c.sdl, &scan, &ext));
    EXPECT_EQ(scan, c.scan);
    EXPECT_EQ(ext, c.extended);
  }
  // Every letter and digit, each to a code of its own.
  std::map<int, int> seen;
  // SDL numbers A to Z, then 1 to 9, then 0 without gaps, so this one range covers 36 keys.
  for (int sdl = SDL_SCANCODE_A; sdl <= SDL_SCANCODE_0; ++sdl) {
    int scan;
    bool ext;
    ASSERT_TRUE(SdlScancodeToSet1(sdl, &scan, &ext)) << sdl;
    EXPECT_FALSE(ext);
    // A new map entry starts at 0, so the first key with a code sees 0 and a second key with the
    // same code sees 1 and fails.
    EXPECT_EQ(seen[scan]++, 0) << "code " << scan << " twice";
  }
  int scan;
  bool ext;
  // Refused are the scancode that means no key, a media key, and numbers below and far above SDL's
  // range, which must not be used as a table index.
  EXPECT_FALSE(SdlScancodeToSet1(SDL_SCANCODE_UNKNOWN, &scan, &ext));
  EXPECT_FALSE(SdlScancodeToSet1(SDL_SCANCODE_AUDIOPLAY, &scan, &ext));
  EXPECT_FALSE(SdlScancodeToSet1(-1, &scan, &ext));
  EXPECT_FALSE(SdlScancodeToSet1(100000, &scan, &ext));
}

// Fills a scratch directory with one entry of each kind, then checks the flags and size listed for
// each by name, since the order of the listing is not relied on.
TEST(DesktopTest, DirectoryListingFlagsEntries) {
  std::string dir = ::testing::TempDir() + "plat_list_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  FILE* f = std::fopen((dir + "/MAP1.MPP").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("12345", f);
  std::fclose(f);
  f = std::fopen((dir + "/.hidden").c_str(), "wb");
  std::fclose(f);
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  // The link's target does not exist, so following the link fails, yet the entry must still be
  // listed.
  ASSERT_EQ(symlink("nowhere", (dir + "/dangling").c_str()), 0);

  std::vector<PlatDirEntry> entries;
  ASSERT_TRUE(PlatListDirectory(dir, &entries));
  std::map<std::string, PlatDirEntry> byName;
  for (const PlatDirEntry& e : entries) byName[e.name] = e;
  // Five entries made above plus "." and "..".
  ASSERT_EQ(byName.size(), 7u);
  EXPECT_TRUE(byName["."].directory);
  EXPECT_TRUE(byName[".."].directory);
  // The leading dot hides .hidden but must not hide the parent entry.
  EXPECT_FALSE(byName[".."].hidden);
  EXPECT_TRUE(byName["sub"].directory);
  EXPECT_FALSE(byName["MAP1.MPP"].directory);
  EXPECT_EQ(byName["MAP1.MPP"].size, 5u);
  EXPECT_TRUE(byName[".hidden"].hidden);
  EXPECT_TRUE(byName["pipe"].system);
  EXPECT_TRUE(byName["dangling"].system);
  EXPECT_FALSE(byName["sub"].system);

  // The vector still holds the previous listing here, so this also checks that a failed call
  // empties it.
  EXPECT_FALSE(PlatListDirectory(dir + "/missing", &entries));
  EXPECT_TRUE(entries.empty());
  for (const char* n : {"/sub", "/MAP1.MPP", "/.hidden", "/pipe", "/dangling"})
    std::remove((dir + n).c_str());
  // This works only on an empty directory, so the entries go first.
  rmdir(dir.c_str());
}

// A copy of the program in a child process: it takes the lock with its own
// environment and holds it until the holder goes.
struct LockHolder {
  pid_t pid = -1;
  // Write end of the pipe the child waits on; -1 means there is no child to release.
  int release = -1;
  bool got = false;

  // Returns only after the child has answered or died, so got is settled and a lock it won is
  // already held when the next holder starts.
  explicit LockHolder(const std::vector<std::string>& env) {
    // result carries the child's one-byte answer to the parent; hold keeps the child waiting until
    // the destructor writes to it.
    int result[2], hold[2];
    if (pipe(result) != 0 || pipe(hold) != 0) return;
    pid = fork();
    if (pid == 0) {
      // Inherited settings are cleared so that only the variables of the case decide which lock is
      // asked for.
      for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "TMPDIR"}) unsetenv(v);
      // putenv keeps the pointer itself; the strings last because the child stays inside this
      // constructor until it exits.
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      char c = PlatAcquireSingleInstance("Starhold Map Editor") ? '1' : '0';
      if (write(result[1], &c, 1) != 1) _exit(2);
      // A word from the holder, not the pipe's end: later children hold
      // copies of this pipe too.
      if (read(hold[0], &c, 1) < 0) _exit(2);
      // Ends the child without running the exit handlers or flushing the stdio buffers copied from
      // the test program.
      _exit(0);
    }
    // With the parent's copy closed, a child that dies before answering gives end of file below
    // instead of a read that waits forever.
    close(result[1]);
    close(hold[0]);
    char c = 0;
    got = read(result[0], &c, 1) == 1 && c == '1';
    close(result[0]);
    release = hold[1];
  }
  ~LockHolder() {
    // The child must be released before the wait, or waitpid would block for good. Waiting then
    // ensures the process is gone, and its lock with it, before the test goes on.
    if (release >= 0) {
      if (write(release, "x", 1) != 1) kill(pid, SIGKILL);
      close(release);
    }
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

TEST(DesktopTest, OneCopyPerUserAndDisplayHoldsTheInstanceLock) {
  PlatShutdown();  // the real lock, not the headless one
  std::string base = ::testing::TempDir() + "plat_lock_" + std::to_string(getpid());
  std::string run = base + "/run", tmp = base + "/tmp", planted = base + "/tmp2",
              elsewhere = base + "/elsewhere";
  for (const std::string& d : {base, run, tmp, planted, elsewhere})
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
  // Name expected for the private folder under TMPDIR; user id 1000 gives gridsmith-1000.
  std::string mine = "gridsmith-" + std::to_string(getuid());
  ASSERT_EQ(symlink(elsewhere.c_str(), (planted + "/" + mine).c_str()), 0);

  {
    // Stays alive to the end of this block, so each case below competes with a running copy on
    // display :91.
    LockHolder first({"XDG_RUNTIME_DIR=" + run, "DISPLAY=:91"});
    EXPECT_TRUE(first.got);
    struct {
      const char* what;
      std::vector<std::string> env;
      bool got;
    } cases[] = {
        {"the same display", {"XDG_RUNTIME_DIR=" + run, "DISPLAY=:91"}, false},
        {"another display", {"XDG_RUNTIME_DIR=" + run, "DISPLAY=:92"}, true},
        {"a name that folds alike", {"XDG_RUNTIME_DIR=" + run, "DISPLAY=_91"}, true},
        {"a Wayland display", {"XDG_RUNTIME_DIR=" + run, "WAYLAND_DISPLAY=wayland-0"}, true},
        // Without a runtime directory: a private folder under the temporary one.
        {"no runtime directory", {"TMPDIR=" + tmp, "DISPLAY=:91"}, true},
    };
    // Keeps every holder running until the block ends. The pointers let the vector grow without
    // copying a holder, whose destructor would release the child early.
    std::vector<std::unique_ptr<LockHolder>> held;
    for (auto& c : cases) {
      SCOPED_TRACE(c.what);
      held.push_back(std::make_unique<LockHolder>(c.env));
      EXPECT_EQ(held.back()->got, c.got);
    }
    // Each of those is refused a second time while it runs.
    EXPECT_FALSE(LockHolder({"XDG_RUNTIME_DIR=" + run, "DISPLAY=:92"}).got);
    EXPECT_FALSE(LockHolder({"TMPDIR=" + tmp, "DISPLAY=:91"}).got);
  }
  // Once the first copy is gone, its display is free again.
  EXPECT_TRUE(LockHolder({"XDG_RUNTIME_DIR=" + run, "DISPLAY=:91"}).got);

  struct stat st;
  // lstat does not follow links, so a link to a directory would not pass the next check.
  ASSERT_EQ(lstat((tmp + "/" + mine).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link planted where the private folder goes is not followed: the
  // program runs (it has no lock) and nothing is made at the link's end.
  EXPECT_TRUE(LockHolder({"TMPDIR=" + planted, "DISPLAY=:91"}).got);
  std::vector<PlatDirEntry> entries;
  ASSERT_TRUE(PlatListDirectory(elsewhere, &entries));
  EXPECT_EQ(entries.size(), 2u);  // "." and ".."

  // In this process: taken once, held from then on (asking again is no
  // second copy).
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  // No child above used :93, so the first call finds the lock free.
  setenv("DISPLAY", ":93", 1);
  EXPECT_TRUE(PlatAcquireSingleInstance("Starhold Map Editor"));
  EXPECT_TRUE(PlatAcquireSingleInstance("Starhold Map Editor"));
  std::string cleanup = "rm -rf '" + base + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

TEST(DesktopTest, DirectoriesOfTheProcess) {
  std::string exe = PlatExecutableDirectory();
  EXPECT_NE(exe.find("/tests"), std::string::npos) << exe;
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  std::string cwd = PlatGetCurrentDirectory();
  ASSERT_TRUE(PlatSetCurrentDirectory("/"));
  EXPECT_EQ(PlatGetCurrentDirectory(), "/");
  EXPECT_FALSE(PlatSetCurrentDirectory("/no/such/place"));
  ASSERT_TRUE(PlatSetCurrentDirectory(cwd));
}

}  // namespace
