#include "base/reset.h"

#include "base/fatal.h"
#include "base/hooks.h"
#include "base/lists.h"

void ResetBaseLayer() {
  ResetListState();
  ResetFatalState();
  SetFatalEndAction(nullptr);
  // Last: the resets above may still call a hook on the way.
  ResetHooks();
}
