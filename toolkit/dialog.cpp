/*
 * Keeps a dialog's controls in a ring list, routes input to them and runs the dialog modally until
 * it has an end code. DoModal pulls events and dispatches them; Dialog::Handle offers a message to
 * the dialogProc first and, if that answers 0, passes keys, mouse and repaints to the routing
 * functions here. These share focusControl, currentControl and the list cursor, which normally
 * move together, so change focus through the helpers. The front of the list is tabbed and
 * hit-tested first but painted last, so it lies on top. One background name serves all dialogs.
 */
#include "toolkit/dialog.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/gfx.h"
#include "graphics/tga_disp.h"
#include "platform/scancodes.h"
#include "system/caret.h"
#include "system/display.h"
#include "system/event.h"
#include "toolkit/msgbox.h"
#include "toolkit/tk_sys.h"

namespace {

struct DialogModuleState {
  std::string background;
  bool haveBackground = false;
};
DialogModuleState g_dialog;

// A snapshot of the controls: handlers may add, walk or reposition the list
// while the dialog walks it, so the dialog's own walks never use its cursor.
std::vector<Window*> Controls(const Dialog* d) {
  std::vector<Window*> out;
  // A list whose self pointer does not point back to it counts as having no controls. Only
  // pointers are copied, so a control must outlive the walk that uses it.
  if (!d->children || d->children->self != d->children) return out;
  const ListNode* head = &d->children->ring;
  for (const ListNode* n = head->next; n != head; n = n->next) {
    out.push_back(static_cast<Window*>(n->data));
  }
  return out;
}

bool Unavailable(const Window* c) { return (c->style & (WS_HIDDEN | WS_DISABLED)) != 0; }

// Slot in hotKeys: letters of either case take 0 to 25, digits 26 to 35, so 'q' gives 16 and '7'
// gives 33. The range test comes first because toupper is undefined for other negative or large
// values; a control's "no key" answer of 0 becomes -1.
int HotKeyIndex(MsgArg character) {
  if (character < 0 || character > 255) return -1;
  int c = std::toupper(static_cast<int>(character));
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  return -1;
}

// MSG_NEXTFOCUS and AdvanceToNextEdit continue from the list cursor, so it has to follow each
// focus change.
void PlaceCursorOn(Dialog* d, Window* c) {
  if (d->children && c) ListFind(d->children, c);
}

// Kill-focus to the old focus, set-focus to the new one; both fields follow.
void MoveFocus(Dialog* d, Window* c) {
  if (!c) return;
  if (c == d->focusControl && c == d->currentControl) {
    PlaceCursorOn(d, c);
    return;
  }
  // currentControl alone may differ, since MSG_FOCUSID can point it at a disabled control; the
  // focus holder then gets set-focus again without a kill-focus.
  if (d->focusControl && d->focusControl != c) SendMessage(d->focusControl, MSG_KILLFOCUS, 0, 0);
  SendMessage(c, MSG_SETFOCUS, 0, 0);
  d->focusControl = d->currentControl = c;
  PlaceCursorOn(d, c);
}

// Only a control that is greyed yet visible gets an answer. The dialogProc can return nonzero to
// MSG_UNAVAILABLE to suppress the box; without that Dialog::Handle ends in 0 and the box appears.
MsgArg HandleUnavailable(Dialog* d, Window* c) {
  if ((c->style & WS_GREYED) && !(c->style & WS_HIDDEN)) {
    if (d->Handle(d, MSG_UNAVAILABLE, c->id, 0) == 0) {
      ShowMessageBox(d, MB_DONE, ToolkitString(31001));
    }
  }
  return 0;
}

MsgArg ActivateControl(Dialog* d, Window* c) {
  if (Unavailable(c)) return HandleUnavailable(d, c);
  MoveFocus(d, c);
  SendMessage(c, MSG_ACTIVATE, 0, 0);
  return 0;
}

bool Tabbable(const Window* c) { return !(c->style & (WS_HIDDEN | WS_NOTABSTOP | WS_DISABLED)); }

void TabFocus(Dialog* d, bool backwards) {
  std::vector<Window*> controls = Controls(d);
  int n = static_cast<int>(controls.size());
  if (n == 0) return;
  int at = -1;
  for (int i = 0; i < n; ++i) {
    if (controls[i] == d->focusControl) at = i;
  }
  for (int step = 1; step <= n; ++step) {
    int i;
    // With no focused control in the list, forward starts at index 0 and backwards at n - 1.
    if (at < 0) {
      i = backwards ? n - step : step - 1;
    } else {
      // C++ keeps the sign of the dividend in %, hence the added n: from index 0 of 4 backwards,
      // -1 % 4 is -1, and (-1 + 4) % 4 is 3.
      i = ((at + (backwards ? -step : step)) % n + n) % n;
    }
    Window* c = controls[i];
    if (c == d->focusControl) return;  // came back: nothing changes
    if (Tabbable(c)) {
      MoveFocus(d, c);
      return;
    }
  }
}

// The order of the tests is the priority of the keys. A result of 1 is given for a screenshot, a
// key the menu bar took, and Escape; the rest answer 0.
MsgArg RouteKey(Dialog* d, MsgArg a, MsgArg b) {
  if ((a & MOD_CTRL) && b == '~') {
    SaveScreenshot();
    return 1;
  }
  if ((a & KEY_SCAN_MASK) == SCAN_F10 || (a & MOD_ALT)) {
    for (Window* c : Controls(d)) {
      if (std::strcmp(c->ClassName(), "MENUBAR") != 0) continue;
      if (Unavailable(c)) {
        HandleUnavailable(d, c);
      } else if (SendMessage(c, MSG_KEYDOWN, a, b)) {
        // Focus moves only after the menu bar has accepted the key. If it declines or is
        // unavailable, the key goes on through the tests below, and no second menu bar is asked.
        if (c != d->currentControl) MoveFocus(d, c);
        return 1;
      }
      break;
    }
  }
  if (b == 9) {
    TabFocus(d, (a & MOD_SHIFT) != 0);
    return 0;
  }
  if (b == 27) {
    if (d->focusControl) SendMessage(d->focusControl, MSG_KILLFOCUS, 0, 0);
    // The stored code is one above the result, so Escape makes DoModal return 0.
    d->endCode = 1;
    d->ended = true;
    return 1;
  }
  int hot = HotKeyIndex(b);
  // With Alt a hot key beats the current control. Without it the control is asked first, so a
  // field that takes typed letters keeps them, while a focused Button, which answers only Enter
  // and Space, lets 'n' fall through to the hot key.
  if ((a & MOD_ALT) && hot >= 0 && d->hotKeys[hot]) return ActivateControl(d, d->hotKeys[hot]);
  if (d->currentControl && SendMessage(d->currentControl, MSG_KEYDOWN, a, b)) return 0;
  if (hot >= 0 && d->hotKeys[hot]) return ActivateControl(d, d->hotKeys[hot]);
  return 0;
}

void RouteMouse(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  // The right and bottom edges count as inside here.
  if (a < d->x || a > d->x + d->width || b < d->y || b > d->y + d->height) return;
  for (Window* c : Controls(d)) {
    // The first control that reports a hit ends the search, even when it is unavailable. A bitmask
    // control answers 0 on its flagged pixels, so the pointer reaches whatever comes later in the
    // list.
    if (SendMessage(c, MSG_HITTEST, a, b) != 1) continue;
    if (!Unavailable(c)) {
      if (c != d->currentControl) MoveFocus(d, c);
      // Moves are excluded so that mere hovering brings up no message. Statics are excluded
      // because their constructor greys them, and a click on a label would otherwise report it as
      // unavailable.
      SendMessage(c, message, a, b);
    } else if (message != MSG_MOUSEMOVE && (c->style & WS_GREYED) && !(c->style & WS_HIDDEN) &&
               std::strcmp(c->ClassName(), "STATIC") != 0) {
      HandleUnavailable(d, c);
    }
    return;
  }
}

// Widens the control by 2 pixels on each side, so x 10 with width 20 is tested as x 8 with width
// 24, and a clip touching only that margin still redraws it.
bool Meets(const Window* c, const WindowRect& clip) {
  return RectsIntersect(clip, c->x - 2, c->y - 2, c->width + 4, c->height + 4);
}

// b points to a rectangles, or is null for the whole dialog; a of 0 draws every control in one
// pass. The background is painted once, before the passes push their own clips, so a caller
// wanting it limited must push a clip first, as StaticControl::Repaint does.
void FullRepaint(Dialog* d, MsgArg a, MsgArg b) {
  PointerHidden hidden;
  if (!(d->dialogProc && d->dialogProc(d, MSG_ERASEBKGND, a, b))) {
    bool drawn = false;
    if (g_dialog.haveBackground) {
      char name[300];
      // The nesting depth picks picture 0 or 1 by parity; the added 2 keeps a negative depth in
      // range, so -1 gives 1, as 3 does.
      std::snprintf(name, sizeof name, "%s%d.tga", g_dialog.background.c_str(),
                    ((d->depth % 2) + 2) % 2);
      drawn = DrawTga(name, d->x, d->y, d->width, d->height, 0, 0, true, false) == 0;
    }
    // A missing picture leaves the plain colour rather than what lay below.
    if (!drawn) FillRect(d->x, d->y, d->width, d->height, static_cast<uint16_t>(d->backColour));
  }
  TkServiceTicks();
  const WindowRect* rects = reinterpret_cast<const WindowRect*>(b);
  int passes = (rects && a > 0) ? static_cast<int>(a) : 1;
  bool every = (a == 0);
  for (int i = 0; i < passes; ++i) {
    WindowRect clip = rects ? rects[i] : d->Rect();
    if (rects) PushNewClipRect(clip);
    std::vector<Window*> controls = Controls(d);
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
      Window* c = *it;
      if (!every && !Meets(c, clip)) continue;
      SendMessage(c, MSG_DRAW, 0, 0);
      // Greyed controls get only their frame here. Their faces wait until the dialogProc has
      // painted, so they go on top of what it drew.
      if (!(c->style & WS_GREYED)) SendMessage(c, MSG_PAINT, 1, reinterpret_cast<MsgArg>(&clip));
    }
    if (d->dialogProc) d->dialogProc(d, MSG_PAINT, a, b);
    // The dialogProc may have changed the list while painting, so it is read again.
    controls = Controls(d);
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
      Window* c = *it;
      if (!(c->style & WS_GREYED)) continue;
      if (!every && !Meets(c, clip)) continue;
      SendMessage(c, MSG_PAINT, 1, reinterpret_cast<MsgArg>(&clip));
    }
    if (rects) PopClip();
  }
}

