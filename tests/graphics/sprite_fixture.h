// Shared set-up of the cel, sprite and scene tests: a data tree in a temp
// directory, fatal ends turned into exceptions, messages recorded, and every
// module's state reset between cases.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/cel.h"
#include "graphics/celwrite.h"
#include "graphics/gfx.h"
#include "graphics/reset.h"
#include "graphics/scene.h"
#include "graphics/sprite.h"
#include "resfiles/resfiles.h"
#include "tests/support/fatal_throw.h"

inline std::vector<std::string>& RecordedMessages() {
  static std::vector<std::string> messages;
  return messages;
}

class SpriteWorld : public ::testing::Test {
 protected:
  std::string root;

  void SetUp() override {
    char tmpl[] = "/tmp/gs_sprite_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    mkdir((root + "/CEL").c_str(), 0755);
    mkdir((root + "/SET").c_str(), 0755);
    ResetGraphicsLayer();
    BuildBrightnessTable();
    SetDataDirectoriesFor((root + "/prog").c_str(), "");
    ThrowFatalEnds();
    RecordedMessages().clear();
    gHooks.notice = [](const char* text) { RecordedMessages().push_back(text); };
  }

  void TearDown() override {
    ResetGraphicsLayer();
    std::string cmd = "rm -rf '" + root + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << root;
  }

  void WritePage(int page, const std::vector<CelDesc>& cels) {
    WriteRaw(PagePath(page), WriteCelPage(cels));
  }
  std::string PagePath(int page) {
    char name[32];
    std::snprintf(name, sizeof name, "/CEL/PAGE%.4d.CEL", page);
    return root + name;
  }
  void WriteSet(int number, const ActionSetDesc& set) {
    char name[32];
    std::snprintf(name, sizeof name, "/SET/SET%.4d.BIN", number);
    WriteRaw(root + name, WriteActionSet(set));
  }
  void WriteRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteBytesToFile(path, bytes)) << path;
  }
};

// A solid rectangular cel of one colour, reference point at (ox, oy).
inline CelDesc SolidCel(int width, int height, uint16_t colour, int ox = 0, int oy = 0,
                        int baseRow = 0) {
  std::vector<uint16_t> px(static_cast<size_t>(width) * height, colour);
  return CelFromPicture(px.data(), width, height, ox, oy, baseRow, 0xFFFF);
}

// A one-run cel whose pixels are given, at run position (x, row).
inline CelDesc RunCel(std::vector<uint16_t> pixels, int x = 0, int row = 0, int baseRow = 0) {
  CelDesc c;
  c.width = static_cast<int16_t>(pixels.size());
  c.height = 1;
  c.baseRow = static_cast<int16_t>(baseRow);
  CelRunDesc r;
  r.x = static_cast<int16_t>(x);
  r.row = static_cast<int16_t>(row);
  r.pixels = std::move(pixels);
  c.runs.push_back(std::move(r));
  return c;
}

// Runs the statement and returns the fatal text it ended with ("" if none).
#define FATAL_TEXT(stmt)             \
  ([&]() -> std::string {            \
    try {                            \
      stmt;                          \
    } catch (const FatalThrown& e) { \
      return e.what();               \
    }                                \
    return std::string();            \
  }())
