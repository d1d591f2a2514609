// The editor: main window, main screen, its tools and the undo history,
// then every layer below (the order is in base/reset.h).
#pragma once

void ResetEditorLayer();