// a and b are the new top left corner. The offset is taken before anything moves: a dialog going
// from x 100 to 130 shifts a control at 110 to 140.
MsgArg MoveDialog(Dialog* d, MsgArg a, MsgArg b) {
  int32_t dx = static_cast<int32_t>(a) - d->x, dy = static_cast<int32_t>(b) - d->y;
  if (dx == 0 && dy == 0) return 1;
  for (Window* c : Controls(d)) {
    // Noted before Hide, so that a control that was not visible stays that way after the move.
    bool visible = IsVisible(c);
    c->Hide();
    SendMessage(c, MSG_MOVE, c->x + dx, c->y + dy);
    if (visible) c->Show(0);
  }
  // The qualified call is needed: a virtual one would come back through Dialog::Handle to
  // MoveDialog and recurse.
  return d->Window::Handle(d, MSG_MOVE, a, b);
}

// Looks only at the control after the cursor, wrapping past the ring's header, and does not search
// further. It must be enabled, have a class name starting with "EDIT" and carry style bit 0x40; b
// is handed to it with MSG_SETSTATE before it gets the focus.
MsgArg AdvanceToNextEdit(Dialog* d, MsgArg b) {
  Window* candidate = nullptr;
  if (d->children) {
    ListNode* head = &d->children->ring;
    ListNode* n = d->children->cursor->next;
    if (n == head) n = head->next;
    if (n != head) candidate = static_cast<Window*>(n->data);
  }
  if (candidate && !(candidate->style & WS_DISABLED) &&
      std::strncmp(candidate->ClassName(), "EDIT", 4) == 0 && (candidate->style & 0x40)) {
    SendMessage(candidate, MSG_SETSTATE, 0, b);
    if (d->focusControl) SendMessage(d->focusControl, MSG_KILLFOCUS, 0, 0);
    SendMessage(candidate, MSG_SETFOCUS, 0, 0);
    SendMessage(candidate, MSG_KEYDOWN, SCAN_UP, 0);
    SendMessage(candidate, MSG_KEYUP, SCAN_UP, 0);
    // The key the full field passes on next must reach the new field.
    d->focusControl = d->currentControl = candidate;
    PlaceCursorOn(d, candidate);
    return 1;
  }
  // No suitable field follows, so the current control and cursor return to the one with the focus.
  d->currentControl = d->focusControl;
  PlaceCursorOn(d, d->focusControl);
  return 0;
}

}  // namespace

