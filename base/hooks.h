// What a lower layer needs from the layers above it, in one record.
//
// The cel reader shows a message box, the scene buffer keeps the pointer off
// the rows it writes, the map core hides the pointer around a cascade of cell
// changes and shows progress, messages and the explosion's sound, the fatal
// path takes the cursor off the screen. None of them may
// include the layer that does it, so they call through this record instead.
// Start-up (or the layer that owns the service, when it comes up) fills the
// fields in; every field always holds a function, and the defaults do nothing
// harmful: no pointer to hide, no screen to fetch, messages to the platform's
// box. Tests replace single fields to watch the calls; ResetHooks puts the
// defaults back.
#pragma once

#include <cstdint>

struct Hooks {
  // ---- messages -------------------------------------------------------
  // The fatal path's box ("Exiting"). Default: the platform's message box.
  void (*fatalBox)(const char* text, const char* title);
  // A notice from a lower layer (a page that did not load). The toolkit's
  // message box once the editor is up; default: the platform's box.
  void (*notice)(const char* text);
  // A text of the editor's string table by number (30002 for a broken
  // tileset), or null when there is none; default: none.
  const char* (*messageText)(int number);
  // The text shown when memory runs out (string 32001 once the toolkit has
  // its table), or null for the quiet way out; default: null.
  const char* (*outOfMemoryText)();

  // ---- the pointer ------------------------------------------------------
  // Hide and show the software pointer around drawing; default: nothing.
  void (*hideMouse)();
  void (*showMouse)();
  // Takes the cursor off the screen before the exit handlers run.
  void (*cursorReset)();

  // ---- the screen, for the scene buffer ----------------------------------
  // Make the screen the drawing target before a flush; false: there is no
  // screen now and the flush is dropped. Default: true (draw into whatever
  // is the target).
  bool (*refreshScreen)();
  void (*releaseScreen)();
  // Keep the pointer out of a stretch while it is drawn, and end that.
  void (*excludeMouse)(int32_t x, int32_t y, int32_t width, int32_t height);
  void (*endExclude)();

  // ---- what the map model shows ---------------------------------------------
  // The map UI layer fills these in when it comes up (and the editor at
  // start-up). A message about the map (a building that did not load);
  // default: the platform's box, as a notice.
  void (*mapMessage)(const char* text);
  // The progress box: opened with its text and the number of steps, moved
  // to a step, closed; default: no box.
  void (*progressOpen)(const char* text, uint32_t total);
  void (*progressStep)(uint32_t done);
  void (*progressClose)();
  // Plays a sound file by data name (the explosion); default: silence.
  int (*playSound)(const char* name);
  // A text of the toolkit's string table (32002 "Could not load %s.") by
  // number, or null; default: none.
  const char* (*toolkitText)(int number);
};

// The defaults, for comparing and for putting single fields back.
extern const Hooks kDefaultHooks;
extern Hooks gHooks;

// Every field back to its default.
void ResetHooks();

// Hides the pointer for as long as it lives and shows it again on every way
// out, a fatal path that unwinds included. Nested guards keep the show level
// balanced the way nested HideMouse/ShowMouse pairs do.
class PointerHidden {
 public:
  explicit PointerHidden(bool hide = true) : hidden_(hide) {
    if (hidden_) gHooks.hideMouse();
  }
  ~PointerHidden() {
    if (hidden_) gHooks.showMouse();
  }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  bool hidden_;
};
