/*
 * Checks how keyboard and mouse messages, timers and tick handlers turn into events, using the
 * headless backend, whose clock and input the tests control. Posted messages wait until
 * PumpMessages moves them into the queue's ring or hands them on to the system. GetEvent then
 * gives out ring entries first, due timers next and the idle mouse report last, and runs the tick
 * handlers on the way. Modifier bits live in the queue and carry over from one key to the next, so
 * the order of posted keys matters. Timers are added without naming a queue, and tests that put
 * one on the stack remove it before they return.
 */
#include "tests/system/plat_fixture.h"

namespace {

class EventTest : public PlatFixture {
 protected:
  void SetUp() override {
    PlatFixture::SetUp();
    q = CreateEventQueue();
  }

  // Every input event the system queue holds now, through PumpMessages.
  std::vector<InputEvent> Drain() {
    // Pumps once, then asks QueuedEventCount before each GetEvent. On an empty ring GetEvent would
    // go on to timers and the idle mouse report, and those would mix with the input under test.
    PumpMessages(q);
    std::vector<InputEvent> out;
    while (QueuedEventCount(q) > 0) {
      InputEvent e;
      uint32_t message;
      EXPECT_EQ(GetEvent(q, &e.target, &message, &e.x, &e.y), 1);
      // GetEvent writes a 32-bit message while the event holds 16 bits, hence the local variable
      // and the cast.
      e.message = static_cast<uint16_t>(message);
      out.push_back(e);
    }
    return out;
  }

  // Only posts the key; nothing is translated until the queue is pumped. Here up comes before
  // extended, while HeadlessPostKey takes extended first, so the two flags must not be passed
  // straight through. With sys set the key arrives as a system key message, as it does while Alt
  // is held.
  void Key(int scan, bool up, bool extended = false, int repeat = 1, bool sys = false) {
    HeadlessPostKey(scan, extended, up, repeat, sys);
  }

