/*
 * Clears the toolkit's state for a fresh start: controls before windows, message boxes after them,
 * the system layer last.
 */
#include "toolkit/reset.h"

#include "system/reset.h"
#include "toolkit/dialog.h"
#include "toolkit/edit.h"
#include "toolkit/filesel.h"
#include "toolkit/msgbox.h"
#include "toolkit/scroll.h"
#include "toolkit/window.h"

void ResetToolkitLayer() {
  ResetFileSelectorState();
  ResetEditState();
  ResetScrollState();
  ResetWindowSystem();
  ResetDialogState();
  ResetMessageBoxState();
  ResetSystemLayer();
}
