#include "editor/reset.h"

#include "editor/gridsmith.h"
#include "editor/tools.h"
#include "editor/undo.h"
#include "editor/winmain.h"
#include "map34/reset.h"

void ResetEditorLayer() {
  ResetToolState();
  ResetUndoState();
  ResetGridsmithState();
  ResetMainWindowState();
  ResetMap34Layer();
}