  EventQueue* q = nullptr;
};

// One key press with the modifiers already in force and the character it must give, 0 when the key
// has none.
struct CharCase {
  const char* what;
  int scan;
  bool extended;
  uint32_t modifiers;
  int character;
};

TEST_F(EventTest, CharactersFollowShiftCapsAndNumLock) {
  // Caps Lock acts on letters only: it leaves 1 as 1, and Shift is still needed for the
  // exclamation mark. With Shift it does not cancel out, so both together still give a capital A.
  // The extended flag separates keys that share a scan code: 0x47 with Num Lock on is the digit 7
  // from the keypad, but no character from the Home key.
  const CharCase cases[] = {
      {"a", 0x1E, false, 0, 'a'},
      {"Shift a", 0x1E, false, MOD_LSHIFT, 'A'},
      {"right Shift a", 0x1E, false, MOD_RSHIFT, 'A'},
      {"Caps a", 0x1E, false, MOD_CAPSLOCK, 'A'},
      {"Caps Shift a", 0x1E, false, MOD_CAPSLOCK | MOD_LSHIFT, 'A'},
      {"Caps 1", 0x02, false, MOD_CAPSLOCK, '1'},
      {"Caps Shift 1", 0x02, false, MOD_CAPSLOCK | MOD_LSHIFT, '!'},
      {"Caps [", 0x1A, false, MOD_CAPSLOCK, '['},
      {"=", 0x0D, false, 0, '='},
      {"Shift =", 0x0D, false, MOD_LSHIFT, '+'},
      {"grave", 0x29, false, 0, '`'},
      {"Shift grave", 0x29, false, MOD_LSHIFT, '~'},
      {"quote", 0x28, false, 0, '\''},
      {"Shift quote", 0x28, false, MOD_LSHIFT, '"'},
      {"backslash", 0x2B, false, 0, '\\'},
      {"Shift backslash", 0x2B, false, MOD_LSHIFT, '|'},
      {"Shift /", 0x35, false, MOD_LSHIFT, '?'},
      {"Escape", 0x01, false, 0, 27},
      {"Backspace", 0x0E, false, 0, 8},
      {"Tab", 0x0F, false, MOD_LSHIFT, 9},
      {"Enter", 0x1C, false, 0, 13},
      {"Space", 0x39, false, 0, ' '},
      {"keypad *", 0x37, false, 0, '*'},
      {"F1", 0x3B, false, 0, 0},
      {"F12 (beyond the table)", 0x58, false, 0, 0},
      {"scan 100", 100, false, 0, 0},
      {"keypad 7, Num Lock on", 0x47, false, MOD_NUMLOCK, '7'},
      {"keypad 7, Num Lock off", 0x47, false, 0, 0},
      {"keypad ., Num Lock off", 0x53, false, 0, 0},
      {"keypad ., Num Lock on", 0x53, false, MOD_NUMLOCK, '.'},
      {"keypad +, Num Lock off", 0x4E, false, 0, '+'},
      {"keypad -, Num Lock off", 0x4A, false, 0, '-'},
      {"Home arrow key, Num Lock on", 0x47, true, MOD_NUMLOCK, 0},
      {"Up arrow, Num Lock on", 0x48, true, MOD_NUMLOCK, 0},
      {"Delete key", 0x53, true, MOD_NUMLOCK, 0},
  };
  for (const CharCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The modifiers are written straight into the queue, so no Shift or lock key events land in
    // the ring beside the one under test.
    q->modifiers = c.modifiers;
    // A head of -1 marks an empty ring. Resetting it with the tail drops the previous case's
    // event, so the count below is 1 each time.
    q->head = -1;
    q->tail = 0;
    EXPECT_EQ(TranslateKey(q, PlatKeyData(c.scan, c.extended, 1, false), PM_KEYDOWN), KEY_CONSUMED);
    ASSERT_EQ(QueuedEventCount(q), 1);
    const InputEvent& e = q->events[q->head];
    EXPECT_EQ(e.target, nullptr);
    EXPECT_EQ(e.message, EV_KEYDOWN);
    EXPECT_EQ(e.y, c.character);
    // The x value packs the scan code in the low seven bits, 0x80 for an extended key and the
    // modifier bits above that. Up arrow gives 0x48 | 0x80 = 0xC8, plus the Num Lock bit.
    EXPECT_EQ(e.x, static_cast<int32_t>(c.scan | (c.extended ? 0x80 : 0) | c.modifiers));
  }
}

TEST_F(EventTest, HeldShiftGivesOneKeyDownAndItsReleaseClearsTheBit) {
  for (int i = 0; i < 5; ++i) Key(0x2A, false);  // auto-repeat of the held key
  Key(0x1E, false);
  Key(0x1E, true);
  Key(0x2A, true);
  std::vector<InputEvent> e = Drain();
  // Eight messages give four events: Shift down, a down, a up, Shift up. The four repeats of the
  // held Shift are swallowed because its bit is already set.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].message, EV_KEYDOWN);
  // The modifier bit is set before the event is built, so Shift's own key-down carries it: 0x082A.
  EXPECT_EQ(e[0].x, 0x2A | 0x0800);
  EXPECT_EQ(e[1].x, 0x1E | 0x0800);
  EXPECT_EQ(e[1].y, 'A');
  EXPECT_EQ(e[2].message, EV_KEYUP);
  EXPECT_EQ(e[3].message, EV_KEYUP);
  // On release the bit is cleared first, so the key-up is a bare 0x2A.
  EXPECT_EQ(e[3].x, 0x2A);
  EXPECT_EQ(q->modifiers, 0u);
}

TEST_F(EventTest, CtrlKeysKeepTheirOwnBits) {
  Key(0x1D, false, true);   // right Ctrl
  Key(0x1D, false, true);   // repeat
  Key(0x1D, false, false);  // left Ctrl as well
  Key(0x2E, false);         // c
  Key(0x1D, true, true);
  std::vector<InputEvent> e = Drain();
  // Of the five messages only the repeated right Ctrl gives no event.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].x, 0x1D | 0x80 | 0x0200);
  // Left Ctrl shares scan code 0x1D but lacks 0x80 and has a bit of its own, 0x1000. With right
  // Ctrl still held the value is 0x121D.
  EXPECT_EQ(e[1].x, 0x1D | 0x1200);
  EXPECT_EQ(e[2].x & 0x1200, 0x1200);
  // Releasing right Ctrl clears 0x0200 alone; the held left Ctrl stays, giving 0x109D.
  EXPECT_EQ(e[3].x, 0x1D | 0x80 | 0x1000);
}

TEST_F(EventTest, LockKeysToggleAndGoToTheSystem) {
  Key(0x3A, false);
  Key(0x3A, true);
  Key(0x1E, false);
  Key(0x45, false);
  std::vector<InputEvent> e = Drain();
  ASSERT_EQ(e.size(), 2u);  // Caps Lock's key-up and the a; no lock key-downs
  EXPECT_EQ(e[0].message, EV_KEYUP);
  // The toggle happened on the key-down, so the key-up already carries the Caps Lock bit: 0x403A.
  EXPECT_EQ(e[0].x, 0x3A | 0x4000);
  EXPECT_EQ(e[1].y, 'A');
  EXPECT_EQ(q->modifiers, MOD_CAPSLOCK | MOD_NUMLOCK);
  std::vector<PlatMessage> sent = HeadlessTakeDispatched();
  ASSERT_EQ(sent.size(), 2u);
  // Bits 16 to 22 of the key data hold the scan code. The two messages passed on are the key-downs
  // of Caps Lock and Num Lock; Caps Lock's key-up went to the queue instead.
  EXPECT_EQ((sent[0].keyData >> 16) & 0x7F, 0x3Au);
  EXPECT_EQ((sent[1].keyData >> 16) & 0x7F, 0x45u);
}

TEST_F(EventTest, LockKeysAreReadWhenTheQueueIsMade) {
  HeadlessSetLockKeys(true, true);
  // A second queue is needed because the one from SetUp was made before the lock keys were set.
  q = CreateEventQueue();
  EXPECT_EQ(q->modifiers, MOD_CAPSLOCK | MOD_NUMLOCK);
}

TEST_F(EventTest, AltWithAKeyReachesTheProgram) {
  Key(0x38, false, false, 1, true);
  Key(0x38, false, false, 1, true);  // held: repeats change nothing
  Key(0x2D, false, false, 1, true);
  Key(0x2D, true, false, 1, true);
  Key(0x38, true, false, 1, true);
  std::vector<InputEvent> e = Drain();
  // Alt's key-down is held back until the next key shows whether the program or the system should
  // have it. X belongs to the program, so Alt's down is queued ahead of it, and the repeated Alt
  // adds nothing.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].message, EV_KEYDOWN);
  EXPECT_EQ(e[0].x, 0x2038);
  EXPECT_EQ(e[0].y, 0);
  EXPECT_EQ(e[1].message, EV_KEYDOWN);
  EXPECT_EQ(e[1].x, 0x2D | 0x2000);
  EXPECT_EQ(e[1].y, 'x');
  EXPECT_EQ(e[2].message, EV_KEYUP);
  EXPECT_EQ(e[2].x, 0x2D | 0x2000);
  EXPECT_EQ(e[3].message, EV_KEYUP);
  // Alt's bit is cleared before its own key-up is built, so 0x2000 is gone here although the X
  // key-up above still had it.
  EXPECT_EQ(e[3].x, 0x0038);
  EXPECT_TRUE(HeadlessTakeDispatched().empty());
}

TEST_F(EventTest, AltAloneGivesDownAndUpAndNothingToTheSystem) {
  struct {
    bool extended;
    // The same x is expected for down and up. No other key settles where the held-back down goes,
    // so it is queued only at the release, when the Alt bit is already clear. The extended case is
    // 0x38 | 0x80 = 0xB8.
    int32_t x;
  } cases[] = {{false, 0x0038}, {true, 0x00B8}};
  for (auto c : cases) {
    SCOPED_TRACE(c.extended);
    Key(0x38, false, c.extended, 1, true);
    Key(0x38, true, c.extended, 1, true);
    std::vector<InputEvent> e = Drain();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].message, EV_KEYDOWN);
    EXPECT_EQ(e[0].x, c.x);
    EXPECT_EQ(e[1].message, EV_KEYUP);
    EXPECT_EQ(e[1].x, c.x);
    EXPECT_TRUE(HeadlessTakeDispatched().empty());
    EXPECT_EQ(q->modifiers, 0u);
  }
}

