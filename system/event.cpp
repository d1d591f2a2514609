// The event queue, key translation, timers and tick handlers.
#include "system/event.h"

#include "base/fatal.h"
#include "platform/platform.h"
#include "platform/scancodes.h"
#include "system/caret.h"
#include "system/display.h"

// Stays null until CreateEventQueue allocates it. Calling that again refills the same object, so
// the pointer holds until ResetEventState deletes it.
EventQueue* gEventQueue = nullptr;

namespace {

// Characters of scan codes 0-88 (set 1, US layout).
constexpr int kTableSize = 89;
// Indexed by scan code, with 0 for keys that give no character. The pieces must stay split: joined
// to the next one, the \x1b escape would swallow the digits after it as more hex digits.
constexpr char kUnshifted[kTableSize + 1] =
    "\0\x1b"
    "1234567890-=\b\t"          // 2-15
    "qwertyuiop[]\r\0"          // 16-29
    "asdfghjkl;'`\0"            // 30-42
    "\\zxcvbnm,./\0*\0 \0"      // 43-58
    "\0\0\0\0\0\0\0\0\0\0\0\0"  // 59-70
    "789-456+1230."             // 71-83
    "\0\0\0\0\0";               // 84-88
// Must match kUnshifted position for position, as the same scan code indexes either table. The
// keypad row is equal in both, so Shift leaves it alone.
constexpr char kShifted[kTableSize + 1] =
    "\0\x1b"
    "!@#$%^&*()_+\b\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0"
    "|ZXCVBNM<>?\0*\0 \0"
    "\0\0\0\0\0\0\0\0\0\0\0\0"
    "789-456+1230."
    "\0\0\0\0\0";

// Timers and tick handlers live apart from the EventQueue, so CreateEventQueue can refill the
// queue without losing them.
struct EventState {
  TimerRecord* timers = nullptr;
  // The first handlerCount entries are in use, without gaps and in running order.
  TickHandler handlers[MAX_TICK_HANDLERS] = {};
  int handlerCount = 0;
  uint32_t lastTickRun = 0;
  bool inService = false;
};
EventState g;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsPassThrough(int scan) {
  return scan == SCAN_ESCAPE || scan == SCAN_SPACE || scan == SCAN_TAB || scan == SCAN_F4;
}

// Taking the last event sets head to -1, because head == tail already means full. With that event
// in slot 99 and tail at 0, head steps to 0, meets tail and becomes -1.
bool PopEvent(EventQueue* q, InputEvent* out) {
  if (q->head < 0) return false;
  *out = q->events[q->head];
  q->head = (q->head + 1) % EVENT_RING_SIZE;
  if (q->head == q->tail) q->head = -1;
  return true;
}

// Queues a mouse message; false when the ring was full.
bool QueueMouse(EventQueue* q, const PlatMessage& m, uint16_t message) {
  int32_t x = m.x & 0xFFFF;
  int32_t y = m.y & 0xFFFF;
  if (!QueueEvent(q, nullptr, message, x, y)) return false;
  MoveMouse(x, y);
  return true;
}

// Capture starts with the first button and ends with the last. For left down, right down, left up,
// buttons goes 1, 3, 2 and the mouse stays captured.
void ButtonDown(EventQueue* q, uint32_t bit) {
  if (q->buttons == 0) PlatCaptureMouse(true);
  q->buttons |= bit;
}

void ButtonUp(EventQueue* q, uint32_t bit) {
  q->buttons &= ~bit;
  if (q->buttons == 0) PlatCaptureMouse(false);
}

// The longest GetEvent may sleep without delaying a due timer or the
// synthetic mouse report.
uint32_t IdleWait(const EventQueue* q, uint32_t now) {
  // The mouse report falls due after 11 ms of quiet, so 4 ms after the last event 7 remain.
  int32_t wait = 11 - static_cast<int32_t>((now - q->lastEventTime) & 0x7FFFFFFF);
  for (TimerRecord* t = g.timers; t; t = t->next) {
    // Negative for an overdue timer, which the clamp below turns into no sleep.
    int32_t left = static_cast<int32_t>(t->period) - static_cast<int32_t>(now - t->lastFired);
    if (left < wait) wait = left;
  }
  if (wait < 0) wait = 0;
  if (wait > 10) wait = 10;
  return static_cast<uint32_t>(wait);
}

}  // namespace

// ---- the ring ------------------------------------------------------------

bool QueueEvent(EventQueue* q, void* target, uint16_t message, int32_t x, int32_t y) {
  if (q->head == q->tail) return false;  // full
  q->events[q->tail] = InputEvent{target, message, x, y};
  // An empty ring has no head yet; it must take the slot just filled before tail moves on.
  if (q->head < 0) q->head = q->tail;
  q->tail = (q->tail + 1) % EVENT_RING_SIZE;
  return true;
}

