/*
 * Checks what happens, and in which order, when the program ends through FatalExit or a failed
 * assertion. Recording functions placed in gHooks and SetFatalEndAction append to the shared
 * events list. RecordEnd then throws Ended where the process would otherwise end, and Catch turns
 * that into a result the test can compare. Tests that need fresh handlers half-way call
 * ResetFatalState and clear events themselves. The last test leaves the real ending in place and
 * watches it from a parent process.
 */
#include "base/fatal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "base/reset.h"

namespace {

// What the fatal path did, in order.
std::vector<std::string> events;

// Holds its own copy of the text, so it stays readable after the throw. hadText tells a null
// message from an empty one.
struct Ended {
  std::string text;
  bool hadText;
  int status;
  bool aborted;
};

void RecordEnd(const FatalEnd& end) {
  events.push_back("end");
  throw Ended{end.text ? end.text : "", end.text != nullptr, end.status, end.aborted};
}
void RecordBox(const char* text, const char* title) {
  events.push_back(std::string("box ") + title + ": " + text);
}
void First() { events.push_back("first"); }
void Second() { events.push_back("second"); }
void Cursor() { events.push_back("cursor"); }
void FailingHandler() {
  events.push_back("failing");
  FatalExit("inner %d", 2);
}

class Fatal : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBaseLayer();
    // The list is shared by the whole file, so each test has to start with it empty.
    events.clear();
    SetFatalEndAction(RecordEnd);
    gHooks.fatalBox = RecordBox;
    gHooks.cursorReset = Cursor;
  }
  void TearDown() override { ResetBaseLayer(); }
  template <typename F>
  Ended Catch(F f) {
    try {
      f();
    } catch (const Ended& e) {
      return e;
    }
    // Reached only when f came back normally, which a fatal call must not do.
    ADD_FAILURE() << "the fatal path returned";
    return {};
  }
};

// Only its address is used: hMain has to be non-null for the box to be shown.
int window;

TEST_F(Fatal, ExitRunsHandlersInOrderBeforeTheBox) {
  hMain = &window;
  ASSERT_EQ(AddExitHandler(First), 1);
  ASSERT_EQ(AddExitHandler(Second), 1);
  Ended e = Catch([] { FatalExit("Cannot load %s (%d)", "til\\ARIDIM.TIL", 7); });
  EXPECT_EQ(e.text, "Cannot load til\\ARIDIM.TIL (7)");
  EXPECT_EQ(e.status, 1);
  EXPECT_FALSE(e.aborted);
  EXPECT_EQ(events,
            (std::vector<std::string>{"cursor", "first", "second",
                                      "box Exiting: Cannot load til\\ARIDIM.TIL (7)", "end"}));
}

TEST_F(Fatal, NoBoxWithoutMainWindowOrWithoutText) {
  AddExitHandler(First);
  Ended e = Catch([] { FatalExit("before the window"); });
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"cursor", "first", "end"}));

  // First is added again below and expected once, so this reset has to drop the earlier
  // registration.
  ResetFatalState();
  events.clear();
  hMain = &window;
  AddExitHandler(First);
  e = Catch([] { FatalExit(nullptr); });  // the quiet way out
  EXPECT_FALSE(e.hadText);
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"cursor", "first", "end"}));
}

TEST_F(Fatal, TextIsCutAt123Characters) {
  hMain = &window;
  std::string longText(300, 'x');
  Ended e = Catch([&] { FatalExit("%s", longText.c_str()); });
  EXPECT_EQ(e.text, std::string(123, 'x'));
  // Exactly 123 characters must come through whole, which pins the limit from the other side.
  e = Catch([] { FatalExit("%s", std::string(123, 'y').c_str()); });
  EXPECT_EQ(e.text, std::string(123, 'y'));
}

TEST_F(Fatal, AssertionShowsTheBoxFirstAndAborts) {
  hMain = &window;
  AddExitHandler(First);
  int index = -1;
  // Must stay directly above the assertion: a line put between them would make the expected number
  // wrong.
  int line = __LINE__ + 1;
  Ended e = Catch([index] { GS_ASSERT(index >= 0, "map34til"); });
  std::string want =
      "Assert failure from expression index >= 0 in map34til on line " + std::to_string(line) + ".";
  EXPECT_EQ(e.text, want);
  EXPECT_TRUE(e.aborted);
  // Unlike FatalExit, an assertion shows its box before the handlers run and makes no cursor
  // reset.
  EXPECT_EQ(events, (std::vector<std::string>{"box Exiting: " + want, "first", "end"}));
}

