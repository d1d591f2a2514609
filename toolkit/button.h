// Push buttons, static labels and bitmask (shaped picture) buttons.
//
// Buttons click audibly ("s\click1.wav" on press, "s\click2.wav" on release),
// take the capture while pressed, repeat MSG_CHANGED while held and report
// MSG_CLICKED to their parent on release. Cycling buttons advance a state.
#pragma once

#include <cstdint>

#include "toolkit/window.h"

// Button style bits.
constexpr uint32_t BS_CYCLE = 0x0001;    // cycling; face2 while state != 0
constexpr uint32_t BS_PICTURE = 0x0002;  // faces are pictures (width x height pixels)
constexpr uint32_t BS_NOINNER = 0x0004;  // no inner bevel
constexpr uint32_t BS_CYCLESWAP =
    0x0008;  // cycling; text and face colours swap, face2 while state != 0
constexpr uint32_t BS_OWNERDRAW = 0x0010;  // owner-draw, cycling
constexpr uint32_t BS_SMALLFONT = 0x0020;
constexpr uint32_t BS_WRAP = 0x0040;
constexpr uint32_t BS_CYCLING = 0x0019;

// Static control style bits.
constexpr uint32_t SS_PICTURE = 0x0001;
constexpr uint32_t SS_OWNERDRAW = 0x0002;
constexpr uint32_t SS_FRAME = 0x0004;        // single bevel
constexpr uint32_t SS_DOUBLEFRAME = 0x0008;  // double bevel
constexpr uint32_t SS_SMALLFONT = 0x0020;
constexpr uint32_t SS_LEFT = 0x0040;
constexpr uint32_t SS_RIGHT = 0x0080;

// Bitmask control style bits.
constexpr uint32_t BMS_TOGGLE = 0x0001;    // cycling toggle with "on" frames 3 and 4
constexpr uint32_t BMS_STATESET = 0x0010;  // cycling with three frames per state
constexpr uint32_t BMS_CYCLING = 0x0011;

constexpr uint32_t CONTROL_PRESSED = 0x1000;          // in `state`
constexpr uint32_t STATIC_TRANSPARENT = 0xFFFFFFFFu;  // backColour -1

// Sent with MSG_OWNERDRAW (b points to it).
struct OwnerDrawRecord {
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t shade = 0;  // Button only: 2 when greyed
  int32_t state = 0;  // Button only
};

class Button : public Window {
 public:
  // face1/face2: captions, or pictures (width x height pixels, display
  // layout) with BS_PICTURE. Not owned.
  Button(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
         uint32_t style, uint32_t textColour, uint32_t faceColour, const void* face1,
         const void* face2);
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  void Draw() override;
  const char* ClassName() const override;

  int32_t stateCount = 2;
  uint32_t state = 0;
  const void* face1 = nullptr;
  const void* face2 = nullptr;
  uint32_t pressTime = 0;

 private:
  MsgArg PaintFace();
  bool Cycling() const { return (style & BS_CYCLING) != 0; }
};

class StaticControl : public Window {
 public:
  // content: text (may hold '~' marks) or, with SS_PICTURE, width x height
  // pixels. Not owned; MSG_SETCOUNT writes into it.
  StaticControl(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                uint32_t style, uint32_t textColour, uint32_t backColour, const void* content);
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  void Draw() override;
  const char* ClassName() const override;

  const void* content = nullptr;
  uint32_t hotKeyColour = 0xFF;
  // MSG_SETCOUNT formats its number here and shows it, so a short or
  // read-only text is never written over.
  char numberText[64] = {};

 private:
  MsgArg PaintFace();
  void Repaint();
};

class BitmaskControl : public Window {
 public:
  // frames: consecutive width x height pictures (display layout). Not owned.
  // frameCount, when known, bounds the frames the control will read.
  BitmaskControl(Window* parent, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t style, const uint16_t* frames, int32_t frameCount = 0);
  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  void Draw() override;
  const char* ClassName() const override;
  // Index of the frame MSG_PAINT shows now.
  int32_t CurrentFrame() const;

  uint32_t state = 0;
  const uint16_t* frames = nullptr;
  uint32_t pressTime = 0;
  int32_t frameBytes = 0;
  int32_t stateCount = 2;
  int32_t frameCount = 0;  // 0: unknown

 private:
  bool Cycling() const { return (style & BMS_CYCLING) != 0; }
};
