// Action sets, sprite stepping in every play mode, callbacks, line motion,
// attaching, and the per-tick animation.
#include "graphics/sprite.h"

#include <functional>

#include "sprite_fixture.h"

namespace {

// Callbacks are plain functions; the tests route them through one hook.
std::function<int(SPRITE*, int, int)> gHook;
std::vector<std::pair<int, int>> gCalls;
int Recorder(SPRITE* s, int code, int value) {
  gCalls.push_back({code, value});
  return gHook ? gHook(s, code, value) : 0;
}

enum : int {
  A_THREE = 10,     // cels 0, 1, 2, 10 ms each
  A_EVENT = 20,     // event 7, then cel 3
  A_WALK = 30,      // relative: +2 x per frame, 2 frames
  A_LAYERS = 40,    // two layers, then layer 0 alone
  A_ZERO = 50,      // one frame of no duration
  A_OPTIONAL = 60,  // an optional layer-1 record and its alternative
  A_BADLAYER = 70,  // a record for a layer the set does not have
  A_ALT = 80,       // layer 0 from the alternative page
  A_EVENTS = 90,    // events only
};

class SpriteTest : public SpriteWorld {
 protected:
  void SetUp() override {
    SpriteWorld::SetUp();
    gHook = nullptr;
    gCalls.clear();
    std::vector<CelDesc> cels;
    for (int i = 0; i < 10; ++i)
      cels.push_back(SolidCel(1 + i, 1 + (i % 3), static_cast<uint16_t>(i + 1)));
    WritePage(1, cels);
    WritePage(7, {SolidCel(2, 2, 0x70)});
    WritePage(8, {SolidCel(5, 3, 0x80)});
    ActionSetDesc set;
    set.layers = 2;
    set.actions = {
        {A_THREE, {MakeFrame(0, 0, 10), MakeFrame(0, 1, 10), MakeFrame(0, 2, 10)}},
        {A_EVENT, {MakeEvent(7), MakeFrame(0, 3, 10)}},
        {A_WALK, {MakeFrame(0, 0, 10, 2, 0), MakeFrame(0, 1, 10, 2, 0)}},
        {A_LAYERS, {MakeFrame(0, 0, 10), MakeFrame(0, 1, 0, 5, -3, 1, 1, 2), MakeFrame(0, 2, 10)}},
        {A_ZERO, {MakeFrame(0, 4, 0)}},
        {A_OPTIONAL,
         {MakeFrame(0, 0, 10), MakeFrame(0, 5, 0, 0, 0, 1, 1, 0, 1), MakeFrame(0, 6, 0, 0, 0, 1)}},
        {A_BADLAYER, {MakeFrame(0, 0, 10), MakeFrame(0, 1, 0, 0, 0, 9)}},
        {A_ALT, {MakeFrame(-7, 0, 10)}},
        {A_EVENTS, {MakeEvent(1), MakeEvent(2)}},
    };
    WriteSet(1, set);
  }
  int Shown(SPRITE* s, int layer) {
    const SpritePart& p = s->_parts[layer];
    if (!p.cel || !(p.flags & PART_PLACED)) return -1;
    return p.celNumber;
  }
};

TEST_F(SpriteTest, ActionSetIsReadWithItsIndexAndOwnPageSubstituted) {
  ActionSet* set = GetActionSet(1);
  EXPECT_EQ(set->actionCount, 9);
  EXPECT_EQ(set->layerCount, 2);
  EXPECT_EQ(set->recordCount, 19);
  int n = 0;
  const FrameRecord* r = FindAction(set, A_LAYERS, &n);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(r[0].page, 1);  // 0 in the file
  EXPECT_EQ(r[1].layer, 1);
  EXPECT_EQ(r[1].x, 5);
  EXPECT_EQ(r[1].y, -3);
  EXPECT_EQ(FindAction(set, A_ALT, &n)->page, -7);
  EXPECT_EQ(FindAction(set, 11, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(GetActionSet(1), set);
  EXPECT_EQ(gSprite.setFileOpens, 1u);

  // A dialog's private copy: read again, kept apart from the shared list.
  ActionSet* copy = LoadActionSet(1);
  EXPECT_NE(copy, set);
  EXPECT_EQ(copy->actionCount, 9);
  EXPECT_EQ(FindAction(copy, A_LAYERS, &n)[0].page, 1);
  EXPECT_EQ(gSprite.setFileOpens, 2u);
  EXPECT_EQ(gSprite.sets, set);
  EXPECT_EQ(set->next, nullptr);
  FreeActionSet(copy);
  ActionSet* missing = LoadActionSet(55);
  EXPECT_EQ(missing->actionCount, 0);
  FreeActionSet(missing);
}

// Sets asked for in any order are loaded once each and listed ascending.
TEST_F(SpriteTest, ActionSetListStaysAscending) {
  for (int n : {30, 10, 20, 10, 40, 5, 30}) GetActionSet(n);
  std::vector<int> order;
  for (ActionSet* s = gSprite.sets; s; s = s->next) order.push_back(s->number);
  EXPECT_EQ(order, (std::vector<int>{5, 10, 20, 30, 40}));
  EXPECT_EQ(GetActionSet(20), gSprite.sets->next->next);
}

TEST_F(SpriteTest, BrokenActionSetsLoadEmpty) {
  ActionSetDesc d;
  d.layers = 1;
  d.actions = {{1, {MakeFrame(0, 0, 10), MakeFrame(0, 1, 10)}}, {2, {MakeFrame(0, 2, 10)}}};
  const std::vector<uint8_t> good = WriteActionSet(d);
  auto patched = [&](size_t at, uint16_t v) {
    std::vector<uint8_t> b = good;
    PutU16(b.data() + at, v);
    return b;
  };
  std::vector<uint8_t> lower = good;
  for (size_t i = 0; i < 39; ++i) lower[i] = static_cast<uint8_t>(std::tolower(lower[i]));
  std::vector<uint8_t> wrongSig = good;
  wrongSig[39] = 0;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool good;
  } cases[] = {
      {"well formed", good, true},
      {"signature in other case", lower, true},
      {"last signature byte differs", wrongSig, false},
      {"frame count beyond the file", patched(40, 5000), false},
      {"action count beyond the file", patched(42, 9000), false},
      {"record counts exceed the frame count", patched(40, 2), false},
      {"truncated in a record", std::vector<uint8_t>(good.begin(), good.end() - 3), false},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 44), false},
  };
  for (const Case& c : cases) {
    ActionSet set;
    set.number = 4;
    EXPECT_EQ(ParseActionSet(&set, c.bytes.data(), c.bytes.size()), c.good) << c.what;
    EXPECT_EQ(set.actionCount, c.good ? 2 : 0) << c.what;
    int n;
    EXPECT_EQ(FindAction(&set, 2, &n) != nullptr, c.good) << c.what;
    delete[] set.records;
    delete[] set.index;
  }
  // A missing file is an empty set; its sprites show nothing and finish.
  SPRITE* s = new SPRITE(77);
  EXPECT_EQ(s->_set->actionCount, 0);
  SetAction(s, 1, 1, 0, 0, 0);
  EXPECT_EQ(StepSprite(s, 10), 1);
  delete s;
}

