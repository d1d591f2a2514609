// Helpers of the dialog, control and menu tests: resource files compiled
// from text by rescomp in-process, scroll pictures, a fixture that also
// resets the control modules.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"
#include "toolkit/edit.h"
#include "toolkit/filesel.h"
#include "toolkit/listbox.h"
#include "toolkit/scroll.h"
#include "toolkit_support.h"
#include "tools/rescomp/rescomp.h"

class ResTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    WriteScrollPictures();
  }

  // Compiles resource text and writes it as a data file.
  void WriteResources(const std::string& name, const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string errors;
    ASSERT_TRUE(rescomp::CompileText(text, name, &bytes, &errors)) << errors;
    WriteDataFile(name, bytes);
  }

  // "bin\scroll.img": five blocks of four 16 x 16 frames; every frame of
  // block k is the colour kScrollColour + 16 * k + frame.
  void WriteScrollPictures() {
    std::vector<uint16_t> colours;
    for (int block = 0; block < 5; ++block)
      for (int frame = 0; frame < 4; ++frame)
        colours.push_back(static_cast<uint16_t>(kScrollColour + 16 * block + frame));
    WriteDataFile("bin\\scroll.img", MakePictureFile(16, 16 * 20, SolidFrames(16, 16, colours)));
  }
  static constexpr uint16_t kScrollColour = 0x0400;
  // Colour of a frame of block k (0 up, 1 right, 2 down, 3 left, 4 thumb).
  static uint16_t ScrollColour(int block, int frame) {
    return static_cast<uint16_t>(kScrollColour + 16 * block + frame);
  }
};

// The parent of a control under test: keeps its notifications (changed,
// clicked, right click) and the owner-draw records it is asked to paint.
class NotifyOwner : public Window {
 public:
  NotifyOwner() : Window(nullptr, 0, 0, 0, 640, 480, 0, 0, 0) {}
  MsgArg Handle(Window* w, uint32_t message, MsgArg a, MsgArg b) override {
    if (message == MSG_CHANGED || message == MSG_CLICKED || message == MSG_RIGHTCLICK)
      notes.push_back({message, a, b});
    if (message == MSG_OWNERDRAW) {
      drawn.push_back(*reinterpret_cast<const ListOwnerDraw*>(b));
      return 1;
    }
    return Window::Handle(w, message, a, b);
  }
  struct Note {
    uint32_t message;
    MsgArg a, b;
    bool operator==(const Note&) const = default;
  };
  std::vector<Note> notes;
  std::vector<ListOwnerDraw> drawn;
};
