// The toolkit's pictures: pointer, message-box buttons, scroll-bar parts,
// question and exclamation signs, dialog backgrounds.
#include <cmath>
#include <functional>

#include "graphics/tga_disp.h"
#include "tools/datagen/canvas.h"
#include "tools/datagen/datagen.h"

using namespace art;

namespace {

// The toolkit's own colours (stored values), so that the pictures sit well
// in its dialogs.
const Rgb kDialogBack = FromStored(0x0421);
const Rgb kBevelLight = FromStored(0x3DEF);
const Rgb kBevelFace = FromStored(0x2D6B);
const Rgb kBevelDark = FromStored(0x1CE7);

// ---- pointer -----------------------------------------------------------------

// A 32 x 32 arrow with its tip, the hot spot, at (0, 0): a near-white body
// with a one-pixel dark outline and a soft shadow, so that it reads on light
// sand as well as on dark water.
Image Pointer() {
  // The arrow outline, in pixels from the tip.
  const float ax = 0.5f, ay = 0.5f;
  auto body = [=](float x, float y) {
    float head = TriangleDistance(x, y, ax, ay, ax, ay + 17, ax + 12, ay + 12.5f);
    float tail = SegmentDistance(x, y, ax + 5, ay + 13, ax + 9, ay + 21) - 1.8f;
    return std::min(head, tail);
  };
  Canvas c(32, 32);
  c.Fill([&](float x, float y) { return body(x - 2, y - 2) - 0.6f; }, Rgb{0, 0, 0}, 0.35f);
  c.Fill([&](float x, float y) { return body(x, y) - 1.0f; }, Rgb{0.05f, 0.05f, 0.08f});
  c.Fill([&](float x, float y) { return body(x, y); },
         [](float x, float y) {
           return Mix(Rgb{1, 1, 1}, Rgb{0.80f, 0.84f, 0.90f}, (x + y) / 30);
         });
  Image img(32, 32);
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    // The shadow alone stays clear: a one-bit mask cannot show it half
    // dark without a dark fringe on light ground.
    if (c.alpha[i] < 0.5f) continue;
    img.pixels[i] = Stored(c.colour[i]);
  }
  img.at(0, 0) = 0;  // the tip is always drawn
  return img;
}

// ---- message-box buttons ---------------------------------------------------

enum class Look { Normal, Focused, Pressed, Greyed };

Rgb Grey(Rgb c) {
  float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return Mix(Rgb{l, l, l}, kDialogBack, 0.35f);
}

// One 40 x 40 round button face with its symbol (symbol(x, y) < 0 inside,
// in coordinates relative to the centre).
Image RoundButton(Rgb face, const std::function<float(float, float)>& symbol, Look look) {
  Canvas c(40, 40);
  const float cx = 20, cy = 20, r = 18.5f;
  const bool pressed = look == Look::Pressed;
  if (look == Look::Greyed) face = Grey(face);
  // A dark rim, then the bevel ring lit from the top left (from the bottom
  // right while pressed), then the face.
  c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy, r); },
         Rgb{0.02f, 0.02f, 0.03f});
  c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy, r - 1.2f); },
         [=](float x, float y) {
           float t = Clamp01(((x - cx) + (y - cy)) / (2 * r) + 0.5f);
           if (pressed) t = 1 - t;
           return Mix(face * 1.55f + Rgb{0.12f, 0.12f, 0.12f}, face * 0.45f, t);
         });
  c.Fill([=](float x, float y) { return CircleDistance(x, y, cx, cy, r - 4); },
         [=](float x, float y) {
           float t = Clamp01((y - (cy - r)) / (2 * r));
           Rgb top = face * (pressed ? 0.8f : 1.2f), bottom = face * (pressed ? 0.6f : 0.85f);
           Rgb base = Mix(top, bottom, t);
           // A soft highlight in the upper left.
           float h = Clamp01(1 - std::hypot(x - (cx - 6), y - (cy - 7)) / 10);
           return base + Rgb{0.25f, 0.25f, 0.25f} * (pressed ? 0 : h * h);
         });
  if (look == Look::Focused)
    c.Fill(
        [=](float x, float y) {
          float d = CircleDistance(x, y, cx, cy, r - 2.6f);
          return std::fabs(d) - 1.0f;
        },
        Rgb{1.0f, 0.86f, 0.30f});
  const float shift = pressed ? 1 : 0;
  Rgb ink = look == Look::Greyed ? Rgb{0.55f, 0.55f, 0.55f} : Rgb{1, 1, 1};
  c.Fill([&](float x, float y) { return symbol(x - cx - shift - 1, y - cy - shift - 1); },
         Rgb{0, 0, 0}, 0.55f);
  c.Fill([&](float x, float y) { return symbol(x - cx - shift, y - cy - shift); }, ink);
  return c.ToImage(kDialogBack);
}