TEST_F(EventTest, AltPassThroughKeysGoToTheSystemWithTheHeldAlt) {
  // Tab, Escape, Space and F4: with Alt held these are system shortcuts, so neither they nor the
  // Alt before them may show up as events.
  for (int scan : {0x0F, 0x01, 0x39, 0x3E}) {
    SCOPED_TRACE(scan);
    Key(0x38, false, false, 1, true);
    Key(scan, false, false, 1, true);
    std::vector<InputEvent> e = Drain();
    EXPECT_TRUE(e.empty());
    std::vector<PlatMessage> sent = HeadlessTakeDispatched();
    // The held-back Alt goes out first and then the key, because the system must see Alt down to
    // recognise the combination.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, PM_SYSKEYDOWN);
    EXPECT_EQ((sent[0].keyData >> 16) & 0x7F, 0x38u);
    EXPECT_EQ((sent[1].keyData >> 16) & 0x7F, static_cast<uint32_t>(scan));
    // The releases: the key's up is an ordinary event, Alt's is kept back.
    Key(scan, true, false, 1, true);
    Key(0x38, true, false, 1, true);
    e = Drain();
    ASSERT_EQ(e.size(), 1u);
    // The key is released while Alt is still down, so its key-up keeps 0x2000. Alt's own key-up is
    // missing because the program never saw its key-down.
    EXPECT_EQ(e[0].x, scan | 0x2000);
    EXPECT_EQ(q->modifiers, 0u);
  }
}