TEST_F(SpriteTest, ConstructionPreloadsCelsAndSizesSpansPerLayer) {
  SPRITE* s = new SPRITE(1);
  EXPECT_EQ(s->_partCount, 2);
  EXPECT_TRUE(s->Stopped());
  EXPECT_EQ(SPRITE::GetFirstSprite(), s);
  EXPECT_EQ(gCel.cachedCels, 11u);  // page 1 whole, page 7 whole
  ASSERT_NE(s->AltPartPage, nullptr);
  EXPECT_EQ(s->AltPartPage[0], 7);
  EXPECT_EQ(s->AltPartPage[1], 1);
  // Layer 0 shows cels 0-6 (at most 3 rows, one run each); layer 1 cels 1, 5, 6.
  EXPECT_GE(s->_parts[0].spanCount, 2u * 3);
  EXPECT_GE(s->_parts[1].spanCount, 2u * 3);
  EXPECT_EQ(s->_parts[0].spans[s->_parts[0].spanCount].owner, s);
  EXPECT_TRUE(RecordedMessages().empty());
  delete s;
  EXPECT_EQ(SPRITE::GetFirstSprite(), nullptr);
}

TEST_F(SpriteTest, MissingCelsAndTooManyLayersAreReported) {
  ActionSetDesc d;
  d.layers = 1;
  d.actions = {{1, {MakeFrame(0, 15, 10)}}};
  WriteSet(2, d);
  WritePage(2, {SolidCel(1, 1, 1)});
  SPRITE* s = new SPRITE(2);
  EXPECT_EQ(RecordedMessages(),
            std::vector<std::string>{"Action set references missing CEL 15, PAGE 2."});
  SetAction(s, 1, 1, 0, 0, 0, SPR_PLAY_FOREVER);
  EXPECT_EQ(StepSprite(s, 0), 0);
  EXPECT_EQ(Shown(s, 0), -1);
  delete s;

  d.layers = 16;
  WriteSet(3, d);
  EXPECT_NE(FATAL_TEXT(new SPRITE(3)).find("expression partCount <= MAX_PART_COUNT in sprite"),
            std::string::npos);
  s = new SPRITE(1);
  EXPECT_NE(FATAL_TEXT(SetAction(s, -1, 1, 0, 0, 0)).find("expression _action >= 0 in sprite"),
            std::string::npos);
  EXPECT_NE(FATAL_TEXT(SetAction(s, 1, 1, 0, 0, 0, SPR_LINE, nullptr, 5, 5, 0, 0))
                .find("expression speed in sprite"),
            std::string::npos);
  delete s;
}