// Four looks stacked top to bottom: normal, focused, pressed, greyed.
Image ButtonStrip(Rgb face, const std::function<float(float, float)>& symbol) {
  Image strip(40, 160);
  int i = 0;
  for (Look look : {Look::Normal, Look::Focused, Look::Pressed, Look::Greyed}) {
    Image one = RoundButton(face, symbol, look);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) strip.at(x, 40 * i + y) = one.at(x, y);
    ++i;
  }
  return strip;
}

float CheckMark(float x, float y) {
  return std::min(SegmentDistance(x, y, -8, 0, -2.5f, 6.5f),
                  SegmentDistance(x, y, -2.5f, 6.5f, 8.5f, -7)) -
         2.3f;
}
float Cross(float x, float y) {
  return std::min(SegmentDistance(x, y, -6.5f, -6.5f, 6.5f, 6.5f),
                  SegmentDistance(x, y, -6.5f, 6.5f, 6.5f, -6.5f)) -
         2.2f;
}
float ArrowRight(float x, float y) {
  float head = TriangleDistance(x, y, 1, -8.5f, 9.5f, 0, 1, 8.5f);
  float shaft = BoxDistance(x, y, -8.5f, -3, 2, 3);
  return std::min(head, shaft);
}

// ---- scroll-bar parts --------------------------------------------------------

// A 16 x 16 square bevelled button; mark(x, y) < 0 inside its symbol, with
// (0, 0) the centre.
Image ScrollPart(const std::function<float(float, float)>& mark, Look look) {
  const bool pressed = look == Look::Pressed;
  Canvas c(16, 16);
  Rgb face = kBevelFace * 1.15f;
  if (look == Look::Focused) face = Mix(face, Rgb{0.55f, 0.50f, 0.25f}, 0.45f);
  c.Fill([](float x, float y) { return BoxDistance(x, y, 0, 0, 16, 16); },
         pressed ? kBevelDark : kBevelLight * 1.25f);
  c.Fill([](float x, float y) { return BoxDistance(x, y, 1, 1, 16, 16); },
         pressed ? kBevelLight : Rgb{0.03f, 0.03f, 0.04f});
  c.Fill([](float x, float y) { return BoxDistance(x, y, 1, 1, 15, 15); }, kBevelDark);
  c.Fill([](float x, float y) { return BoxDistance(x, y, 1.5f, 1.5f, 14.5f, 14.5f); },
         [=](float, float y) { return Mix(face * 1.1f, face * 0.85f, y / 16); });
  Rgb ink = look == Look::Greyed ? kBevelDark : Rgb{0.92f, 0.92f, 0.86f};
  float s = pressed ? 0.7f : 0;
  if (look != Look::Greyed)
    c.Fill([&](float x, float y) { return mark(x - 8.6f - s, y - 8.6f - s); }, Rgb{0, 0, 0}, 0.6f);
  c.Fill([&](float x, float y) { return mark(x - 8 - s, y - 8 - s); }, ink);
  return c.ToOpaqueImage(kDialogBack);
}

float UpTriangle(float x, float y) { return TriangleDistance(x, y, 0, -4.5f, 5, 3.5f, -5, 3.5f); }

// Up, right, down, left arrow and the thumb, each in four looks.
std::vector<std::function<float(float, float)>> ScrollMarks() {
  return {
      [](float x, float y) { return UpTriangle(x, y); },
      [](float x, float y) { return UpTriangle(y, -x); },
      [](float x, float y) { return UpTriangle(x, -y); },
      [](float x, float y) { return UpTriangle(y, x); },
      // The thumb: three grip lines.
      [](float x, float y) {
        float d = 1e9f;
        for (float gy : {-3.0f, 0.0f, 3.0f}) d = std::min(d, SegmentDistance(x, y, -4, gy, 4, gy));
        return d - 0.7f;
      },
  };
}

// ---- message pictures ----------------------------------------------------------

