/*
 * Puts the editor's state back to its start, its own parts first and the map UI layer last.
 */
#include "editor/reset.h"

#include "editor/gridsmith.h"
#include "editor/tools.h"
#include "editor/undo.h"
#include "editor/winmain.h"
#include "mapui/reset.h"

void ResetEditorLayer() {
  ResetToolState();
  ResetUndoState();
  ResetGridsmithState();
  ResetMainWindowState();
  ResetMapUiLayer();
}