TEST_F(SpriteTest, PlayModesCountPlaysFramesOrMilliseconds) {
  struct Case {
    const char* what;
    uint32_t mode;
    int repeat;
    int framesShown;  // before the action finishes
    int calls;        // StepSprite(10) calls until it returns 1 (0: never within 50)
  } cases[] = {
      {"two plays of three frames", 0, 2, 6, 7},
      {"no plays", 0, 0, 0, 1},
      {"three frames counted", SPR_PLAY_FRAMES, 3, 2, 3},
      {"45 milliseconds", SPR_PLAY_MS, 45, 5, 6},
      {"for ever", SPR_PLAY_FOREVER, 1, 50, 0},
  };
  for (const Case& c : cases) {
    SPRITE* s = new SPRITE(1);
    int frames = 0;
    gHook = [&](SPRITE*, int code, int) {
      frames += code == SPR_CB_AFTER;
      return 0;
    };
    SetAction(s, A_THREE, c.repeat, 0, 0, 0, c.mode | SPR_REPORT_AFTER, Recorder);
    int calls = 0, r = 0;
    while (calls < 50 && r == 0) {
      r = StepSprite(s, 10);
      ++calls;
    }
    EXPECT_EQ(frames, c.framesShown) << c.what;
    if (c.calls) {
      EXPECT_EQ(calls, c.calls) << c.what;
    }
    EXPECT_EQ(r, c.calls ? 1 : 0) << c.what;
    delete s;
  }
}

TEST_F(SpriteTest, FramesShowTheirCelsLayersAndOffsets) {
  SPRITE* s = new SPRITE(1);
  SetAction(s, A_LAYERS, 1, 100, 50, 3, SPR_PLAY_FOREVER);
  EXPECT_EQ(StepSprite(s, 0), 0);
  EXPECT_EQ(Shown(s, 0), 0);
  EXPECT_EQ(Shown(s, 1), 1);
  EXPECT_EQ(s->_parts[1].x, 105);
  EXPECT_EQ(s->_parts[1].y, 47);
  EXPECT_EQ(s->_parts[1].depth, 5);
  EXPECT_EQ(s->_timeLeft, 10);
  StepSprite(s, 10);
  EXPECT_EQ(Shown(s, 0), 2);
  EXPECT_EQ(Shown(s, 1), -1);  // layers above the frame's last are cleared
  EXPECT_EQ(s->_parts[1].cel, nullptr);

  // Relative mode walks layer 0 by each record's offsets.
  SetAction(s, A_WALK, 1, 0, 0, 0, SPR_PLAY_FOREVER);
  for (int i = 0; i < 3; ++i) StepSprite(s, 10);
  EXPECT_EQ(s->X(), 6);

  // The same action at the same place keeps what is shown.
  const Cel* shown = s->_parts[0].cel;
  SetAction(s, A_WALK, 1, 6, 0, 0, SPR_PLAY_FOREVER);
  EXPECT_EQ(s->_parts[0].cel, shown);
  EXPECT_EQ(s->_timeLeft, 0);

  // Delay bias and slow mode stretch every frame.
  s->_delayBias = 5;
  SetAction(s, A_THREE, 1, 0, 0, 0, SPR_PLAY_FOREVER | SPR_SLOW);
  StepSprite(s, 0);
  EXPECT_EQ(s->_timeLeft, 30);
  delete s;
}