TEST_F(EventTest, RepeatCountQueuesThatManyKeyDowns) {
  // A single message with a repeat count of 3 must become three separate ring entries.
  Key(0x1E, false, false, 3);
  std::vector<InputEvent> e = Drain();
  ASSERT_EQ(e.size(), 3u);
  for (const InputEvent& ev : e) EXPECT_EQ(ev.y, 'a');
}

TEST_F(EventTest, FullRingDropsInputAndDoesNotMoveTheCursor) {
  // Fills the ring exactly. Each x is its own index, so the order can be checked on the way out.
  for (int i = 0; i < EVENT_RING_SIZE; ++i) HeadlessPostMouse(PM_MOUSEMOVE, i, 7);
  HeadlessPostMouse(PM_MOUSEMOVE, 300, 300);
  HeadlessPostKey(0x1E, false, false);
  PumpMessages(q);
  EXPECT_EQ(QueuedEventCount(q), EVENT_RING_SIZE);
  // The cursor stays where the last accepted move put it. The move to 300, 300 found no room, and
  // moving the cursor for it would leave position and events out of step.
  EXPECT_EQ(gCursor.x, EVENT_RING_SIZE - 1);
  EXPECT_EQ(gCursor.y, 7);
  // Oldest first, and room again once one is taken.
  void* target;
  uint32_t message;
  int32_t x, y;
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
  EXPECT_EQ(x, 0);
  // Taking one event frees one slot, so the first call succeeds and the second is refused.
  EXPECT_TRUE(QueueEvent(q, nullptr, EV_KEYDOWN, 1, 2));
  EXPECT_FALSE(QueueEvent(q, nullptr, EV_KEYDOWN, 1, 2));
  // Starts at 1 because event 0 was taken above. The key queued into the freed slot must come out
  // after all the older moves, although the ring has wrapped by then.
  for (int i = 1; i < EVENT_RING_SIZE; ++i) {
    ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
    EXPECT_EQ(x, i);
  }
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
  EXPECT_EQ(message, EV_KEYDOWN);
  EXPECT_EQ(q->head, -1);
}