int QueuedEventCount(const EventQueue* q) {
  if (q->head < 0) return 0;
  // Head 98 and tail 3 give (3 - 98 + 100) % 100 = 5. A result of 0 can only mean full, since
  // empty has returned already.
  int n = (q->tail - q->head + EVENT_RING_SIZE) % EVENT_RING_SIZE;
  return n == 0 ? EVENT_RING_SIZE : n;
}

// Stops at the first event that has a target, so input queued behind it stays.
void FlushInput(EventQueue* q) {
  InputEvent e;
  while (q->head >= 0 && q->events[q->head].target == nullptr) PopEvent(q, &e);
}

EventQueue* CreateEventQueue() {
  if (!gEventQueue) gEventQueue = new EventQueue;
  EventQueue* q = gEventQueue;
  *q = EventQueue{};
  // TranslateKey only toggles the lock bits on a key press, so they have to start out equal to the
  // system's.
  if (PlatCapsLockOn()) q->modifiers |= MOD_CAPSLOCK;
  if (PlatNumLockOn()) q->modifiers |= MOD_NUMLOCK;
  q->lastEventTime = PlatTicks();
  InitMouseCursor(8192);
  if (!PlatSetTimerResolution(10)) FatalExit("Error setting Timer resolution");
  return q;
}

// ---- key translation -----------------------------------------------------

int TranslateKey(EventQueue* q, uint32_t keyData, uint32_t message) {
  int count = static_cast<int>(keyData & 0xFF);
  int scan = static_cast<int>((keyData >> 16) & 0x7F);
  bool extended = (keyData & (1u << 24)) != 0;
  bool up = message == PM_KEYUP || message == PM_SYSKEYUP;

  if (up) {
    if (scan == SCAN_LSHIFT) q->modifiers &= ~MOD_LSHIFT;
    if (scan == SCAN_RSHIFT) q->modifiers &= ~MOD_RSHIFT;
    if (scan == SCAN_CTRL) q->modifiers &= ~(extended ? MOD_RCTRL : MOD_LCTRL);
    if (scan == SCAN_ALT) q->modifiers &= ~(extended ? MOD_RALT : MOD_LALT);
  }

  char c = 0;
  if (scan < kTableSize) {
    c = (q->modifiers & MOD_SHIFT) ? kShifted[scan] : kUnshifted[scan];
    if ((q->modifiers & MOD_CAPSLOCK) && IsLetter(c)) c = kShifted[scan];
  }

  if (!up && c == 0) {
    // Sets a modifier on its first press and refuses auto-repeats while it is held. The count of 1
    // keeps a press to a single event.
    auto once = [&](uint32_t bit) {
      if (q->modifiers & bit) return false;
      q->modifiers |= bit;
      count = 1;
      return true;
    };
    switch (scan) {
      case SCAN_LSHIFT:
        if (extended || !once(MOD_LSHIFT)) return KEY_CONSUMED;
        break;
      case SCAN_RSHIFT:
        if (extended || !once(MOD_RSHIFT)) return KEY_CONSUMED;
        break;
      case SCAN_CTRL:
        if (!once(extended ? MOD_RCTRL : MOD_LCTRL)) return KEY_CONSUMED;
        break;
      case SCAN_ALT:
        if (!once(extended ? MOD_RALT : MOD_LALT)) return KEY_CONSUMED;
        break;
      case SCAN_CAPSLOCK:
        // Returns before the queueing below, so a lock key's press reaches the system but not the
        // ring.
        q->modifiers ^= MOD_CAPSLOCK;
        return KEY_PASS_ON;
      case SCAN_NUMLOCK:
        q->modifiers ^= MOD_NUMLOCK;
        return KEY_PASS_ON;
      default:
        break;
    }
  }

  // Extended keys share scan codes with the keypad but type nothing. With Num Lock off, keypad
  // digits and the point lose their character too, while - and + keep theirs.
  if (scan >= SCAN_KEYPAD_FIRST &&
      (extended || (!(q->modifiers & MOD_NUMLOCK) && (c == '.' || (c >= '0' && c <= '9')))))
    c = 0;

  uint16_t event = up ? EV_KEYUP : EV_KEYDOWN;

  // An Alt press is kept back until the next key shows whose it is. Alt+F4 goes to the system
  // whole; with another key the Alt event is queued first, then that key's own.
  if (q->altPending) {
    if (IsPassThrough(scan)) {
      // The held Alt and this key belong to the system's own shortcut.
      q->altPending = 0;
      return KEY_RELEASE;
    }
    if ((q->altPending & 0x7F) < 2) {
      QueueEvent(q, nullptr, EV_KEYDOWN,
                 static_cast<int32_t>(SCAN_ALT | (q->altPending & 0x80) | (q->modifiers & 0xFF00)),
                 0);
      // Moves from 1 to 2 so that further keys under the same Alt do not queue it again; right Alt
      // goes from 0x81 to 0x82.
      q->altPending = (q->altPending & 0x80) | 2;
    }
    if (up && scan == SCAN_ALT) q->altPending = 0;
  } else if (scan == SCAN_ALT) {
    if (!up) q->altPending = 1 | (extended ? 0x80u : 0u);
    return KEY_HOLD;
  }

  // A with left Shift held gives 30 | 0x0800 = 0x081E.
  int32_t x = scan | (extended ? KEY_EXTENDED : 0) | static_cast<int32_t>(q->modifiers & 0xFF00);
  for (int i = 0; i < count; ++i) {
    // A repeat count of 3 becomes three events; once the ring is full the rest are dropped.
    if (!QueueEvent(q, nullptr, event, x, static_cast<unsigned char>(c))) break;
  }
  return KEY_CONSUMED;
}