TEST_F(SpriteTest, OptionalRecordsFollowTheOptionBits) {
  SPRITE* s = new SPRITE(1);
  SetAction(s, A_OPTIONAL, 1, 0, 0, 0, SPR_PLAY_FOREVER);
  StepSprite(s, 0);
  EXPECT_EQ(Shown(s, 1), 6);
  s->_options = 2;  // layer 1
  SetAction(s, A_OPTIONAL, 1, 1, 0, 0, SPR_PLAY_FOREVER);
  StepSprite(s, 0);
  EXPECT_EQ(Shown(s, 1), 5);
  delete s;
}

TEST_F(SpriteTest, EventsAreReportedBeforeAnyPictureIsShown) {
  SPRITE* s = new SPRITE(1);
  int shownAtEvent = -2;
  gHook = [&](SPRITE* sp, int code, int) {
    if (code == SPR_CB_EVENT) shownAtEvent = Shown(sp, 0);
    return 0;
  };
  SetAction(s, A_EVENT, 1, 0, 0, 0, 0, Recorder);
  EXPECT_EQ(StepSprite(s, 0), 0);
  EXPECT_EQ(gCalls.front(), std::make_pair(int(SPR_CB_EVENT), 7));
  EXPECT_EQ(shownAtEvent, -1);
  EXPECT_EQ(Shown(s, 0), 3);

  // A non-zero answer ends the step with that result.
  gHook = [](SPRITE*, int code, int) { return code == SPR_CB_EVENT ? 9 : 0; };
  SetAction(s, A_EVENT, 1, 5, 0, 0, 0, Recorder);
  EXPECT_EQ(StepSprite(s, 0), 9);
  delete s;
}

TEST_F(SpriteTest, CallbackCodesForHoldsTargetsBoundsAndFrames) {
  SPRITE* s = new SPRITE(1);
  // A hold of 30 ms, then code 7 with the second motion value.
  SetAction(s, A_THREE, 1, 0, 0, 0, SPR_PLAY_FOREVER | SPR_HOLD, Recorder, 30, 44);
  EXPECT_EQ(StepSprite(s, 10), 0);
  EXPECT_EQ(StepSprite(s, 10), 0);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(Shown(s, 0), -1);
  EXPECT_EQ(StepSprite(s, 10), 0);
  EXPECT_EQ(gCalls, (std::vector<std::pair<int, int>>{{SPR_CB_HOLD_END, 44}}));
  EXPECT_EQ(Shown(s, 0), 0);

  // Walking right by 2: target (4, 0) reported once layer 0 stands on it.
  gCalls.clear();
  SetAction(s, A_WALK, 1, 0, 0, 0, SPR_PLAY_FOREVER | SPR_REPORT_TARGET, Recorder, 4, 0);
  StepSprite(s, 10);
  StepSprite(s, 10);
  EXPECT_TRUE(gCalls.empty());
  StepSprite(s, 10);
  EXPECT_EQ(gCalls, (std::vector<std::pair<int, int>>{{SPR_CB_TARGET, 0}}));

  // Bounds: right before bottom before left before top, first answer wins.
  struct Bounds {
    int32_t l, t, r, b;
    int code, value;
  } bounds[] = {{0, 0, 1, 1, SPR_CB_RIGHT, 2},
                {0, 5, 9, 9, SPR_CB_TOP, 0},
                {3, -5, 9, -1, SPR_CB_BOTTOM, 0},
                {3, 0, 9, 9, SPR_CB_LEFT, 2}};
  for (const Bounds& b : bounds) {
    gCalls.clear();
    gHook = [](SPRITE*, int, int) { return 4; };
    SetAction(s, A_WALK, 1, 0, 0, 0, SPR_PLAY_FOREVER | SPR_REPORT_BOUNDS, Recorder, b.l, b.t, b.r,
              b.b);
    EXPECT_EQ(StepSprite(s, 0), 4);
    EXPECT_EQ(gCalls, (std::vector<std::pair<int, int>>{{b.code, b.value}}));
  }

  // Before and after each frame, with the repeat as value.
  gCalls.clear();
  gHook = nullptr;
  SetAction(s, A_THREE, 3, 1, 0, 0, SPR_PLAY_FRAMES | SPR_REPORT_BEFORE | SPR_REPORT_AFTER,
            Recorder);
  StepSprite(s, 0);
  EXPECT_EQ(gCalls, (std::vector<std::pair<int, int>>{{SPR_CB_BEFORE, 2}, {SPR_CB_AFTER, 2}}));
  delete s;
}