TEST_F(EventTest, FlushInputStopsAtAnEventWithATarget) {
  // Just its address is used, to tell a targeted event from untargeted ones.
  int owner;
  QueueEvent(q, nullptr, EV_KEYDOWN, 1, 0);
  QueueEvent(q, nullptr, EV_MOUSEMOVE, 2, 0);
  QueueEvent(q, &owner, EV_TIMER, 3, 0);
  QueueEvent(q, nullptr, EV_KEYUP, 4, 0);
  // Drops the two leading events without a target and stops at the timer event. The key-up behind
  // it stays too, though it has no target.
  FlushInput(q);
  ASSERT_EQ(QueuedEventCount(q), 2);
  EXPECT_EQ(q->events[q->head].target, &owner);
  // A second flush meets the targeted event at the head at once and changes nothing.
  FlushInput(q);
  EXPECT_EQ(QueuedEventCount(q), 2);
}

TEST_F(EventTest, MouseMessagesCaptureAndCarryUnsignedPositions) {
  // The captured column is the state after each step. Left down and a right double-click leave two
  // buttons held, so releasing the left keeps the capture and only releasing the right ends it. A
  // double-click therefore counts as a press. The middle button then goes through the same cycle
  // alone.
  struct {
    uint32_t message;
    uint16_t event;
    bool captured;
  } steps[] = {
      {PM_LBUTTONDOWN, EV_LBUTTONDOWN, true}, {PM_RBUTTONDBLCLK, EV_RBUTTONDBLCLK, true},
      {PM_LBUTTONUP, EV_LBUTTONUP, true},     {PM_RBUTTONUP, EV_RBUTTONUP, false},
      {PM_MBUTTONDOWN, EV_MBUTTONDOWN, true}, {PM_MBUTTONUP, EV_MBUTTONUP, false},
  };
  for (auto s : steps) {
    HeadlessPostMouse(s.message, 10, 20);
    std::vector<InputEvent> e = Drain();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].message, s.event);
    EXPECT_EQ(e[0].x, 10);
    EXPECT_EQ(e[0].y, 20);
    EXPECT_EQ(HeadlessMouseCaptured(), s.captured) << s.message;
  }
  HeadlessPostMouse(PM_MOUSEMOVE, -1, 70000);
  std::vector<InputEvent> e = Drain();
  ASSERT_EQ(e.size(), 1u);
  // Positions are cut to 16 bits without a sign: -1 becomes 65535, and 70000 becomes 70000 - 65536
  // = 4464.
  EXPECT_EQ(e[0].x, 0xFFFF);
  EXPECT_EQ(e[0].y, 70000 & 0xFFFF);
}

TEST_F(EventTest, InputComesBeforeTimersAndTimersBeforeTheMouseReport) {
  int a, b;
  // The test keeps no pointer to these two records, so at the end they are removed by owner.
  AddTimer(new TimerRecord, &a, 50);
  AddTimer(new TimerRecord, &b, 50);
  HeadlessAdvanceClock(60);
  HeadlessSetMousePosition(33, 44);
  // Posted last, after both timers have come due, yet handed out first.
  HeadlessPostKey(0x1E, false, false);
  void* target;
  uint32_t message;
  int32_t x, y;
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
  EXPECT_EQ(message, EV_KEYDOWN);
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
  EXPECT_EQ(target, &a);
  EXPECT_EQ(message, EV_TIMER);
  // A timer event carries the milliseconds since its last firing in x and its interval in y.
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 50);
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
  EXPECT_EQ(target, &b);
  // The key was handed out at 60: the mouse report waits for 10 ms more.
  HeadlessAdvanceClock(11);
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(message, EV_MOUSEMOVE);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
  RemoveOwnerTimers(&a);
  RemoveOwnerTimers(&b);
}

