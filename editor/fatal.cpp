// The fatal-error path and the exit handler table.
#include "editor/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

void* hMain = nullptr;

namespace {

constexpr int kMaxHandlers = 10;

void ShowBox(const char* text, const char* title) { PlatMessageBox(text, title); }

void RealEnd(const FatalEnd& end) {
  if (end.aborted) std::abort();
  std::exit(end.status);
}

struct FatalState {
  ExitHandler handlers[kMaxHandlers] = {};
  int handlerCount = 0;
  int handlersRun = 0;  // a handler that fails fatally must not run again
  bool inside = false;  // set while the path runs: a nested failure goes straight out
  char text[FATAL_TEXT_MAX + 1] = {};
  void (*cursorReset)() = nullptr;
  void (*messageBox)(const char*, const char*) = ShowBox;
  FatalEndAction endAction = RealEnd;
};

FatalState g;

void Format(const char* format, va_list args) {
  // vsnprintf cuts at the buffer and always terminates.
  std::vsnprintf(g.text, sizeof g.text, format, args);
}

void RunHandlers() {
  while (g.handlersRun < g.handlerCount) g.handlers[g.handlersRun++]();
}

[[noreturn]] void End(const char* text, bool aborted) {
  FatalEnd end{text, 1, aborted};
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
  const char* text = nullptr;
  if (format) {
    va_list args;
    va_start(args, format);
    Format(format, args);
    va_end(args);
    text = g.text;
  }
  bool nested = g.inside;
  g.inside = true;
  if (!nested && g.cursorReset) g.cursorReset();
  // A nested failure (a handler failing) still runs the handlers not yet run,
  // so the screen is given back whatever happens.
  RunHandlers();
  if (hMain && text) g.messageBox(text, "Exiting");
  End(text, false);
}

void AssertFailed(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Format(format, args);
  va_end(args);
  g.inside = true;
  // The box comes first: the handlers may take the window with them.
  if (hMain) g.messageBox(g.text, "Exiting");
  RunHandlers();
  End(g.text, true);
}

void SetFatalCursorReset(void (*reset)()) { g.cursorReset = reset; }

void SetFatalEndAction(FatalEndAction action) { g.endAction = action ? action : RealEnd; }

void SetFatalMessageBox(void (*show)(const char* text, const char* title)) {
  g.messageBox = show ? show : ShowBox;
}

void ResetFatalState() {
  g.handlerCount = 0;
  g.handlersRun = 0;
  g.inside = false;
  g.text[0] = 0;
  hMain = nullptr;
}
