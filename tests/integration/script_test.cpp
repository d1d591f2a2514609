// A batch run's input: a script file named by GRIDSMITH_SCRIPT is read when
// the headless backend starts, and the event queue hands its events out in
// order with the key code words the toolkit expects; the run ends by itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "integration_support.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "system/display.h"
#include "system/event.h"

namespace {

struct Ev {
  uint32_t message;
  int32_t x, y;
  bool operator==(const Ev&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Ev& e) {
  return o << "{" << std::dec << e.message << ", 0x" << std::hex << e.x << ", " << std::dec << e.y
           << "}";
}

TEST(ScriptTest, ScriptFileEventsReachGetEventInOrderWithTheirKeyWords) {
  ScratchDir tree;
  const std::string script = tree.put("input.txt",
                                      "# a modder's batch run\n"
                                      "at 10 key down lshift\n"
                                      "after 2 press a\n"
                                      "after 2 key up lshift\n"
                                      "after 2 key down rctrl\n"
                                      "after 2 press c\n"
                                      "after 2 key up rctrl\n"
                                      "after 2 press kp7      # Num Lock is off\n"
                                      "after 2 press left\n"
                                      "after 2 syskey down lalt\n"
                                      "after 2 syskey down x\n"
                                      "after 2 syskey up x\n"
                                      "after 2 syskey up lalt\n"
                                      "after 2 key down a repeat 3\n"
                                      "after 2 key up a\n"
                                      "after 2 click 100 200\n"
                                      "after 2 move 5 6\n"
                                      "after 2 dblclick 7 8 right\n");
  ResetEveryLayer();
  setenv("GRIDSMITH_SCRIPT", script.c_str(), 1);
  ASSERT_TRUE(PlatInit("headless"));  // the start a batch run makes
  unsetenv("GRIDSMITH_SCRIPT");
  ASSERT_GT(HeadlessPendingScriptEvents(), 0u);
  CopyBuiltData(tree);
  BringUpEditor(tree);

  std::vector<Ev> got;
  int32_t mx = 0, my = 0;
  std::string end;
  try {
    for (int guard = 0; guard < 100000; ++guard) {
      void* target = nullptr;
      uint32_t message = 0;
      int32_t x = 0, y = 0;
      if (!GetEvent(gEventQueue, &target, &message, &x, &y)) continue;
      if (message >= EV_MOUSEMOVE && message <= EV_MBUTTONDBLCLK) {
        // A move where the mouse already is, is the queue's own report.
        if (message == EV_MOUSEMOVE && x == mx && y == my) continue;
        mx = x;
        my = y;
      }
      got.push_back({message, x, y});
    }
  } catch (const FatalThrown& e) {
    end = e.what();
  }
  // The script had no "quit": the backend added one, and the quit message
  // ends the editor the quiet way.
  EXPECT_EQ(end, "<quiet>");
  EXPECT_EQ(HeadlessPendingScriptEvents(), 0u);

  const std::vector<Ev> want = {
      {EV_KEYDOWN, 0x082A, 0},   {EV_KEYDOWN, 0x081E, 'A'},  {EV_KEYUP, 0x081E, 'A'},
      {EV_KEYUP, 0x002A, 0},  // Shift's own release clears its bit
      {EV_KEYDOWN, 0x029D, 0},   {EV_KEYDOWN, 0x022E, 'c'},  {EV_KEYUP, 0x022E, 'c'},
      {EV_KEYUP, 0x009D, 0},  // right Ctrl: extended bit, its own modifier
      {EV_KEYDOWN, 0x0047, 0},   {EV_KEYUP, 0x0047, 0},  // keypad 7 without Num Lock
      {EV_KEYDOWN, 0x00CB, 0},   {EV_KEYUP, 0x00CB, 0},  // the arrow key
      {EV_KEYDOWN, 0x2038, 0},   {EV_KEYDOWN, 0x202D, 'x'},  {EV_KEYUP, 0x202D, 'x'},
      {EV_KEYUP, 0x0038, 0},  // Alt-x reaches the program, not the system
      {EV_KEYDOWN, 0x001E, 'a'}, {EV_KEYDOWN, 0x001E, 'a'},  {EV_KEYDOWN, 0x001E, 'a'},
      {EV_KEYUP, 0x001E, 'a'},   {EV_LBUTTONDOWN, 100, 200}, {EV_LBUTTONUP, 100, 200},
      {EV_MOUSEMOVE, 5, 6},      {EV_RBUTTONDBLCLK, 7, 8},
  };
  EXPECT_EQ(got, want);
  TearDownEditor();
}

}  // namespace