TEST_F(EventTest, ATimerWhoseLastFiringLiesAheadFiresAtOnce) {
  TimerRecord t;
  int owner;
  AddTimer(&t, &owner, 1000);
  // Comparing elapsed time with the interval alone would keep this timer silent until the clock
  // reached lastFired + 1000, which is 1500 ms away.
  t.lastFired = HeadlessClock() + 500;  // a clock that went back
  void* target;
  uint32_t message;
  int32_t x, y;
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
  EXPECT_EQ(target, &owner);
  // The elapsed time is signed: now minus a moment 500 ms ahead is -500.
  EXPECT_EQ(x, -500);
  RemoveTimer(&t);
}

TEST_F(EventTest, IdleLoopKeepsTimerAndMouseRatesWhileSleeping) {
  int owner;
  TimerRecord t;
  AddTimer(&t, &owner, 10);
  std::vector<uint32_t> timerTimes, mouseTimes;
  int calls = 0;
  // Nothing in the loop moves the clock except GetEvent, which sleeps on the virtual clock when it
  // has nothing to give. A GetEvent that no longer slept would make this loop endless.
  while (HeadlessClock() < 1000) {
    void* target;
    uint32_t message;
    int32_t x, y;
    // Counts the calls that return no event as well, so that polling would show up in the limit
    // below.
    ++calls;
    if (GetEvent(q, &target, &message, &x, &y)) {
      (message == EV_TIMER ? timerTimes : mouseTimes).push_back(HeadlessClock());
    }
  }
  RemoveTimer(&t);
  // A 10 ms timer can fire about 100 times in 1000 ms, and an 11 ms report about 90 times. The
  // limits leave room for the start and the end.
  ASSERT_GT(timerTimes.size(), 90u);
  for (size_t i = 1; i < timerTimes.size(); ++i) EXPECT_EQ(timerTimes[i] - timerTimes[i - 1], 10u);
  // Timer events count as quiet time for the mouse: it is still reported.
  ASSERT_GT(mouseTimes.size(), 80u);
  for (size_t i = 1; i < mouseTimes.size(); ++i) EXPECT_EQ(mouseTimes[i] - mouseTimes[i - 1], 11u);
  // The loop slept instead of polling: few calls per event, most time asleep.
  EXPECT_LT(calls, 6 * static_cast<int>(timerTimes.size() + mouseTimes.size()));
  EXPECT_GE(HeadlessSleptMs(), 990u);
}

TEST_F(EventTest, NoInputReportsTheMouseEvery11Ms) {
  std::vector<uint32_t> times;
  while (HeadlessClock() < 500) {
    void* target;
    uint32_t message;
    int32_t x, y;
    if (GetEvent(q, &target, &message, &x, &y)) {
      EXPECT_EQ(message, EV_MOUSEMOVE);
      times.push_back(HeadlessClock());
    }
  }
  // 500 / 11 gives 45 whole intervals; one fewer is allowed.
  ASSERT_GE(times.size(), 44u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 11u);
}

TEST_F(EventTest, RemoveTimersUnlinksInTheMiddle) {
  int a, b;
  TimerRecord t1, t2, t3;
  AddTimer(&t1, &a, 5);
  AddTimer(&t2, &b, 5);
  AddTimer(&t3, &a, 5);
  // Taking out the middle record must join t1 to t3. Both have owner a, so an event for b would
  // mean that t2 is still linked.
  RemoveTimer(&t2);
  HeadlessAdvanceClock(5);
  std::vector<TimerRecord*> fired;
  void* target;
  uint32_t message;
  int32_t x, y;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
    EXPECT_EQ(target, &a);
  }
  // Nothing is left to give: both timers have just fired, and after 5 ms the mouse report is not
  // yet due.
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 0);
  RemoveTimer(&t1);
  RemoveTimer(&t3);
}

