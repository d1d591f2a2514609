// The toolkit's top-level window: a Dialog owns a list of controls, routes
// keyboard and mouse input to them, keeps the focus, maps hot keys, paints its
// background (a colour or tiled TGA pictures) and runs modally in DoModal.
//
// The menu bar is found by class name: keys with Alt held (and F10) go first
// to the dialog's first control whose ClassName() is "MENUBAR", as an ordinary
// MSG_KEYDOWN; a non-zero result means the menu bar took the key and it gets
// the focus. A menu bar needs nothing else from the dialog.
//
// Dialogs built from a resource keep their decoded template; the loader sets
// `dlgTemplate` and `freeTemplate`, and Destroy calls freeTemplate(dlgTemplate)
// (which destroys the controls) before the window system's own teardown.
#pragma once

#include <cstdint>

#include "toolkit/window.h"

struct DialogTemplate;  // toolkit/resource.h
class Dialog;

using DialogProc = MsgArg (*)(Dialog* dialog, uint32_t message, MsgArg a, MsgArg b);
using DialogTemplateFree = void (*)(DialogTemplate* dialogTemplate);

constexpr int DIALOG_HOTKEYS = 36;  // A..Z then 0..9

class Dialog : public Window {
 public:
  Dialog();  // blank; ConstructDialog (or the resource loader) makes it live
  Dialog(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
         uint32_t style, uint32_t frameColour, uint32_t backColour);
  ~Dialog() override;

  void Show(int redraw) override;
  void Hide() override;
  void Destroy(int flags) override;
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  const char* ClassName() const override;

  int32_t endCode = 0;
  // Set by EndDialog and Escape: the loop also ends on it, so that
  // EndDialog(d, -1), which stores an endCode of 0, still ends the dialog.
  bool ended = false;
  Window* currentControl = nullptr;
  Window* focusControl = nullptr;
  DialogProc dialogProc = nullptr;
  Window* hotKeys[DIALOG_HOTKEYS] = {};
  DialogTemplate* dlgTemplate = nullptr;
  DialogTemplateFree freeTemplate = nullptr;

 protected:
  void FreeTemplate();
};

// Builds an empty Dialog in the given object (base constructor, endCode,
// focus fields, procedure and template cleared). Returns dialog.
Dialog* ConstructDialog(Dialog* dialog, Window* parent, int32_t id, int32_t x, int32_t y,
                        int32_t width, int32_t height, uint32_t style, uint32_t frameColour,
                        uint32_t backColour);

// Runs the dialog until EndDialog or Escape; returns endCode - 1 (Escape: 0),
// or 0 at once when the dialog has no controls.
int32_t DoModal(Dialog* dialog, DialogProc dialogProc);
void EndDialog(Dialog* dialog, int32_t code);
int32_t GetFocusId(const Dialog* dialog);
Window* GetItem(const Dialog* dialog, int32_t id);
MsgArg SendItemMessage(Dialog* dialog, int32_t id, uint32_t message, MsgArg a = 0, MsgArg b = 0);
void AddControl(Dialog* dialog, Window* control);
// Base name of the dialog background pictures ("%s%d.tga" by depth parity);
// null for the plain background colour. The name is copied.
void SetDialogBackground(const char* name);
const char* GetDialogBackground();

void SetRadioGroup(Dialog* dialog, int32_t firstId, int32_t lastId, int32_t selectedId);
int32_t GetRadioGroup(Dialog* dialog, int32_t firstId, int32_t lastId);

// Writes the top-left 640 x 480 of the screen to "SCREEN.TGA".
void SaveScreenshot();

// Clears the dialog module's process-wide state (background name), for tests.
void ResetDialogState();