TEST_F(SpriteTest, LineMotionFollowsTheLineInWholeFrames) {
  SPRITE* s = new SPRITE(1);
  std::vector<std::pair<int, int>> path;
  int r = 0, calls = 0;
  SetAction(s, A_THREE, 1, 0, 0, 0, SPR_LINE, nullptr, 100, 20, 40, 10);
  EXPECT_EQ(s->_repeat, 11);
  while (r == 0 && calls < 20) {
    r = StepSprite(s, 10);
    ++calls;
    if (r == 0) path.push_back({s->X(), s->Y()});
  }
  EXPECT_EQ(calls, 11);
  ASSERT_EQ(path.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(path[i].first, 10 * (i + 1));
    EXPECT_EQ(path[i].second, 2 * (i + 1));
  }
  EXPECT_EQ(s->Depth(), 40);

  // Major axis y, moving up: the speed turns negative.
  SetAction(s, A_THREE, 1, 0, 0, 0, SPR_LINE, nullptr, 5, -50, 0, 10);
  EXPECT_EQ(s->_repeat, 6);
  EXPECT_EQ(s->_line.major, 0);
  EXPECT_EQ(s->_line.speed, -10);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(StepSprite(s, 10), 0);
    EXPECT_EQ(s->Y(), -10 * i);
    EXPECT_EQ(s->X(), i);
  }
  EXPECT_EQ(StepSprite(s, 10), 1);

  // Toward the point it stands on: nothing to play.
  SetAction(s, A_THREE, 1, 7, 7, 0, SPR_LINE, nullptr, 7, 7, 0, 3);
  EXPECT_EQ(s->_repeat, 0);
  EXPECT_EQ(StepSprite(s, 10), 1);
  delete s;
}

TEST_F(SpriteTest, ActionsThatNeverTakeTimeStillEndTheStep) {
  SPRITE* s = new SPRITE(1);
  struct Case {
    int action;
    uint32_t mode;
    int repeat;
  } cases[] = {{A_ZERO, SPR_PLAY_FOREVER, 1},
               {A_ZERO, SPR_PLAY_MS, 100},
               {A_ZERO, 0, -1},
               {A_EVENTS, SPR_PLAY_FRAMES, 5},
               {A_EVENTS, SPR_PLAY_FOREVER, 1}};
  for (const Case& c : cases) {
    SetAction(s, c.action, c.repeat, 0, 0, 0, c.mode);
    s->_timeLeft = 0;
    EXPECT_EQ(StepSprite(s, 10), 1) << c.action << " " << c.mode;
  }
  // With plays to count, a timeless action plays them all and finishes.
  gCalls.clear();
  SetAction(s, A_EVENTS, 3, 0, 0, 0, 0, Recorder);
  EXPECT_EQ(StepSprite(s, 10), 1);
  EXPECT_EQ(gCalls.size(), 6u);
  // A record for a layer the set does not have is ignored.
  SetAction(s, A_BADLAYER, 1, 0, 0, 0, SPR_PLAY_FOREVER);
  EXPECT_EQ(StepSprite(s, 10), 0);
  EXPECT_EQ(Shown(s, 0), 0);
  delete s;
}