// ---- Dialog class --------------------------------------------------------------

Dialog::Dialog() = default;

Dialog::Dialog(Window* parentWindow, int32_t idValue, int32_t xv, int32_t yv, int32_t w, int32_t h,
               uint32_t styleBits, uint32_t frame, uint32_t back) {
  ConstructDialog(this, parentWindow, idValue, xv, yv, w, h, styleBits, frame, back);
}

Dialog::~Dialog() { FreeTemplate(); }

// The fields are cleared before the free function runs, so Destroy followed by the destructor
// frees the template once.
void Dialog::FreeTemplate() {
  DialogTemplate* t = dlgTemplate;
  DialogTemplateFree f = freeTemplate;
  dlgTemplate = nullptr;
  freeTemplate = nullptr;
  if (t && f) f(t);
}

void Dialog::Show(int redraw) {
  for (Window* c : Controls(this)) {
    if (!(c->style & WS_HIDDEN)) c->Show(0);
  }
  Window::Show(redraw);
}

void Dialog::Hide() {
  for (Window* c : Controls(this)) c->Hide();
  Window::Hide();
}

void Dialog::Destroy(int flags) {
  FreeTemplate();
  Window::Destroy(flags);
}

const char* Dialog::ClassName() const { return "DIALOG"; }

MsgArg Dialog::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  if (window != this) return Window::Handle(window, message, a, b);
  // MSG_PAINT is held back because FullRepaint calls the dialogProc itself, between the normal and
  // the greyed faces.
  if (message != MSG_PAINT && dialogProc) {
    if (MsgArg r = dialogProc(this, message, a, b)) return r;
  }
  switch (message) {
    case MSG_SETFOCUS:
    case MSG_KILLFOCUS:
      if (dialogProc) dialogProc(this, message, 0, 0);
      if (currentControl) SendMessage(currentControl, message, 0, 0);
      return 1;
    case MSG_PAINT:
      FullRepaint(this, a, b);
      return 1;
    case MSG_KEYDOWN:
      return RouteKey(this, a, b);
    case MSG_MOUSEMOVE:
    case MSG_LBUTTONDOWN:
    case MSG_LBUTTONDBLCLK:
    case MSG_RBUTTONDOWN:
    case MSG_RBUTTONDBLCLK:
    case MSG_MBUTTONDOWN:
    case MSG_MBUTTONDBLCLK:
      RouteMouse(this, message, a, b);
      return 0;
    case MSG_MOVE:
      return MoveDialog(this, a, b);
    case MSG_SETCOUNT:
      return AdvanceToNextEdit(this, b);
    case MSG_DRAW:
    case MSG_GETHOTKEY:
    case MSG_HITTEST:
    case MSG_SIZE:
      return Window::Handle(this, message, a, b);
    default:
      // Releases such as MSG_KEYUP and MSG_LBUTTONUP come here and go to the current control
      // without a hit test, so it can finish a press after the pointer has left it. Its answer is
      // dropped.
      if (currentControl) SendMessage(currentControl, message, a, b);
      return 0;
  }
}