TEST_F(EventTest, AddingAnAddedTimerStartsItAfreshAtTheEnd) {
  int a, b;
  TimerRecord t1, t2;
  AddTimer(&t1, &a, 5);
  AddTimer(&t2, &b, 5);
  HeadlessAdvanceClock(3);
  // At 3 ms t1 starts over and moves behind t2. Linking it again without unlinking it first could
  // lose t2 or close the list into a ring. At 5 ms t2 is due while t1 has run 2 of its 5 ms; at 8
  // ms t1 is due.
  AddTimer(&t1, &a, 5);  // again, as a window that is activated twice
  HeadlessAdvanceClock(2);
  void* target;
  uint32_t message;
  int32_t x, y;
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
  EXPECT_EQ(target, &b);                                 // t2 is still there and now comes first
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 0);  // and the walk ends
  HeadlessAdvanceClock(3);
  ASSERT_EQ(GetEvent(q, &target, &message, &x, &y), 1);
  EXPECT_EQ(target, &a);
  RemoveTimer(&t1);
  RemoveTimer(&t2);
}

// Log of the handlers in the order they ran. Nothing checks the bound of 16, so gTickCount is set
// back to 0 before each stage.
int gTickOrder[16];
int gTickCount;
bool gSawService;
void TickA() { gTickOrder[gTickCount++] = 1; }
// Also samples InServiceTicks from inside a handler, the one place where it can be seen to be
// true.
void TickB() {
  gTickOrder[gTickCount++] = 2;
  gSawService = InServiceTicks();
}
void TickC() { gTickOrder[gTickCount++] = 3; }

TEST_F(EventTest, TickHandlersRunInOrderAndServiceTicksWaits35Ms) {
  gTickCount = 0;
  EXPECT_EQ(AddTickHandler(TickA), 1);
  EXPECT_EQ(AddTickHandler(TickB), 1);
  EXPECT_EQ(AddTickHandler(TickC), 1);
  // Taking out the middle handler and adding it again must reuse its place: the run below still
  // expects 1, 2, 3, not 1, 3, 2.
  RemoveTickHandler(TickB);
  EXPECT_EQ(AddTickHandler(TickB), 1);
  // The same function may be registered several times. Five more entries of TickC fill all eight
  // places.
  for (int i = 4; i <= 8; ++i) EXPECT_EQ(AddTickHandler(TickC), 1);
  EXPECT_EQ(AddTickHandler(TickA), 0);  // a ninth is refused
  // Each call removes a single entry, so five calls leave one TickC and three handlers in all.
  for (int i = 4; i <= 8; ++i) RemoveTickHandler(TickC);
  RunTickHandlers();
  ASSERT_EQ(gTickCount, 3);
  EXPECT_EQ(gTickOrder[0], 1);
  EXPECT_EQ(gTickOrder[1], 2);
  EXPECT_EQ(gTickOrder[2], 3);
  EXPECT_FALSE(gSawService);

  gTickCount = 0;
  // At exactly 35 ms nothing runs yet; the wait must be exceeded, so the next millisecond triggers
  // it.
  HeadlessAdvanceClock(35);
  ServiceTicks();
  EXPECT_EQ(gTickCount, 0);
  HeadlessAdvanceClock(1);
  ServiceTicks();
  EXPECT_EQ(gTickCount, 3);
  EXPECT_TRUE(gSawService);
  EXPECT_FALSE(InServiceTicks());

  // GetEvent runs them on every call, without the 35 ms wait.
  gTickCount = 0;
  void* target;
  uint32_t message;
  int32_t x, y;
  GetEvent(q, &target, &message, &x, &y);
  GetEvent(q, &target, &message, &x, &y);
  EXPECT_EQ(gTickCount, 6);
}