TEST_F(Fatal, EleventhHandlerIsRefused) {
  // The same handler fills all ten slots and runs ten times, so registrations are not merged.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(AddExitHandler(First), 1) << i;
  EXPECT_EQ(AddExitHandler(Second), 0);
  Catch([] { FatalExit("x"); });
  EXPECT_EQ(std::count(events.begin(), events.end(), "first"), 10);
  EXPECT_EQ(std::count(events.begin(), events.end(), "second"), 0);
}

// A handler that fails fatally itself must not loop: the handlers after it
// still run once, the process still ends, and the message shown is the one
// that says why the program ends.
TEST_F(Fatal, FailingHandlerDoesNotRunTwice) {
  hMain = &window;
  AddExitHandler(First);
  AddExitHandler(FailingHandler);
  AddExitHandler(Second);
  Ended e = Catch([] { FatalExit("outer"); });
  // The outer message wins over the handler's "inner 2", and Second still runs after the failure.
  EXPECT_EQ(e.text, "outer");
  EXPECT_FALSE(e.aborted);
  EXPECT_EQ(events, (std::vector<std::string>{"cursor", "first", "failing", "second",
                                              "box Exiting: outer", "end"}));

  // The quiet way out has no message of its own: the handler's is shown.
  ResetFatalState();
  events.clear();
  hMain = &window;
  AddExitHandler(FailingHandler);
  e = Catch([] { FatalExit(nullptr); });
  EXPECT_EQ(e.text, "inner 2");
  EXPECT_EQ(events, (std::vector<std::string>{"cursor", "failing", "box Exiting: inner 2", "end"}));
}

void AssertingHandler() {
  // The push also makes events non-empty, so the assertion below is certain to fail.
  events.push_back("asserting");
  GS_ASSERT(events.empty(), "display");
}
void FailingAfterAssert() {
  events.push_back("failing");
  FatalExit("inner");
}

TEST_F(Fatal, NestedFailuresShowOneBoxAndAbortAfterAnAssertion) {
  hMain = &window;
  AddExitHandler(FailingAfterAssert);
  Ended e = Catch(
      [] { AssertFailed("Assert failure from expression %s in %s on line %d.", "x", "cel", 9); });
  EXPECT_EQ(e.text, "Assert failure from expression x in cel on line 9.");
  EXPECT_TRUE(e.aborted);
  // The assertion's box is already up when the handler fails, so "inner" gets no box of its own.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "box Exiting: Assert failure from expression x in cel on line 9.",
                        "failing", "end"}));

  ResetFatalState();
  events.clear();
  hMain = &window;
  AddExitHandler(AssertingHandler);
  AddExitHandler(Second);
  e = Catch([] { FatalExit("outer"); });
  EXPECT_EQ(e.text, "outer");
  // An assertion inside a handler turns an ordinary exit into an abort. The box comes up at that
  // moment, before Second, but still shows the outer text.
  EXPECT_TRUE(e.aborted);
  EXPECT_EQ(events, (std::vector<std::string>{"cursor", "asserting", "box Exiting: outer", "second",
                                              "end"}));
}

// A test's end action leaves the path by throwing; the next failure is a
// failure of its own, with its own text, cursor reset and box.
TEST_F(Fatal, EachFailureAfterAnEndActionStartsAfresh) {
  hMain = &window;
  Catch([] { FatalExit("first %d", 1); });
  events.clear();
  Ended e = Catch([] { FatalExit("second %d", 2); });
  EXPECT_EQ(e.text, "second 2");
  EXPECT_EQ(events, (std::vector<std::string>{"cursor", "box Exiting: second 2", "end"}));
}

// The real ending, in a child process.
TEST(FatalDeath, RealEndings) {
  // This style runs the test program afresh for each child instead of carrying on from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ResetFatalState();
  gHooks.fatalBox = RecordBox;
  EXPECT_EXIT(FatalExit("gone"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(AssertFailed("Assert failure from expression %s in %s on line %d.", "x", "cel", 1),
              ::testing::KilledBySignal(SIGABRT), "");
  // This test has no fixture to clean up after it, so it takes RecordBox out of the hooks itself.
  ResetHooks();
}

}  // namespace