// ---- the system queue ----------------------------------------------------

int PumpMessages(EventQueue* q) {
  GS_ASSERT_AT(hMain, "hMain", "event", 222);
  PlatMessage m;
  while (PlatPeekMessage(&m)) {
    int result = KEY_CONSUMED;
    switch (m.message) {
      case PM_KEYDOWN:
      case PM_KEYUP:
      case PM_SYSKEYDOWN:
      case PM_SYSKEYUP:
        result = TranslateKey(q, m.keyData, m.message);
        break;
      case PM_MOUSEMOVE:
        QueueMouse(q, m, EV_MOUSEMOVE);
        break;
      case PM_LBUTTONDOWN:
      // A double-click message comes in place of the second press and is followed by a release, so
      // it must set the button bit as well.
      case PM_LBUTTONDBLCLK:
        ButtonDown(q, 1);
        QueueMouse(q, m, m.message == PM_LBUTTONDOWN ? EV_LBUTTONDOWN : EV_LBUTTONDBLCLK);
        break;
      case PM_RBUTTONDOWN:
      case PM_RBUTTONDBLCLK:
        ButtonDown(q, 2);
        QueueMouse(q, m, m.message == PM_RBUTTONDOWN ? EV_RBUTTONDOWN : EV_RBUTTONDBLCLK);
        break;
      case PM_MBUTTONDOWN:
      case PM_MBUTTONDBLCLK:
        ButtonDown(q, 4);
        QueueMouse(q, m, m.message == PM_MBUTTONDOWN ? EV_MBUTTONDOWN : EV_MBUTTONDBLCLK);
        break;
      case PM_LBUTTONUP:
        ButtonUp(q, 1);
        QueueMouse(q, m, EV_LBUTTONUP);
        break;
      case PM_RBUTTONUP:
        ButtonUp(q, 2);
        QueueMouse(q, m, EV_RBUTTONUP);
        break;
      case PM_MBUTTONUP:
        ButtonUp(q, 4);
        QueueMouse(q, m, EV_MBUTTONUP);
        break;
      default:
        result = KEY_PASS_ON;
        break;
    }
    if (result == KEY_PASS_ON) {
      PlatDispatchMessage(m);
    } else if (result == KEY_HOLD) {
      q->holding = true;
      q->heldMessage = m.message;
      q->heldKeyData = m.keyData;
    } else if (result == KEY_RELEASE) {
      // The kept-back Alt goes out before the current key, so the system sees them in the order
      // they were pressed.
      if (q->holding) {
        PlatMessage held;
        held.message = q->heldMessage;
        held.keyData = q->heldKeyData;
        q->holding = false;
        PlatDispatchMessage(held);
      }
      PlatDispatchMessage(m);
    }
    // The null text makes this the quiet way out: exit handlers run, but no message is given.
    if (m.message == PM_QUIT) FatalExit(nullptr);
  }
  return 0;
}