TEST_F(EventTest, WithoutTheMainWindowEventsAreAProgrammingError) {
  struct {
    bool pump;
    // The texts are compared whole, including the position in the event source. Moving either
    // assertion there means changing the text here.
    const char* text;
  } cases[] = {
      {true, "Assert failure from expression hMain in event on line 222."},
      {false, "Assert failure from expression hMain in event on line 345."},
  };
  for (auto c : cases) {
    // SetUp points hMain at the fixture, so it is cleared here for each case.
    hMain = nullptr;
    try {
      void* target;
      uint32_t message;
      int32_t x, y;
      if (c.pump)
        PumpMessages(q);
      else
        GetEvent(q, &target, &message, &x, &y);
      // Reached only if the call returned normally; the fixture's fatal path throws and skips it.
      FAIL() << "no assertion";
    } catch (const FatalThrown& f) {
      EXPECT_EQ(f.text, c.text);
      EXPECT_TRUE(f.aborted);
    }
  }
}

TEST_F(EventTest, QuitMessageEndsTheProgramQuietly) {
  PlatPostQuit();
  try {
    PumpMessages(q);
    FAIL() << "still running";
  } catch (const FatalThrown& f) {
    EXPECT_EQ(f.text, "");
    // Quitting uses the same fatal path as a failed assertion, and aborted is what tells them
    // apart.
    EXPECT_FALSE(f.aborted);
  }
}

TEST_F(EventTest, SystemMessagesGoToTheWindowProcedure) {
  // Static so that the lambda can reach it without a capture. It outlives the test, hence the
  // clear before use.
  static std::vector<uint32_t> seen;
  seen.clear();
  PlatSetWindowProc([](const PlatMessage& m) { seen.push_back(m.message); });
  PlatMessage m;
  m.message = PM_ACTIVATEAPP;
  HeadlessPostMessage(m);
  m.message = PM_PAINT;
  HeadlessPostMessage(m);
  HeadlessPostMouse(PM_MOUSEMOVE, 1, 1);
  PumpMessages(q);
  // The mouse move is missing from the list because input goes to the ring, not to the window
  // procedure.
  EXPECT_EQ(seen, (std::vector<uint32_t>{PM_ACTIVATEAPP, PM_PAINT}));
  PlatSetWindowProc(nullptr);
}

TEST_F(EventTest, AScriptDrivesTheQueueInTime) {
  ASSERT_TRUE(HeadlessLoadScript("at 100 type Hi!\nat 200 click 30 40\n", nullptr));
  std::vector<InputEvent> keys, mouse;
  std::vector<uint32_t> clickTimes;
  // Script times are on the virtual clock, which GetEvent moves forward while it waits.
  while (HeadlessClock() < 300) {
    InputEvent e;
    uint32_t message;
    if (!GetEvent(q, &e.target, &message, &e.x, &e.y)) continue;
    e.message = static_cast<uint16_t>(message);
    if (message == EV_KEYDOWN) keys.push_back(e);
    if (message == EV_LBUTTONDOWN || message == EV_LBUTTONUP) clickTimes.push_back(HeadlessClock());
  }
  // Key-downs with a y of 0 give no character, as with Shift, and are left out of the text.
  std::string typed;
  for (const InputEvent& e : keys)
    if (e.y) typed += static_cast<char>(e.y);
  EXPECT_EQ(typed, "Hi!");
  ASSERT_EQ(clickTimes.size(), 2u);
  EXPECT_EQ(clickTimes[0], 200u);  // not a moment late, though the loop slept
  EXPECT_EQ(gCursor.x, 30);
  EXPECT_EQ(gCursor.y, 40);
}

}  // namespace