// A question mark on a blue disc or an exclamation mark on an amber
// triangle, size x size pixels, drawn at that size (not scaled), opaque on
// the dialog background.
Image Sign(int size, bool question) {
  Canvas c(size, size);
  const float k = size / 48.0f;  // drawn in a 48-pixel design space
  auto S = [k](float v) { return v * k; };
  if (question) {
    c.Fill([&](float x, float y) { return CircleDistance(x, y, S(24), S(24), S(22)); },
           Rgb{0.02f, 0.02f, 0.05f});
    c.Fill([&](float x, float y) { return CircleDistance(x, y, S(24), S(24), S(20.5f)); },
           [&](float x, float y) {
             float t = Clamp01((x + y) / S(96));
             return Mix(Rgb{0.45f, 0.65f, 1.0f}, Rgb{0.10f, 0.22f, 0.60f}, t);
           });
    auto mark = [&](float x, float y) {
      // The hook: an arc of radius 8 around (24, 17), then the stem.
      float dx = x - S(24), dy = y - S(17.5f);
      float angle = std::atan2(dy, dx);
      float arc = std::fabs(std::hypot(dx, dy) - S(7.5f)) - S(3);
      if (angle > 1.9f)
        arc = std::min(1e9f, SegmentDistance(x, y, S(24), S(25), S(24), S(29)) - S(3));
      float stem = SegmentDistance(x, y, S(24), S(25), S(24), S(29.5f)) - S(3);
      float hookEnd = SegmentDistance(x, y, S(31), S(18), S(24), S(25)) - S(3);
      float dot = CircleDistance(x, y, S(24), S(37), S(3.3f));
      return std::min({angle > 0.2f && angle < 1.9f ? 1e9f : arc, stem, hookEnd, dot});
    };
    c.Fill([&](float x, float y) { return mark(x - S(1.2f), y - S(1.2f)); }, Rgb{0, 0, 0.1f}, 0.5f);
    c.Fill(mark, Rgb{1, 1, 1});
  } else {
    auto tri = [&](float x, float y, float grow) {
      return TriangleDistance(x, y, S(24), S(3), S(45.5f), S(43), S(2.5f), S(43)) - grow;
    };
    c.Fill([&](float x, float y) { return tri(x, y, S(1.5f)); }, Rgb{0.05f, 0.03f, 0.0f});
    c.Fill([&](float x, float y) { return tri(x, y, 0); },
           [&](float, float y) {
             return Mix(Rgb{1.0f, 0.85f, 0.30f}, Rgb{0.85f, 0.45f, 0.05f}, y / S(48));
           });
    auto mark = [&](float x, float y) {
      float bar =
          SegmentDistance(x, y, S(24), S(15), S(24), S(29)) - S(3) + S(0.6f) * (y - S(15)) / S(14);
      float dot = CircleDistance(x, y, S(24), S(36), S(3.2f));
      return std::min(bar, dot);
    };
    c.Fill(mark, Rgb{0.12f, 0.05f, 0.0f});
  }
  return c.ToOpaqueImage(kDialogBack);
}

// ---- dialog backgrounds --------------------------------------------------------

// A 64 x 64 tile that repeats without seams (the noise is periodic over the
// tile): dark slate for the first nesting level, dark bronze for the second,
// both dim enough that light text with a dark outline stays readable.
std::vector<uint8_t> Background(int which) {
  const int n = 64;
  std::vector<uint16_t> px(size_t{n} * n);
  Rgb base = which == 0 ? Rgb{0.11f, 0.13f, 0.17f} : Rgb{0.17f, 0.13f, 0.09f};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float u = x / float(n), v = y / float(n);
      float grain = PeriodicFractal(u, v, 8, 3, 11 + which);
      float fleck = PeriodicNoise(u, v, 32, 29 + which);
      float k = 0.80f + 0.40f * grain + (fleck > 0.85f ? 0.10f : 0);
      px[static_cast<size_t>(y) * n + x] = Stored(base * k, Hash(x, y, 5 + which));
    }
  return EncodeTga(px.data(), n, n, 0);
}

}  // namespace

void AddPictures(FileList& out) {
  out.push_back({"MOUSE.MSK", PictureFile(Pointer())});

  const Rgb green{0.15f, 0.55f, 0.20f}, red{0.70f, 0.14f, 0.12f}, blue{0.18f, 0.35f, 0.70f};
  out.push_back({"bin/DONE.img", PictureFile(ButtonStrip(green, CheckMark))});
  out.push_back({"bin/CANCEL.img", PictureFile(ButtonStrip(red, Cross))});
  out.push_back({"bin/RIGHT.img", PictureFile(ButtonStrip(blue, ArrowRight))});
  out.push_back({"bin/LEFT.img", PictureFile(ButtonStrip(
                                     blue, [](float x, float y) { return ArrowRight(-x, y); }))});

  // The scroll bar's five blocks of four looks, and the single pictures a
  // bar falls back to when the combined file is missing.
  const auto marks = ScrollMarks();
  Image scroll(16, 16 * 20);
  for (size_t block = 0; block < marks.size(); ++block) {
    int look = 0;
    for (Look l : {Look::Normal, Look::Focused, Look::Pressed, Look::Greyed}) {
      Image one = ScrollPart(marks[block], l);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          scroll.at(x, (static_cast<int>(block) * 4 + look) * 16 + y) = one.at(x, y);
      ++look;
    }
  }
  out.push_back({"bin/scroll.img", PictureFile(scroll)});
  const char* singles[] = {"UpArw16.bin", "RtArw16.bin", "DnArw16.bin", "LtArw16.bin",
                           "YnYng16.bin"};
  for (size_t i = 0; i < marks.size(); ++i)
    out.push_back({singles[i], PictureFile(ScrollPart(marks[i], Look::Normal))});

  // "V" pictures for low resolution (24 x 24), "S" for the 640-wide screen.
  out.push_back({"VQUEST.BIN", PictureFile(Sign(24, true))});
  out.push_back({"SQUEST.BIN", PictureFile(Sign(48, true))});
  out.push_back({"VEXCLAM.BIN", PictureFile(Sign(24, false))});
  out.push_back({"SEXCLAM.BIN", PictureFile(Sign(48, false))});

  out.push_back({"tga/bg0.tga", Background(0)});
  out.push_back({"tga/bg1.tga", Background(1)});
}
