// The toolkit's base object, the Window, and the process-wide window state.
//
// Every element on the screen (dialogs, controls, the map view) is a Window.
// A class is a C++ class whose six virtual functions are, in this order,
// Show, Hide, Destroy, Handle, Draw and ClassName; a subclass overrides the
// ones it needs and calls Window::Handle for the default message handling.
// Windows talk only through numbered messages delivered synchronously by
// SendMessage; a per-window `handler`, when set, replaces the class's Handle.
//
// Message arguments and results are pointer-sized: several messages carry a
// pointer (a clip rectangle, an owner-draw record, a text) in `b`, and a few
// return one. Values that the messages define as 32-bit fit unchanged.
//
// Construction: `new Button(parent, ...)` or a Window on the stack built with
// its constructor; `ConstructWindow` initialises an object made with the
// default constructor (the dialog loader builds its Dialog that way).
// `Destroy(flags)` is the destructor of the window system (unlink from the
// registry, free the children list and the extra block); with flags & 2 it
// also deletes the object. A window that is simply deleted, or leaves scope,
// is torn down the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/lists.h"
#include "graphics/gfx.h"  // WindowRect

// ---- messages ------------------------------------------------------------

using MsgArg = intptr_t;

enum : uint32_t {
  MSG_KEYDOWN = 256,  // a = scan code | 0x80 extended | modifier bits, b = character
  MSG_KEYUP = 257,
  MSG_TIMER = 275,
  MSG_MOUSEMOVE = 512,  // a = x, b = y (screen pixels)
  MSG_LBUTTONDOWN = 513,
  MSG_LBUTTONUP = 514,
  MSG_LBUTTONDBLCLK = 515,
  MSG_RBUTTONDOWN = 516,
  MSG_RBUTTONUP = 517,
  MSG_RBUTTONDBLCLK = 518,
  MSG_MBUTTONDOWN = 519,
  MSG_MBUTTONUP = 520,
  MSG_MBUTTONDBLCLK = 521,

  MSG_INIT = 1025,
  MSG_SETFOCUS = 1026,   // b = the window becoming active (SetActiveWindow) or 0
  MSG_KILLFOCUS = 1027,  // b = the window becoming active or 0
  MSG_DRAW = 1028,       // the frame
  MSG_PAINT = 1029,      // the face; a = 1 when b points to a clip WindowRect
  MSG_CHANGED = 1030,    // a = control id, b = new value
  MSG_CLICKED = 1031,    // a = control id, b = value
  MSG_GETHOTKEY = 1032,
  MSG_ACTIVATE = 1033,
  MSG_SETHOTKEY = 1034,
  MSG_HITTEST = 1035,     // a = x, b = y
  MSG_ERASEBKGND = 1036,  // as MSG_PAINT, offered to a DialogProc
  MSG_NEXTFOCUS = 1037,
  MSG_FOCUSID = 1038,
  MSG_ENABLE = 1039,   // a = 0: repaint now
  MSG_DISABLE = 1040,  // a = 0: repaint now
  MSG_UNAVAILABLE = 1041,
  MSG_OWNERDRAW = 1042,  // a = control id, b = OwnerDrawRecord*
  MSG_RIGHTCLICK = 1043,
  MSG_SHOW = 1044,  // a = 1 show / 0 hide, b = MSG_SHOW_NO_REPAINT to skip repainting
  MSG_MOVE = 1045,  // a, b = new x, y (layout units)
  MSG_SIZE = 1046,  // a, b = new width, height (layout units)
  MSG_CANCELPRESS = 1047,
  MSG_GETSTATE = 1281,
  MSG_SETSTATE = 1282,
  MSG_SETCOUNT = 1283,
  // 1284 .. 1296: messages of the edit field and the list box.
};

constexpr MsgArg MSG_SHOW_NO_REPAINT = 0xFEDC;

// Key messages: a = scan code (KEY_SCAN_MASK), KEY_EXTENDED and the modifier
// bits MOD_... of editor/event.h; b = the character or 0.

// ---- style bits ----------------------------------------------------------
// The low byte is class specific; these are the common ones.

constexpr uint32_t WS_KEEPUNDER = 0x0001;   // Dialog: the screen under it is not repainted on close
constexpr uint32_t WS_REPAINTALL = 0x0004;  // Dialog: the whole screen is repainted on close
constexpr uint32_t WS_HIDDEN = 0x0400;
constexpr uint32_t WS_NOTABSTOP = 0x0800;
constexpr uint32_t WS_DISABLED = 0x1000;
constexpr uint32_t WS_GREYED = 0x2000;  // drawn shaded; a dialog paints such children last
constexpr uint32_t WS_NODRAW = 0x4000;
constexpr uint32_t WS_FOCUSMARK = 0x8000;