int GetEvent(EventQueue* q, void** target, uint32_t* message, int32_t* x, int32_t* y) {
  GS_ASSERT_AT(hMain, "hMain", "event", 345);
  BlinkCaret();
  if (g.handlerCount > 0) RunTickHandlers();
  PumpMessages(q);

  // Read after the handlers and the pump, so the time they took counts towards the timers.
  uint32_t now = PlatTicks();
  InputEvent e;
  if (PopEvent(q, &e)) {
    *target = e.target;
    *message = e.message;
    *x = e.x;
    *y = e.y;
    // Only queued input and the mouse report restart the quiet period. A timer event leaves it
    // alone, so a fast timer does not put off the mouse report.
    q->lastEventTime = now;
    q->idleCalls = 0;
    return 1;
  }
  for (TimerRecord* t = g.timers; t; t = t->next) {
    int32_t elapsed = static_cast<int32_t>(now - t->lastFired);
    if (elapsed < 0 || elapsed >= static_cast<int32_t>(t->period)) {
      *target = t->owner;
      *message = EV_TIMER;
      *x = elapsed;
      *y = static_cast<int32_t>(t->period);
      // Missed periods are not made up: a 100 ms timer met after 350 ms gives one event with x =
      // 350 and is next due 100 ms from now.
      t->lastFired = now;
      q->idleCalls = 0;
      return 1;
    }
  }
  if (((now - q->lastEventTime) & 0x7FFFFFFF) > 10) {
    int mx, my;
    PlatGetMousePosition(&mx, &my);
    *target = nullptr;
    *message = EV_MOUSEMOVE;
    *x = mx;
    *y = my;
    q->lastEventTime = now;
    q->idleCalls = 0;
    return 1;
  }
  // Nothing to do: after a few empty polls, wait for input (or until the
  // next timer or mouse report is due) instead of spinning a core.
  if (++q->idleCalls >= 3) {
    uint32_t wait = IdleWait(q, now);
    // Whatever ends the sleep is picked up by the next call; this one still returns 0.
    if (wait > 0) PlatWaitMessage(wait);
  }
  return 0;
}

// ---- timers --------------------------------------------------------------

TimerRecord* AddTimer(TimerRecord* record, void* owner, uint32_t period) {
  // A window activated twice adds its record twice: linked again, it would
  // cut the list behind it and point at itself, and GetEvent would walk it
  // forever. Adding an added record starts it afresh at the end instead.
  RemoveTimer(record);
  record->next = nullptr;
  record->period = period;
  record->lastFired = PlatTicks();
  record->owner = owner;
  // Walks the links rather than the records, so an empty list needs no special case.
  TimerRecord** p = &g.timers;
  while (*p) p = &(*p)->next;
  *p = record;
  return record;
}

// Only unlinks, never deletes. A record that is not in the list comes back unchanged.
TimerRecord* RemoveTimer(TimerRecord* record) {
  for (TimerRecord** p = &g.timers; *p; p = &(*p)->next) {
    if (*p == record) {
      *p = record->next;
      record->next = nullptr;
      break;
    }
  }
  return record;
}

void RemoveOwnerTimers(void* owner) {
  TimerRecord** p = &g.timers;
  while (*p) {
    if ((*p)->owner == owner) {
      TimerRecord* dead = *p;
      *p = dead->next;
      delete dead;
    } else {
      // Advances only past a record that stays; after a removal *p is already the next one to look
      // at.
      p = &(*p)->next;
    }
  }
}

// ---- tick handlers -------------------------------------------------------

int AddTickHandler(TickHandler handler) {
  // Duplicates are not refused: a handler added twice runs twice, and RemoveTickHandler takes out
  // one entry per call.
  if (g.handlerCount >= MAX_TICK_HANDLERS) return 0;
  g.handlers[g.handlerCount++] = handler;
  return 1;
}

void RemoveTickHandler(TickHandler handler) {
  for (int i = 0; i < g.handlerCount; ++i) {
    if (g.handlers[i] == handler) {
      for (int k = i + 1; k < g.handlerCount; ++k) g.handlers[k - 1] = g.handlers[k];
      g.handlers[--g.handlerCount] = nullptr;
      return;
    }
  }
}

void RunTickHandlers() {
  // GetEvent's runs set this as well, so ServiceTicks counts its 35 ms from the start of the
  // latest run of either kind.
  g.lastTickRun = PlatTicks();
  // A handler may remove itself; walk by index over what is left.
  for (int i = 0; i < g.handlerCount; ++i) {
    TickHandler h = g.handlers[i];
    h();
    // If A in slot 0 removes itself, B slides into slot 0; stepping back keeps B from being
    // skipped.
    if (i < g.handlerCount && g.handlers[i] != h) --i;
  }
}

void ServiceTicks() {
  if (PlatTicks() - g.lastTickRun > 35) {
    g.inService = true;
    RunTickHandlers();
    g.inService = false;
  }
}

bool InServiceTicks() { return g.inService; }

// Timer records are dropped from the list without being deleted, as they belong to whoever added
// them.
void ResetEventState() {
  g = EventState{};
  delete gEventQueue;
  gEventQueue = nullptr;
}
