/*
 * Puts process-wide state back between tests, starting the headless backend once.
 */
#include "tests/support/editor_process.h"

#include <stdexcept>

#include "editor/reset.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/fatal_throw.h"

void ResetEveryLayer() {
  static bool started = false;
  if (!started) {
    if (!PlatInit("headless")) throw std::runtime_error("the headless backend did not start");
    started = true;
  }
  HeadlessReset();
  ResetEditorLayer();
  // Last, because a base-layer reset puts the real fatal end back.
  ThrowFatalEnds();
}