// ---- interfaces ------------------------------------------------------------------

Dialog* ConstructDialog(Dialog* d, Window* parent, int32_t id, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t style, uint32_t frameColour, uint32_t backColour) {
  // Reads the old fields, so d must already be a constructed Dialog; a template left from earlier
  // use is freed before the fields are reset.
  if (d->dlgTemplate) {
    DialogTemplate* t = d->dlgTemplate;
    DialogTemplateFree f = d->freeTemplate;
    d->dlgTemplate = nullptr;
    if (f) f(t);
  }
  ConstructWindow(d, parent, id, x, y, width, height, style, frameColour, backColour);
  d->endCode = 0;
  d->ended = false;
  d->currentControl = d->focusControl = nullptr;
  d->dialogProc = nullptr;
  for (Window*& k : d->hotKeys) k = nullptr;
  d->dlgTemplate = nullptr;
  d->freeTemplate = nullptr;
  return d;
}

// Blocks until the dialog ends and returns the code given to EndDialog. d is still used after the
// loop, so a dialogProc must end the dialog rather than destroy it.
int32_t DoModal(Dialog* d, DialogProc proc) {
  ToolkitState& tk = ToolkitGlobals();
  TkPlaySound("s\\start1.wav");
  if (!(d->style & WS_NODRAW) && tk.placement) tk.placement(&d->x, &d->y, &d->width, &d->height);
  d->focusControl = d->currentControl = nullptr;
  std::vector<Window*> controls = Controls(d);
  // Leaves before the caret, mouse and active window are touched, so nothing needs restoring. The
  // 0 looks the same as Escape to the caller.
  if (controls.empty()) return 0;
  GS_ASSERT(gEventQueue != nullptr, "dialog");

  if (tk.active) SendMessage(tk.active, MSG_KILLFOCUS, 0, reinterpret_cast<MsgArg>(d));

  CaretState caret;
  SaveCaret(&caret);
  ResetCaret();
  MouseState mouse;
  SaveMouseState(&mouse);
  DefaultMouseImage();
  ResetMouse();
  for (Window*& k : d->hotKeys) k = nullptr;
  FlushInput(gEventQueue);

  // A key carries over to the following controls until another replaces it. A static "~Name" sets
  // slot 13 but may not own it, so the next control without a key of its own gets it. The first
  // owner of a slot keeps it.
  int pending = -1;
  for (Window* c : controls) {
    SendMessage(c, MSG_INIT, 0, 0);
    int k = HotKeyIndex(SendMessage(c, MSG_GETHOTKEY, 0, 0));
    if (k >= 0) pending = k;
    if (pending >= 0 && !d->hotKeys[pending] && std::strcmp(c->ClassName(), "STATIC") != 0) {
      d->hotKeys[pending] = c;
    }
  }

  // Set only now, so reports that controls send during their own MSG_INIT do not reach the
  // dialogProc.
  d->dialogProc = proc;
  if (proc) proc(d, MSG_INIT, 0, 0);

  // Read again because the dialogProc may have added controls in MSG_INIT. Those can take the
  // focus, but the hot keys were gathered before them.
  controls = Controls(d);
  Window* first = controls.empty() ? nullptr : controls.front();
  for (Window* c : controls) {
    if (!(c->style & (WS_NOTABSTOP | WS_DISABLED))) {
      first = c;
      break;
    }
  }
  d->focusControl = d->currentControl = first;
  PlaceCursorOn(d, first);

  d->Show(0);
  SendMessage(d, MSG_PAINT, 0, 0);
  TkServiceTicks();
  SendMessage(d, MSG_DRAW, 0, 0);
  SetActiveWindow(d);
  ShowMouse();

  // Both tests matter: EndDialog with -1 stores endCode 0, and only ended stops the loop. Neither
  // field is cleared here, so EndDialog called during MSG_INIT skips the loop entirely.
  while (d->endCode == 0 && !d->ended) {
    void* target = nullptr;
    uint32_t message = 0;
    int32_t ex = 0, ey = 0;
    if (GetEvent(gEventQueue, &target, &message, &ex, &ey)) {
      DispatchEvent(static_cast<Window*>(target), message, ex, ey);
    }
  }

  if (d->currentControl) SendMessage(d->currentControl, MSG_KILLFOCUS, 0, 0);
  if (d->dialogProc) {
    d->dialogProc(d, MSG_KILLFOCUS, 0, 0);
    // Called directly and not through Handle, so this MSG_MOVE only informs the dialogProc and
    // moves nothing.
    d->dialogProc(d, MSG_MOVE, 0, 0);
  }
  FlushInput(gEventQueue);
  // Hidden before the region is repainted, so that the repaint shows what lay below.
  d->Hide();
  RestoreMouseState(&mouse);
  RestoreCaret(&caret);

  if (!(d->style & WS_KEEPUNDER)) {
    SuspendCaret();
    if (d->style & WS_REPAINTALL) {
      RepaintRegion(nullptr);
    } else {
      WindowRect r = d->Rect();
      RepaintRegion(&r);
    }
    ResumeCaret();
    TkServiceTicks();
  }
  RestoreActiveWindow(1);
  return d->endCode - 1;
}