// ---- the Window ----------------------------------------------------------

class Window;
using WindowHandler = MsgArg (*)(Window* window, uint32_t message, MsgArg a, MsgArg b);

class Window {
 public:
  // A blank window, not yet in the registry; ConstructWindow makes it live.
  Window();
  // ConstructWindow(this, ...).
  Window(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
         uint32_t style, uint32_t frameColour, uint32_t backColour);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The six class operations, in their fixed order.
  virtual void Show(int redraw);
  virtual void Hide();
  virtual void Destroy(int flags);
  // self is `this`; window is the window the message is for (they differ only
  // when a moved window erases the area it left through its parent).
  virtual MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b);
  virtual void Draw();
  virtual const char* ClassName() const;

  WindowRect Rect() const { return WindowRect{x, y, width, height}; }
  bool Registered() const { return registered_; }

  List* children = nullptr;  // not owning; created on the first child
  Window* parent = nullptr;
  int32_t reserved = 0;
  Window* captureLink = nullptr;
  WindowHandler handler = nullptr;
  Window* nextWindow = nullptr;  // registry chain, starts at the root window
  void* extra = nullptr;         // AllocExtra block, owned
  uint8_t shown = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0;
  uint32_t frameColour = 0;
  uint32_t backColour = 0;
  int32_t hotKey = 0;
  int32_t id = 0;
  int32_t depth = 0;

 protected:
  // The window system's part of destruction; safe to call twice.
  void TearDownWindow();

 private:
  friend Window* ConstructWindow(Window*, Window*, int32_t, int32_t, int32_t, int32_t, int32_t,
                                 uint32_t, uint32_t, uint32_t);
  bool registered_ = false;
};

// Initialises the base fields (all links null, shown = 0, hotKey = 0), converts
// x/width with ToLayoutX and y/height with ToLayoutY, takes the active window
// as parent when none is given, appends the window to the registry and
// computes its depth. Returns window.
Window* ConstructWindow(Window* window, Window* parent, int32_t id, int32_t x, int32_t y,
                        int32_t width, int32_t height, uint32_t style, uint32_t frameColour,
                        uint32_t backColour);

// Synchronous delivery. A null window goes to the capture-stack top when that
// is not the root window, else to the active window; 0 when there is neither.
MsgArg SendMessage(Window* window, uint32_t message, MsgArg a = 0, MsgArg b = 0);
// The same, for events taken from the event queue by the modal loop.
MsgArg DispatchEvent(Window* window, uint32_t message, MsgArg a = 0, MsgArg b = 0);

// ---- active window, window stack, capture --------------------------------

Window* SetActiveWindow(Window* window);  // returns the previous active window
void RestoreActiveWindow(int flags);      // flags & 1: no kill-focus to the current one
Window* GetActiveWindow();
Window* GetRootWindow();
void PushCapture(Window* window);
void PopCapture(Window* window);
Window* GetCaptureTop();

// ---- small accessors -----------------------------------------------------

void* AllocExtra(Window* window, size_t size);  // zeroed, replaces any previous block
int32_t SetHotKeyValue(Window* window, int32_t value);
bool IsVisible(const Window* window);
Window* GetParent(const Window* window);
uint32_t GetStyle(const Window* window);
uint32_t ClearStyle(Window* window, uint32_t bits);  // returns the new style
uint32_t SetStyle(Window* window, uint32_t bits);

// ---- layout units --------------------------------------------------------
// Above 15000: (v - 20000) character cells. Then above 5000: (v - 10000)
// low-resolution pixels, doubled on a 640-wide (X) or >= 400-line (Y) screen.
int32_t ToLayoutX(int32_t v);
int32_t ToLayoutY(int32_t v);

// ---- repainting ------------------------------------------------------------

// Repaints a screen area (null: every window completely): the active window,
// then the stacked windows from the most recent, each only where nothing
// above it covers it.
void RepaintRegion(const WindowRect* rect);
// Paints the part of piece that no more recent window of the stack (and,
// unless activeDone, the active window) covers.
void PaintUncovered(const WindowRect& piece, Window* window, int activeDone);

// ---- rectangle helpers -----------------------------------------------------

bool PointInRect(const WindowRect& r, int32_t px, int32_t py);
bool RectsIntersect(const WindowRect& a, int32_t x, int32_t y, int32_t width, int32_t height);
bool IntersectRect(const WindowRect& a, const WindowRect& b, WindowRect* out);
void UnionRect(const WindowRect& a, const WindowRect& b, WindowRect* out);
// Parts of a outside b: band above, band below, left part, right part; the
// non-empty ones are written to out. Returns how many (0..4); a itself when
// the two do not overlap.
int SubtractRect(const WindowRect& a, const WindowRect& b, WindowRect out[4]);

