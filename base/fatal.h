// The one way to stop the editor: a fatal error with a message, or a failed
// assertion. Both run the exit handlers so that the screen is given back
// before anything is shown.
#pragma once

// The main window; set once when the window is made. No message box is shown
// while it is null.
extern void* hMain;

using ExitHandler = void (*)();

// 1, or 0 when ten handlers are registered already.
int AddExitHandler(ExitHandler handler);

// format may be null: the quiet way out (no text, status 1).
// A failure inside the path (an exit handler failing) runs the handlers not
// run yet, once each, and the first failure's text is the one shown.
[[noreturn]] void FatalExit(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void AssertFailed(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every assertion of the editor goes through this, naming its module.
#define GS_ASSERT(expr, module)                                                                \
  ((expr) ? (void)0                                                                            \
          : AssertFailed("Assert failure from expression %s in %s on line %d.", #expr, module, \
                         __LINE__))
// The same with a line number fixed by the message the user sees.
#define GS_ASSERT_AT(expr, text, module, line) \
  ((expr)                                      \
       ? (void)0                               \
       : AssertFailed("Assert failure from expression %s in %s on line %d.", text, module, line))

// ---- hooks -------------------------------------------------------------

// The cursor reset that runs before the handlers and the "Exiting" box are
// gHooks.cursorReset and gHooks.fatalBox (base/hooks.h).

// What ends the process: status 1 after FatalExit, abort after AssertFailed.
// Tests replace it to observe the text and the status; the replacement must
// not return (a test throws from it).
struct FatalEnd {
  const char* text;  // the formatted message, or null for the quiet way out
  int status;        // 1 for FatalExit
  bool aborted;      // true for AssertFailed
};
using FatalEndAction = void (*)(const FatalEnd& end);
void SetFatalEndAction(FatalEndAction action);  // null restores the real one

// Clears the handler table and hMain, for tests.
void ResetFatalState();

// The longest message the fatal path formats; longer texts are cut.
constexpr int FATAL_TEXT_MAX = 123;