// Only marks the end; DoModal leaves once the event in hand has been dispatched. The code must be
// below INT32_MAX, or the addition overflows.
void EndDialog(Dialog* d, int32_t code) {
  d->endCode = code + 1;
  d->ended = true;
}

// Reports currentControl, which after MSG_FOCUSID may be a disabled control that never received
// the focus.
int32_t GetFocusId(const Dialog* d) { return d->currentControl ? d->currentControl->id : 0; }

Window* GetItem(const Dialog* d, int32_t id) {
  for (Window* c : Controls(d)) {
    if (c->id == id) return c;
  }
  return nullptr;
}

// MSG_NEXTFOCUS and MSG_FOCUSID act on the dialog's focus and do not use id to pick the target.
// For other messages, id 0 means the dialogProc, called without passing through Handle, or a
// control numbered 0 when there is no dialogProc.
MsgArg SendItemMessage(Dialog* d, int32_t id, uint32_t message, MsgArg a, MsgArg b) {
  if (message == MSG_NEXTFOCUS && d->children) {
    std::vector<Window*> controls = Controls(d);
    int n = static_cast<int>(controls.size());
    int at = -1;  // the cursor's control; -1 on the header
    ListNode* cursor = d->children->cursor;
    for (int i = 0; i < n; ++i) {
      if (cursor != &d->children->ring && cursor->data == controls[i]) at = i;
    }
    for (int step = 1; step <= n; ++step) {
      // With the cursor on the header, at is -1 and the first step gives index 0. If no control
      // qualifies, the message goes on to the ordinary delivery below.
      Window* c = controls[((at + step) % n + n) % n];
      if (c == d->focusControl) break;
      if (!(c->style & (WS_NOTABSTOP | WS_DISABLED))) {
        if (d->focusControl) SendMessage(d->focusControl, MSG_KILLFOCUS, 0, 0);
        SendMessage(c, MSG_SETFOCUS, 0, 0);
        d->focusControl = d->currentControl = c;
        PlaceCursorOn(d, c);
        return 1;
      }
    }
  } else if (message == MSG_FOCUSID) {
    Window* c = GetItem(d, static_cast<int32_t>(a));
    if (!c) return 0;
    // Made current even when disabled; the focus itself moves only to an enabled control.
    d->currentControl = c;
    if (!(c->style & WS_DISABLED) && c != d->focusControl) {
      if (d->focusControl) SendMessage(d->focusControl, MSG_KILLFOCUS, 0, 0);
      SendMessage(c, MSG_SETFOCUS, 0, 0);
      d->focusControl = c;
      PlaceCursorOn(d, c);
      return 1;
    }
    return 0;
  }
  if (id == 0 && d->dialogProc) {
    if ((message == MSG_DRAW || message == MSG_PAINT) && !IsVisible(d)) return 0;
    return d->dialogProc(d, message, a, b);
  }
  Window* c = GetItem(d, id);
  return c ? SendMessage(c, message, a, b) : 0;
}

