// The event queue: the one place where system input becomes the toolkit's
// events, plus window timers and the background tick handlers.
//
// The toolkit's modal loop asks GetEvent for the next event. Queued keyboard
// and mouse input comes first, then a due timer, then a synthetic mouse move
// after 10 ms of quiet, so hover effects work without system move messages.
// Message numbers are the desktop's own: 256 key down, 257 key up, 275 timer,
// 512 mouse move, 513-521 mouse buttons.
#pragma once

#include <cstdint>

// Message numbers of events (the same numbers as the toolkit's MSG_ input
// messages).
enum : uint16_t {
  EV_KEYDOWN = 256,
  EV_KEYUP = 257,
  EV_TIMER = 275,
  EV_MOUSEMOVE = 512,
  EV_LBUTTONDOWN = 513,
  EV_LBUTTONUP = 514,
  EV_LBUTTONDBLCLK = 515,
  EV_RBUTTONDOWN = 516,
  EV_RBUTTONUP = 517,
  EV_RBUTTONDBLCLK = 518,
  EV_MBUTTONDOWN = 519,
  EV_MBUTTONUP = 520,
  EV_MBUTTONDBLCLK = 521,
};

// Bits of EventQueue::modifiers, also bits 8-15 of a key event's x.
enum : uint32_t {
  MOD_RSHIFT = 0x0100,
  MOD_RCTRL = 0x0200,
  MOD_RALT = 0x0400,
  MOD_LSHIFT = 0x0800,
  MOD_LCTRL = 0x1000,
  MOD_LALT = 0x2000,
  MOD_CAPSLOCK = 0x4000,
  MOD_NUMLOCK = 0x8000,
  MOD_SHIFT = 0x0900,  // either Shift
  MOD_CTRL = 0x1200,   // either Ctrl
  MOD_ALT = 0x2400,    // either Alt
};

// Key code word (x of a key event): bits 0-6 the set-1 scan code, bit 7 the
// extended flag, bits 8-15 the modifiers after this key's own change.
constexpr int32_t KEY_SCAN_MASK = 0x7F;
constexpr int32_t KEY_EXTENDED = 0x80;

struct InputEvent {
  void* target = nullptr;  // 0 for keyboard and mouse input; a timer's owner
  uint16_t message = 0;
  int32_t x = 0;  // mouse: client x; keys: the key code word
  int32_t y = 0;  // mouse: client y; keys: the character or 0
};

constexpr int EVENT_RING_SIZE = 100;

struct EventQueue {
  int32_t head = -1;  // oldest event; -1 when empty
  int32_t tail = 0;   // where the next one goes; full when head == tail
  uint32_t modifiers = 0;
  uint32_t lastEventTime = 0;
  uint32_t buttons = 0;  // 1 left, 2 right, 4 middle
  InputEvent events[EVENT_RING_SIZE];

  // Alt handling: 0 none; bit 7 right Alt, bits 0-6: 1 before and 2 after
  // the Alt key-down event was queued.
  uint32_t altPending = 0;
  bool holding = false;  // a system message is kept back (the Alt key-down)
  uint32_t heldMessage = 0;
  uint32_t heldKeyData = 0;
  int idleCalls = 0;  // GetEvent calls in a row that found nothing
};

// The one queue, made by CreateEventQueue (the main window does that).
extern EventQueue* gEventQueue;

// Builds the queue: empty ring, the lock keys read from the system, the
// software cursor (8192-byte buffers) and the 10 ms timer resolution
// ("Error setting Timer resolution" through FatalExit when refused).
EventQueue* CreateEventQueue();

// 1 with the next event, 0 when there is none yet. May sleep a little when
// called idle several times in a row (never past a due timer or the 11 ms
// mouse report).
int GetEvent(EventQueue* queue, void** target, uint32_t* message, int32_t* x, int32_t* y);
// Drains the system queue into the ring. Always 0.
int PumpMessages(EventQueue* queue);

// Results of TranslateKey.
enum : int {
  KEY_CONSUMED = 0,
  KEY_PASS_ON = 1,
  KEY_HOLD = 2,
  KEY_RELEASE = 3,
};
// keyData in the system's layout (repeat count 0-15, scan 16-22, extended
// 24); message one of PM_KEYDOWN, PM_KEYUP, PM_SYSKEYDOWN, PM_SYSKEYUP.
int TranslateKey(EventQueue* queue, uint32_t keyData, uint32_t message);

// Drops input events (target 0) from the head.
void FlushInput(EventQueue* queue);

// Adds an event at the tail; false when the ring is full.
bool QueueEvent(EventQueue* queue, void* target, uint16_t message, int32_t x, int32_t y);
int QueuedEventCount(const EventQueue* queue);

// ---- timers ------------------------------------------------------------

struct TimerRecord {
  TimerRecord* next = nullptr;
  uint32_t period = 0;  // ms
  uint32_t lastFired = 0;
  void* owner = nullptr;
};

// Fills the record (last firing = now) and appends it. The record belongs to
// the caller; one that RemoveOwnerTimers may meet must come from new.
TimerRecord* AddTimer(TimerRecord* record, void* owner, uint32_t period);
TimerRecord* RemoveTimer(TimerRecord* record);
// Unlinks and deletes every record of the owner.
void RemoveOwnerTimers(void* owner);

// ---- tick handlers -----------------------------------------------------

using TickHandler = void (*)();
constexpr int MAX_TICK_HANDLERS = 8;
// 1, or 0 when eight are registered.
int AddTickHandler(TickHandler handler);
void RemoveTickHandler(TickHandler handler);
void RunTickHandlers();
// Runs the handlers when more than 35 ms have passed since their last run.
void ServiceTicks();
// True while ServiceTicks is running the handlers.
bool InServiceTicks();

// Back to the start: no queue, no timers, no handlers. For tests.
void ResetEventState();
