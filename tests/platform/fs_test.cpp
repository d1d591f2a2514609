// The file-system calls: what opening refuses (and that it never blocks),
// files made beside a target, and the lock.
#include "platform/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/scratch_dir.h"

namespace {

TEST(Fs, OpenRegularRefusesAllButRegularFilesWithoutBlocking) {
  ScratchDir dir;
  std::ofstream(dir.path("plain")) << "plain";
  dir.dir("folder");
  ASSERT_EQ(::mkfifo(dir.path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.path("plain").c_str(), dir.path("link").c_str()), 0);
  struct Case {
    const char* name;
    unsigned flags;
    const char* why;  // null: opens
  } cases[] = {
      {"plain", FS_READ, nullptr},
      {"link", FS_READ, nullptr},
      {"link", FS_READ | FS_NO_FOLLOW, "is a symbolic link"},
      {"folder", FS_READ, "is a directory"},
      // A pipe with no writer: an open that blocked would hang the test.
      {"pipe", FS_READ, "is not a regular file"},
      {"pipe", FS_WRITE, "is not a regular file"},
      {"missing", FS_READ, "No such file or directory"},
      {"plain", FS_WRITE | FS_CREATE | FS_EXCLUSIVE, "File exists"},
  };
  for (const Case& c : cases) {
    std::string why;
    int fd = FsOpenRegular(dir.path(c.name), c.flags, 0600, &why);
    if (!c.why) {
      EXPECT_GE(fd, 0) << c.name << ": " << why;
      char buf[8] = {};
      EXPECT_EQ(FsRead(fd, buf, sizeof buf), 5) << c.name << " reads as a blocking file";
      FsClose(fd);
    } else {
      EXPECT_EQ(fd, -1) << c.name;
      EXPECT_EQ(why, c.why) << c.name;
    }
  }
}

TEST(Fs, CreateBesideMakesFreshFilesAndNeverFollowsALink) {
  ScratchDir dir;
  std::ofstream(dir.path("victim")) << "keep";
  const std::string target = dir.path("target.dat");
  std::string first, second;
  int a = FsCreateBeside(target, 0644, &first);
  int b = FsCreateBeside(target, 0644, &second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(dir.root() + "/.target.dat.", 0), 0u) << first;
  EXPECT_TRUE(FsWriteAll(a, "new", 3));
  EXPECT_TRUE(FsSyncFile(a));
  FsClose(a);
  FsClose(b);
  EXPECT_TRUE(FsRename(first, target));
  EXPECT_TRUE(FsSyncFolderOf(target));
  EXPECT_EQ(FsStat(target).size, 3u);
  EXPECT_TRUE(FsRemove(second));
  EXPECT_FALSE(FsExists(second));
  EXPECT_FALSE(FsRemove(second));

  // A link planted under the name an exclusive create picks is not
  // followed: the create fails and the file it points at is untouched.
  ASSERT_EQ(::symlink(dir.path("victim").c_str(), dir.path("planted").c_str()), 0);
  EXPECT_EQ(FsOpen(dir.path("planted"), FS_WRITE | FS_CREATE | FS_EXCLUSIVE, 0644), -1);
  EXPECT_EQ(FsStatNoFollow(dir.path("planted")).type, FsType::Link);
  EXPECT_EQ(FsStat(dir.path("victim")).size, 4u);
}

TEST(Fs, ALockIsHeldUntilItsDescriptorCloses) {
  ScratchDir dir;
  const std::string path = dir.path("app.lock");
  bool busy = true;
  int held = FsTryLock(path, &busy);
  ASSERT_GE(held, 0);
  EXPECT_FALSE(busy);
  EXPECT_EQ(FsTryLock(path, &busy), -1);
  EXPECT_TRUE(busy);
  FsClose(held);
  int again = FsTryLock(path, &busy);
  EXPECT_GE(again, 0);
  FsClose(again);
  // No place for a lock is not someone else holding it.
  EXPECT_EQ(FsTryLock(dir.path("no/such/folder/app.lock"), &busy), -1);
  EXPECT_FALSE(busy);
}

}  // namespace