TEST_F(SpriteTest, AnimateCapsElapsedAndActsOnFinishResults) {
  SPRITE* slow = new SPRITE(1);
  SetAction(slow, A_THREE, 3000, 0, 0, 0, SPR_PLAY_MS);
  AnimateSprites(5000);
  EXPECT_EQ(slow->_repeat, 2000);
  delete slow;

  // A finishes first and its callback answers 3: it is destroyed, and B,
  // after it in the list, is still stepped in the same tick.
  SPRITE* b = new SPRITE(1);
  SPRITE* a = new SPRITE(1);
  ASSERT_EQ(SPRITE::GetFirstSprite(), a);
  gHook = [&](SPRITE* sp, int code, int) { return sp == a && code == SPR_CB_FINISHED ? 3 : 0; };
  SetAction(a, A_THREE, 0, 0, 0, 0, 0, Recorder);
  SetAction(b, A_THREE, 1, 0, 0, 0, SPR_PLAY_FOREVER);
  AnimateSprites(10);
  EXPECT_EQ(SPRITE::GetFirstSprite(), b);
  EXPECT_EQ(b->GetNext(), nullptr);
  EXPECT_EQ(Shown(b, 0), 0);

  // Answer 2: the callback starts another action and it is stepped at once.
  gHook = [&](SPRITE* sp, int code, int) {
    if (code != SPR_CB_FINISHED) return 0;
    SetAction(sp, A_LAYERS, 1, sp->X(), sp->Y(), 0, SPR_PLAY_FOREVER);
    return 2;
  };
  SetAction(b, A_THREE, 0, 0, 0, 0, 0, Recorder);
  AnimateSprites(10);
  EXPECT_FALSE(b->Stopped());
  EXPECT_EQ(Shown(b, 1), 1);

  // Finished without a callback: parts forgotten, stopped, not stepped again.
  SetAction(b, A_THREE, 1, 0, 0, 0, SPR_PLAY_FRAMES);
  AnimateSprites(10);
  EXPECT_TRUE(b->Stopped());
  EXPECT_EQ(b->_parts[0].cel, nullptr);

  // "Do not animate": stopped on the next tick without a step.
  SetAction(b, A_THREE, 1, 3, 0, 0, SPR_PLAY_FOREVER | SPR_NO_ANIMATE);
  AnimateSprites(10);
  EXPECT_TRUE(b->Stopped());
  EXPECT_EQ(b->_parts[0].cel, nullptr);
  delete b;
}

TEST_F(SpriteTest, CallbacksMayDeleteSpritesDuringTheWalk) {
  SPRITE* c = new SPRITE(1);
  SPRITE* b = new SPRITE(1);
  SPRITE* a = new SPRITE(1);
  // a's finish report deletes a itself and b, the next one in the walk.
  gHook = [&](SPRITE* sp, int code, int) {
    if (sp == a && code == SPR_CB_FINISHED) {
      delete b;
      delete a;
    }
    return 0;
  };
  SetAction(a, A_THREE, 0, 0, 0, 0, 0, Recorder);
  SetAction(b, A_THREE, 1, 0, 0, 0, SPR_PLAY_FOREVER);
  SetAction(c, A_THREE, 1, 0, 0, 0, SPR_PLAY_FOREVER);
  AnimateSprites(10);
  EXPECT_EQ(SPRITE::GetFirstSprite(), c);
  EXPECT_EQ(Shown(c, 0), 0);
  // An event callback deleting its own sprite ends that step safely.
  gHook = [&](SPRITE* sp, int code, int) {
    if (code == SPR_CB_EVENT) delete sp;
    return 0;
  };
  SetAction(c, A_EVENT, 1, 0, 0, 0, SPR_PLAY_FOREVER, Recorder);
  AnimateSprites(10);
  EXPECT_EQ(SPRITE::GetFirstSprite(), nullptr);
}

TEST_F(SpriteTest, AnimateIgnoresNestedCallsAndBlinks) {
  SPRITE* s = new SPRITE(1);
  int nested = 0;
  gHook = [&](SPRITE*, int code, int) {
    if (code == SPR_CB_AFTER) {
      ++nested;
      AnimateSprites(10);  // must return at once
    }
    return 0;
  };
  SetAction(s, A_THREE, 1, 0, 0, 0, SPR_PLAY_FOREVER | SPR_REPORT_AFTER | SPR_BLINK, Recorder);
  EXPECT_EQ(gSprite.blinkCount, 1);
  AnimateSprites(10);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(Shown(s, 0), 0);
  AnimateSprites(240);  // the blink countdown runs out: hidden
  EXPECT_NE(s->Mode() & SPR_HIDDEN, 0u);
  EXPECT_EQ(Shown(s, 0), -1);
  AnimateSprites(250);
  EXPECT_EQ(s->Mode() & SPR_HIDDEN, 0u);
  EXPECT_NE(Shown(s, 0), -1);
  delete s;
  EXPECT_EQ(gSprite.blinkCount, 0);
}