// ---- drawing helpers -------------------------------------------------------

// Halves the brightness of a screen rectangle, taking the pixels from source
// (width x height, display layout) or, when null, from the screen itself.
// 0 when the buffer cannot be allocated.
int ShadeRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint16_t* source);
// Layout units; light on the left and top, shadow on the bottom and right,
// `distance` pixels outside the rectangle, corner colour on the bottom-left
// and top-right corner pixels.
void DrawBevel(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t light, uint32_t shadow,
               uint32_t corner, int32_t distance);
// The toolkit's bevel at distance, raised (light top-left) or sunken.
void DrawToolkitBevel(const WindowRect& r, bool raised, int32_t distance);

// ---- text ------------------------------------------------------------------

struct Font;  // graphics/font.h

struct TextLine {
  const char* start = nullptr;
  int16_t length = 0;  // characters as DrawText counts them: '~' marks not included
};

// Breaks text into at most maxLines lines of at most maxWidth pixels. A '~'
// takes no width (it marks the hot-key character after it). Returns the line
// count; widest receives the widest line's width when not null.
int WrapText(const char* text, TextLine* lines, int32_t maxWidth, int32_t maxLines, int32_t* widest,
             const Font* font, int keepSpaces);
// Width of a line as drawn by the toolkit ('~' takes no width).
int32_t CaptionWidth(const char* text, int32_t length, const Font* font);
// Draws one line whose '~' marks the next character as the hot key (drawn in
// hotColour); (x, y) is the line's top-left corner.
void DrawCaption(int32_t x, int32_t y, const char* text, int32_t length, uint32_t colour,
                 uint32_t hotColour, const Font* font);

// Formats one number into out (always terminated, cut to size): the format's
// first integer conversion (d, i or u, with flags, a width and l/h) takes the
// value and "%%" gives a percent sign; anything else is copied as it stands,
// so a format from a resource file can never read an argument that is not
// there. A null format is "%d". Returns the length written.
int FormatToolkitNumber(char* out, size_t size, const char* format, long value);

// Loads "CHAR%d%d" (both numbers doubled when the main font is 16 rows high)
// as the small toolkit font.
void SetToolkitFont(int32_t cellWidth, int32_t cellHeight);
const Font* GetToolkitFont();
// The main (default) font, and its cell size (12 x 16 until the display
// sets it).
const Font* ToolkitMainFont();
int32_t ToolkitCellWidth();
int32_t ToolkitCellHeight();

// ---- colours, hooks and the string table ---------------------------------

void SetBevelColours(uint32_t light, uint32_t shadow, uint32_t corner);
uint32_t GetHotKeyColour();
void SetHotKeyColour(uint32_t colour);

// Replaces the class Draw in the base MSG_DRAW handling when set.
using FramePainter = void (*)(int32_t left, int32_t top, int32_t right, int32_t bottom,
                              int32_t depth);
// Called before a modal dialog, message box or progress box is shown.
using PlacementHook = void (*)(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void SetFramePainter(FramePainter painter);
void SetPlacementHook(PlacementHook hook);

struct StringTable;  // resfiles/resfiles.h
// Loads the toolkit's string table ("WindowMess" of the named resource file).
bool LoadToolkitStrings(const char* resourceFile);
// The text of a toolkit string, "(null)" when it is absent.
const char* ToolkitString(int32_t id);
// Test hook: a text that takes precedence over the loaded table (null removes it).
void SetToolkitStringOverride(int32_t id, const char* text);

// Process-wide window state; fields are public so that the toolkit's modules
// and tests can see them, but change them only through the functions above.
struct ToolkitState {
  Window* root = nullptr;
  Window* active = nullptr;
  List* windowStack = nullptr;  // windows that were active before, oldest first
  Window* captureTop = nullptr;
  Window* registryHead = nullptr;  // the root window once it exists
  Window* registryTail = nullptr;

  uint32_t bevelLight = 0x7FFF;
  uint32_t bevelShadow = 0;
  uint32_t bevelCorner = 0x3DEF;
  uint32_t hotKeyColour = 0xFF;
  const Font* smallFont = nullptr;

  FramePainter framePainter = nullptr;
  PlacementHook placement = nullptr;

  // The toolkit's string table: the one LoadToolkitStrings loaded, or one the
  // application loaded and keeps alive (set it here at start-up).
  StringTable* strings = nullptr;
};
ToolkitState& ToolkitGlobals();

// Builds the root window (start-up). Safe to call again: the windows start
// afresh, while the strings, colours, small font and hooks already set stay.
void InitWindowSystem();
// Forgets every window and stack and puts the defaults back, for tests.
void ResetWindowSystem();
