// The fatal-error path and the exit handler table.
#include "base/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/hooks.h"

void* hMain = nullptr;

namespace {

constexpr int kMaxHandlers = 10;

void RealEnd(const FatalEnd& end) {
  if (end.aborted) std::abort();
  std::exit(end.status);
}

struct FatalState {
  ExitHandler handlers[kMaxHandlers] = {};
  int handlerCount = 0;
  int handlersRun = 0;  // a handler that fails fatally must not run again
  bool inside = false;  // set while the path runs: a nested failure goes straight out
  // Of the failure that started the path: a handler failing on the way out
  // must not hide the message that says why the program ends.
  bool hasText = false;
  bool aborting = false;  // an assertion failed on the way
  bool boxShown = false;
  char text[FATAL_TEXT_MAX + 1] = {};
  FatalEndAction endAction = RealEnd;
};

FatalState g;

void Format(const char* format, va_list args) {
  // vsnprintf cuts at the buffer and always terminates.
  std::vsnprintf(g.text, sizeof g.text, format, args);
  g.hasText = true;
}

// Marks the path as running for as long as this frame lives. The real end
// never returns; a test's end action throws, and then the next failure must
// start the path afresh.
class Inside {
 public:
  Inside() : nested_(g.inside) {
    if (!nested_) {
      g.hasText = false;
      g.aborting = false;
      g.boxShown = false;
    }
    g.inside = true;
  }
  ~Inside() { g.inside = nested_; }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;
  bool nested() const { return nested_; }

 private:
  bool nested_;
};

void RunHandlers() {
  while (g.handlersRun < g.handlerCount) g.handlers[g.handlersRun++]();
}

void ShowOnce() {
  if (!hMain || !g.hasText || g.boxShown) return;
  g.boxShown = true;
  gHooks.fatalBox(g.text, "Exiting");
}

[[noreturn]] void End(bool aborted) {
  FatalEnd end{g.hasText ? g.text : nullptr, 1, aborted};
  g.endAction(end);
  // A replacement that returns does not keep the program alive.
  RealEnd(end);
  std::abort();
}

}  // namespace

int AddExitHandler(ExitHandler handler) {
  if (g.handlerCount >= kMaxHandlers) return 0;
  g.handlers[g.handlerCount++] = handler;
  return 1;
}

void FatalExit(const char* format, ...) {
  Inside inside;
  if (format && !g.hasText) {
    va_list args;
    va_start(args, format);
    Format(format, args);
    va_end(args);
  }
  if (!inside.nested()) gHooks.cursorReset();
  // A nested failure (a handler failing) still runs the handlers not yet run,
  // so the screen is given back whatever happens.
  RunHandlers();
  ShowOnce();
  End(g.aborting);
}

void AssertFailed(const char* format, ...) {
  Inside inside;
  g.aborting = true;
  if (!g.hasText) {
    va_list args;
    va_start(args, format);
    Format(format, args);
    va_end(args);
  }
  // The box comes first: the handlers may take the window with them.
  ShowOnce();
  RunHandlers();
  End(true);
}

void SetFatalEndAction(FatalEndAction action) { g.endAction = action ? action : RealEnd; }

void ResetFatalState() {
  g.handlerCount = 0;
  g.handlersRun = 0;
  g.inside = false;
  g.hasText = false;
  g.aborting = false;
  g.boxShown = false;
  g.text[0] = 0;
  hMain = nullptr;
}
