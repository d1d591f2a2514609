// One ordered reset of all process state, layer by layer.
//
// Each layer's reset puts every module of that layer back to a fresh process
// and then calls the reset of the layer below it, so the highest layer a
// test links resets everything under it in one order: top down, because the
// higher modules hold pointers into the lower ones (a map sprite's sprite, a
// sprite's cels, a window's font). A test fixture calls the one of the
// highest layer it uses, at set-up and at tear-down.
//
//   ResetEditorLayer    editor/reset.h
//   ResetMapUiLayer     mapui/reset.h  (the map model before the toolkit:
//                                       map sprites hold sprite instances)
//   ResetToolkitLayer   toolkit/reset.h
//   ResetMapLayer       map/reset.h    (for programs without the toolkit)
//   ResetSystemLayer    system/reset.h
//   ResetGraphicsLayer  graphics/reset.h
//   ResetResfilesLayer  resfiles/reset.h
//   ResetBaseLayer      here
//
// The platform backend is started and reset by whoever chose it.
#pragma once

// Lists, the fatal path and the hook record.
void ResetBaseLayer();