TEST_F(SpriteTest, AttachedSpritesFollowTheirOwnerAndDieWithIt) {
  SPRITE* owner = new SPRITE(1);
  SetAction(owner, A_WALK, 1, 100, 100, 10, SPR_PLAY_FOREVER);
  SPRITE* child = new SPRITE(1);
  SPRITE* grandchild = new SPRITE(1);
  SetActionAt(child, A_THREE, 1, owner, 0, SPR_PLAY_FOREVER, nullptr, 5, -3, 1);
  SetActionAt(grandchild, A_THREE, 1, child, 0, SPR_PLAY_FOREVER, nullptr, 1, 1, 0);
  EXPECT_EQ(child->X(), 105);
  EXPECT_EQ(child->Y(), 97);
  EXPECT_EQ(child->Depth(), 11);
  EXPECT_NE(child->Mode() & SPR_ATTACHED, 0u);
  for (int i = 1; i <= 4; ++i) {
    AnimateSprites(10);
    EXPECT_EQ(owner->X(), 100 + 2 * i);
    EXPECT_EQ(child->X(), owner->X() + 5) << i;
    EXPECT_EQ(grandchild->X(), owner->X() + 6) << i;
    EXPECT_EQ(child->_parts[0].flags & PART_PLACED, PART_PLACED);
  }
  // Hiding and showing reach the attached ones.
  ShowSprite(owner, false);
  EXPECT_EQ(Shown(child, 0), -1);
  ShowSprite(owner, true);
  EXPECT_NE(Shown(grandchild, 0), -1);
  // A sprite cannot follow one attached under it.
  SetActionAt(owner, A_THREE, 1, grandchild, 0);
  EXPECT_EQ(owner->_owner, nullptr);
  // Attaching again keeps one chain without loops: the sprite moves to the
  // end of its owner's chain, or over to another owner.
  SPRITE* second = new SPRITE(1);
  Attach(owner, second);
  Attach(owner, child);
  Attach(owner, child);
  auto chain = [](SPRITE* o) {
    std::vector<SPRITE*> out;
    for (SPRITE* a = o->_firstAttached; a && out.size() < 10; a = a->_nextAttached)
      out.push_back(a);
    return out;
  };
  EXPECT_EQ(chain(owner), (std::vector<SPRITE*>{second, child}));
  Attach(second, child);
  EXPECT_EQ(chain(owner), std::vector<SPRITE*>{second});
  EXPECT_EQ(chain(second), std::vector<SPRITE*>{child});
  EXPECT_EQ(child->_owner, second);
  Attach(grandchild, owner);  // would hang the owner under its own chain
  EXPECT_EQ(owner->_owner, nullptr);
  delete owner;
  EXPECT_EQ(SPRITE::GetFirstSprite(), nullptr);
}

TEST_F(SpriteTest, AlternativePagesSwapALayersPictures) {
  SPRITE* plain = new SPRITE(1);
  delete plain;
  ActionSetDesc d;
  d.layers = 1;
  d.actions = {{1, {MakeFrame(0, 0, 10)}}};
  WriteSet(2, d);
  WritePage(2, {SolidCel(1, 1, 1)});
  SPRITE* none = new SPRITE(2);
  EXPECT_NE(FATAL_TEXT(SetAltPartPage(none, 0, 8)).find("expression AltPartPage in sprite"),
            std::string::npos);
  delete none;

  SPRITE* s = new SPRITE(1);
  SetAction(s, A_ALT, 1, 0, 0, 0, SPR_PLAY_FOREVER);
  StepSprite(s, 0);
  EXPECT_EQ(s->_parts[0].cel->Page(), 7);
  SetAltPartPage(s, 0, 8);
  EXPECT_EQ(s->AltPartPage[0], 8);
  SetAction(s, A_ALT, 1, 1, 0, 0, SPR_PLAY_FOREVER);
  StepSprite(s, 0);
  EXPECT_EQ(s->_parts[0].cel->Page(), 8);
  EXPECT_EQ(s->_parts[0].cel->Width(), 5);
  // A page that lacks a cel the layer can show is refused.
  EXPECT_NE(FATAL_TEXT(SetAltPartPage(s, 0, 9)).find("expression CurrentCel in sprite"),
            std::string::npos);
  delete s;
}

}  // namespace
