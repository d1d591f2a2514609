// fntmake as a program: its numbers, the files it reads and the file it
// replaces, in a folder that may hold anything.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Fntmake : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no DejaVu font";
    dir_ = std::filesystem::temp_directory_path() / ("fntmake" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(kFont, path("f.ttf"));
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The exit status; a run still going after 30 seconds is taken to hang.
  int run(const std::string& args) const {
    std::string cmd = "cd " + dir_ + " && timeout -s KILL 30 " + std::string(GS_BINARY_DIR) +
                      "/bin/fntmake " + args + " >/dev/null 2>>err.txt";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
  }
  std::string dir_;
};

// Every number is held to its range: nothing wraps, casts out of range or
// passes as NaN or infinity.
TEST_F(Fntmake, RefusesNumbersOutOfRange) {
  const char* bad[] = {
      "--w-width -2147483648",
      "--w-width 4294967296",
      "--w-width 256",
      "--height 1e20",
      "--height nan",
      "--height inf",
      "--height 0",
      "--height 2.5",
      "--height 256",
      "--bits 3",
      "--first -1",
      "--last 256",
      "--size nan",
      "--size inf",
      "--size -1",
      "--size 1e20",
      "--size 12x",
      "--first ''",
  };
  for (const char* option : bad) {
    EXPECT_EQ(run(std::string(option) + " f.ttf out.FNT"), 2) << option;
    EXPECT_FALSE(std::filesystem::exists(path("out.FNT"))) << option;
  }
  EXPECT_NE(read("err.txt").find("--size nan: takes a number of pixels from 0 to 255"),
            std::string::npos);
  EXPECT_EQ(run("--height 12 --last 127 --size 10.5 f.ttf out.FNT"), 0) << read("err.txt");
  EXPECT_EQ(read("out.FNT")[3], 12);
}

// The font is written under a fresh name and renamed over the target: files
// standing beside it under any name are neither destroyed nor followed, and
// the input font is never the output.
TEST_F(Fntmake, ReplacesOnlyItsOutput) {
  std::ofstream(path("victim")) << "precious";
  std::ofstream(path("out.FNT.tmp")) << "someone's file";
  std::filesystem::create_symlink(path("victim"), path("out.FNT.new"));
  std::ofstream(path("out.FNT")) << "the old font";
  ASSERT_EQ(run("--height 12 --last 127 f.ttf out.FNT"), 0) << read("err.txt");
  EXPECT_EQ(read("victim"), "precious");
  EXPECT_EQ(read("out.FNT.tmp"), "someone's file");
  EXPECT_EQ(read("out.FNT")[3], 12);

  const std::string font = read("f.ttf");
  std::filesystem::create_symlink(path("f.ttf"), path("alias.FNT"));
  EXPECT_EQ(run("--height 12 f.ttf f.ttf"), 1);
  EXPECT_EQ(run("--height 12 f.ttf alias.FNT"), 1);
  EXPECT_EQ(read("f.ttf"), font);
  EXPECT_EQ(names(), (std::vector<std::string>{"alias.FNT", "err.txt", "f.ttf", "out.FNT",
                                               "out.FNT.new", "out.FNT.tmp", "victim"}));
}

// A named pipe would block the open for ever, a device would be read without
// end: only regular files are read or replaced.
TEST_F(Fntmake, ReadsAndWritesRegularFilesOnly) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0666), 0);
  EXPECT_EQ(run("pipe out.FNT"), 1);
  EXPECT_EQ(run("/dev/zero out.FNT"), 1);
  EXPECT_EQ(run("--height 12 --last 127 f.ttf pipe"), 1);
  std::filesystem::create_directory(path("folder.FNT"));
  EXPECT_EQ(run("--height 12 --last 127 f.ttf folder.FNT"), 1);
  EXPECT_NE(read("err.txt").find("cannot read pipe: is not a regular file"), std::string::npos)
      << read("err.txt");
  EXPECT_FALSE(std::filesystem::exists(path("out.FNT")));
}

}  // namespace
