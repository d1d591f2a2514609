// The editor's loads and saves tell the truth, through the real program on
// the headless backend: a loaded map's cells that cannot be drawn show the
// background rather than the map before, a save ended at the comment
// question leaves nothing, and start-up removes what killed saves left.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "map/mapfile.h"
#include "program_run.h"

namespace {

std::string FileMenu(char item) { return Menu('f', item); }

std::string TrailerComment(const std::vector<uint8_t>& b) {
  std::string c(b.end() - MAP_COMMENT_BYTES, b.end());
  return c.substr(0, c.find('\0'));
}

// The chooser lists the maps of mpp with a 140 x 140 preview by comment,
// without regard to case; Load map, the first row, Down to the map's, OK.
std::string LoadByComment(const EditorTree& tree, const std::string& comment) {
  std::vector<std::string> comments;
  for (const std::string& name : tree.dir().list("mpp")) {
    std::vector<uint8_t> b = ReadBytes(tree.path("mpp/" + name));
    if (b.size() < MAP_HEADER_SIZE + MAP_TRAILER_SIZE) continue;
    const uint8_t* t = b.data() + b.size() - MAP_TRAILER_SIZE;
    if (t[0] != MAP_CHOOSER_PREVIEW / 2 || t[4] != MAP_CHOOSER_PREVIEW / 2) continue;
    comments.push_back(TrailerComment(b));
  }
  std::stable_sort(comments.begin(), comments.end(),
                   [](const std::string& a, const std::string& b) {
                     return strcasecmp(a.c_str(), b.c_str()) < 0;
                   });
  auto at = std::find(comments.begin(), comments.end(), comment);
  EXPECT_NE(at, comments.end()) << comment;
  std::string script = FileMenu('l') + "after 400 click 200 76\n";
  for (auto i = comments.begin(); i < at; ++i) script += "after 30 press down\n";
  return script + "after 100 click 360 372\n";
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(FilesTruthTest, CellsThatCannotBeDrawnShowTheBackgroundAfterALoad) {
  EditorTree tree;
  if (!tree.demo()) GTEST_SKIP() << "the demo maps are not built";
  // The demo oasis, flat in its first columns, with no buildings or sprites:
  // columns 2 to 5 of the empty slot 13, columns 7 to 10 naming tile 120.
  std::vector<uint8_t> oasis = ReadBytes(tree.path("mpp/oasis.mpp"));
  MapFileHeader h;
  ASSERT_TRUE(ParseMapHeader(oasis.data(), oasis.size(), &h));
  std::vector<uint8_t> b(oasis.begin(), oasis.begin() + MAP_HEADER_SIZE + 2 * h.columns * h.rows);
  std::memset(&b[MAP_HDR_NAMES + 13 * 9], 0, 9);
  std::memcpy(&b[MAP_HDR_NAMES + 13 * 9], "!EMPTY!", 7);
  for (int x = 0; x <= 12; ++x)
    for (int y = -4; y < h.rows - 4; ++y) {
      uint8_t* w = &b[MAP_HEADER_SIZE + 2 * (static_cast<size_t>(x) * h.rows + (y + 4))];
      uint16_t v = static_cast<uint16_t>(w[0] | (w[1] << 8)) & ~0x70;  // height 0
      if (x >= 2 && x <= 5) v = 13;
      if (x >= 7 && x <= 10) v = 120 << 7;
      w[0] = static_cast<uint8_t>(v);
      w[1] = static_cast<uint8_t>(v >> 8);
    }
  for (int i = 0; i < 4; ++i) b.push_back(0);  // no buildings, no sprites
  const size_t tail = MAP_CHOOSER_PREVIEW * MAP_CHOOSER_PREVIEW * 2 + MAP_TRAILER_SIZE;
  b.insert(b.end(), oasis.end() - static_cast<long>(tail), oasis.end());
  std::memset(&b[b.size() - MAP_COMMENT_BYTES], 0, MAP_COMMENT_BYTES);
  std::memcpy(&b[b.size() - MAP_COMMENT_BYTES], "holes", 5);
  WriteFile(tree.path("mpp/holes.mpp"), b);

  EditorRun run =
      RunEditor(tree, StartScript() + LoadByComment(tree, TrailerComment(oasis)) +
                          "after 800 screenshot oasis.tga\n" + LoadByComment(tree, "holes") +
                          "after 800 screenshot told.tga\n"
                          "after 50 press enter\n"
                          "after 500 screenshot holes.tga\n");
  EXPECT_EQ(run.status, 1) << run.output;
  Shot before = ReadShot(tree.path("oasis.tga")), told = ReadShot(tree.path("told.tga")),
       after = ReadShot(tree.path("holes.tga"));
  ASSERT_FALSE(before.empty() || told.empty() || after.empty()) << run.output;
  // The load said something in a box over the map.
  EXPECT_GT(told.Differences(after, 100, 150, 440, 150), 5000);
  for (int x : {3, 4, 8, 9})
    for (int y : {4, 6, 10}) {
      SCOPED_TRACE("cell " + std::to_string(x) + ", " + std::to_string(y));
      int px = 0, py = 0;
      ASSERT_EQ(std::sscanf(At(x, y).c_str(), "%d %d", &px, &py), 2);
      EXPECT_NE(before.at(px, py), 0u);  // the oasis had something there
      for (int d : {-6, 0, 6}) {
        EXPECT_EQ(after.at(px + d, py), ShotColour(0)) << d;
        EXPECT_EQ(after.at(px, py + d / 2), ShotColour(0)) << d;
      }
    }
}

// A process id that runs nothing now.
unsigned DeadProcessId() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<unsigned>(child);
}

TEST(FilesTruthTest, ASaveEndedAtTheCommentLeavesNothingAndStartUpClearsKilledSaves) {
  EditorTree tree;
  const std::string dead = std::to_string(DeadProcessId());
  const std::string live = std::to_string(getpid());
  const std::string stale = "mpp/oasis.mpp.new" + dead + "-0";
  const std::string running = "mpp/oasis.mpp.new" + live + "-0";
  const std::string other = "mpp/oasis.mpp.bak" + dead + "-0";
  for (const std::string& n : {stale, running, other}) WriteFile(tree.path(n), {'x'});

  // Save as "ended": the name, then the script ends at the comment question.
  EditorRun run = RunEditor(tree, StartScript() + FileMenu('a') +
                                      "after 300 type ended\n"
                                      "after 50 press enter\n"
                                      "after 300 screenshot question.tga\n"
                                      "after 50 quit\n");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_FALSE(ReadShot(tree.path("question.tga")).empty());
  for (const std::string& n : tree.dir().list("mpp"))
    EXPECT_EQ(n.rfind("ended", 0), std::string::npos) << n;
  EXPECT_FALSE(tree.dir().exists(stale));
  EXPECT_TRUE(tree.dir().exists(running));
  EXPECT_TRUE(tree.dir().exists(other));
}

// A wrong script is the one thing said: there is no display to blame.
TEST(FilesTruthTest, AWrongScriptSaysOnlyItsOwnErrorWithItsLine) {
  EditorTree tree;
  EditorRun run = RunEditor(tree, "at 300 press enter\nafter 10 jump\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("script line 2: unknown event \"jump\"\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("display"), std::string::npos) << run.output;
}

}  // namespace