void AddControl(Dialog* d, Window* control) {
  if (!control) return;
  if (!d->children) d->children = ListCreate();
  // Appending puts a later control behind earlier ones, both in tab order and on the screen.
  ListAppend(d->children, control);
}

// The name is a prefix that is copied: "back" leads to back0.tga and back1.tga. Null turns the
// picture off, which an empty name does not.
void SetDialogBackground(const char* name) {
  g_dialog.haveBackground = name != nullptr;
  g_dialog.background = name ? name : "";
}

// The pointer belongs to the module state and holds only until the background is set or reset.
const char* GetDialogBackground() {
  return g_dialog.haveBackground ? g_dialog.background.c_str() : nullptr;
}

// A selectedId outside the range clears the whole group. Keep statics out of the range: they take
// b of MSG_SETSTATE as their new text, and it is 0 here.
void SetRadioGroup(Dialog* d, int32_t firstId, int32_t lastId, int32_t selectedId) {
  for (int32_t id = firstId; id <= lastId; ++id) {
    SendItemMessage(d, id, MSG_SETSTATE, id == selectedId ? 1 : 0, 0);
  }
}

// Returns the lowest id with a nonzero state, or 0 when none is set; ids without a control answer
// 0 and are passed over.
int32_t GetRadioGroup(Dialog* d, int32_t firstId, int32_t lastId) {
  for (int32_t id = firstId; id <= lastId; ++id) {
    if (SendItemMessage(d, id, MSG_GETSTATE, 0, 0)) return id;
  }
  return 0;
}

void SaveScreenshot() {
  // The file is overwritten each time; a failure to write is not reported.
  SaveScreenTga("SCREEN.TGA");
}

void ResetDialogState() { g_dialog = DialogModuleState{}; }
