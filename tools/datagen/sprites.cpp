// Animated objects: the explosion that destroying a building shows, and the
// map objects a map may hold (a flag, a camp fire, a windmill). Each object
// has its own CEL page (same number as its action set, so the frame records
// can say page 0) and three actions: the idle loop it starts with, the one
// played once when it is triggered, and the loop it keeps after that.
#include <cmath>
#include <functional>

#include "graphics/celwrite.h"
#include "tools/datagen/canvas.h"
#include "tools/datagen/datagen.h"

using namespace art;

namespace {

constexpr float kPi = 3.14159265f;

// A cel from a canvas: reference point (refX, refY), standing on the ground
// at the reference row. Edge pixels are blended toward a mid ground colour,
// which sits well on sand, grass and water alike.
CelDesc ToCel(const Canvas& c, int refX, int refY) {
  Image img = c.ToImage(Rgb{0.45f, 0.40f, 0.30f});
  return CelFromPicture(img.pixels.data(), img.width, img.height, refX, refY, 0, 0x8000);
}

std::string PageName(int page) {
  char name[32];
  std::snprintf(name, sizeof name, "CEL/PAGE%04d.CEL", page);
  return name;
}
std::string SetName(int set) {
  char name[32];
  std::snprintf(name, sizeof name, "SET/SET%04d.BIN", set);
  return name;
}

// ---- explosion -----------------------------------------------------------------

// Frame i of n: a ball of fire that swells, cools to red and breaks up into
// smoke. 64 x 64, reference at the bottom middle.
CelDesc ExplosionFrame(int i, int n) {
  Canvas c(64, 64);
  float t = (i + 0.5f) / n;
  float radius = 6 + 24 * std::sqrt(t);
  float cx = 32, cy = 60 - radius * 0.9f - 10 * t;
  auto ball = [=](float x, float y) {
    float dx = x - cx, dy = (y - cy) * 1.1f;
    float ang = std::atan2(dy, dx);
    float wob = 0.12f * std::sin(5 * ang + 3 * i) + 0.08f * std::sin(9 * ang - 2 * i);
    return std::hypot(dx, dy) - radius * (1 + wob);
  };
  // Later frames eat holes into the cloud.
  auto holes = [=](float x, float y) {
    float h = PeriodicFractal(x / 64, y / 64, 4, 3, 500 + i);
    return h < t * 0.75f - 0.1f;
  };
  c.Fill([&](float x, float y) { return holes(x, y) ? 1.f : ball(x, y); },
         [&](float x, float y) {
           float r = std::hypot(x - cx, (y - cy) * 1.1f) / radius;
           float heat = Clamp01((1 - r) * 1.6f * (1 - t) + 0.15f * (1 - t));
           Rgb smoke = Mix(Rgb{0.30f, 0.27f, 0.25f}, Rgb{0.15f, 0.13f, 0.12f}, r);
           Rgb fire =
               Mix(Rgb{0.85f, 0.25f, 0.05f}, Rgb{1.0f, 0.95f, 0.65f}, Clamp01(heat * 1.4f - 0.2f));
           // The light side is the upper left.
           float lit = 1.0f + 0.25f * Clamp01(((cx - x) + (cy - y)) / (2 * radius));
           return Mix(smoke, fire, Smoothstep(0.05f, 0.5f, heat)) * lit;
         });
  return ToCel(c, 32, 62);
}

// ---- flag ----------------------------------------------------------------------

// A red flag on a pole, its cloth attached at `height` pixels above the
// ground, waving by `wave` (0 none) at `phase`; limp hangs it straight down.
CelDesc FlagFrame(float height, float wave, float phase, bool limp) {
  Canvas c(36, 56);
  const float poleX = 6, ground = 54;
  c.Fill([=](float x,
             float y) { return BoxDistance(x, y, poleX - 1, ground - 50, poleX + 1, ground); },
         [](float x, float) {
           return x < 6 ? Rgb{0.75f, 0.72f, 0.65f} : Rgb{0.40f, 0.37f, 0.33f};
         });
  c.Fill([=](float x, float y) { return CircleDistance(x, y, poleX, ground - 51, 2.2f); },
         [=](float x, float y) {
           return Mix(Rgb{1.0f, 0.92f, 0.50f}, Rgb{0.60f, 0.45f, 0.10f},
                      Clamp01((x - poleX + y - (ground - 51) + 2) / 5));
         });
  const float top = ground - height;
  if (limp) {
    c.Fill(
        [=](float x, float y) {
          float sway = 1.5f * std::sin((y - top) * 0.3f);
          return BoxDistance(x - sway, y, poleX + 1, top, poleX + 6, top + 18);
        },
        [](float x, float) {
          return x < 9 ? Rgb{0.70f, 0.12f, 0.10f} : Rgb{0.48f, 0.07f, 0.06f};
        });
    return ToCel(c, static_cast<int>(poleX), static_cast<int>(ground));
  }
  const float length = 24, depth = 14;
  auto offset = [=](float x) {
    float u = (x - poleX) / length;
    return wave * u * std::sin(u * 2.6f * kPi - phase);
  };
  c.Fill(
      [=](float x, float y) {
        if (x < poleX + 1 || x > poleX + 1 + length) return 1.f;
        float yy = y - offset(x);
        return BoxDistance(x, yy, poleX + 1, top, poleX + 1 + length, top + depth);
      },
      [=](float x, float y) {
        float slope = (offset(x + 0.5f) - offset(x - 0.5f));
        float light = Clamp01(0.85f - 0.9f * slope);
        float yy = y - offset(x) - top;
        bool stripe = yy > depth * 0.4f && yy < depth * 0.6f;
        Rgb cloth = stripe ? Rgb{0.95f, 0.92f, 0.85f} : Rgb{0.78f, 0.12f, 0.10f};
        return cloth * (0.55f + 0.6f * light);
      });
  return ToCel(c, static_cast<int>(poleX), static_cast<int>(ground));
}

// ---- camp fire --------------------------------------------------------------------

// Logs and flames of the given size (1 a camp fire, about 2 a blaze); ember
// mode draws the logs glowing and a wisp of smoke instead.
CelDesc FireFrame(int frame, float size, bool embers) {
  Canvas c(48, 72);
  const float cx = 24, ground = 68;
  // Two crossed logs.
  for (int k = 0; k < 2; ++k) {
    float dir = k ? 1.f : -1.f;
    c.Fill(
        [=](float x, float y) {
          return SegmentDistance(x, y, cx - 9 * dir, ground - 1, cx + 9 * dir, ground - 5) - 2.4f;
        },
        [=](float, float y) {
          return Mix(Rgb{0.45f, 0.30f, 0.18f}, Rgb{0.22f, 0.14f, 0.08f},
                     Clamp01((y - ground + 7) / 7));
        });
  }
  if (embers) {
    for (int k = 0; k < 5; ++k) {
      float ex = cx - 7 + 3.5f * k, ey = ground - 3 - (k % 2) * 2;
      float glow = 0.6f + 0.4f * std::sin(frame * 1.7f + k * 2.1f);
      c.Fill([=](float x, float y) { return CircleDistance(x, y, ex, ey, 1.3f); },
             Rgb{1.0f, 0.35f + 0.3f * glow, 0.05f});
    }
    for (int k = 0; k < 3; ++k) {
      float rise = std::fmod(frame * 5.0f + k * 14.0f, 42.0f);
      float sx = cx + 4 * std::sin((rise + k) * 0.15f), sy = ground - 10 - rise;
      float r = 2.5f + rise * 0.1f;
      c.Fill([=](float x, float y) { return CircleDistance(x, y, sx, sy, r); },
             Rgb{0.55f, 0.55f, 0.57f} * (1 - rise / 60));
    }
    return ToCel(c, static_cast<int>(cx), static_cast<int>(ground));
  }
  // Tongues of flame: each a teardrop that sways with the frame.
  const float tongues[4][3] = {{0, 1.0f, 0}, {-5, 0.7f, 1.3f}, {5, 0.75f, 2.4f}, {-1, 0.5f, 3.7f}};
  for (const auto& tg : tongues) {
    float h = 22 * size * tg[1] * (0.85f + 0.15f * std::sin(frame * 2.3f + tg[2]));
    float w = 6 * std::sqrt(size) * (0.7f + 0.3f * tg[1]);
    float sway = 2.5f * std::sin(frame * 1.9f + tg[2]);
    float bx = cx + tg[0] * std::sqrt(size), by = ground - 5;
    auto drop = [=](float x, float y) {
      float v = (by - y) / h;  // 0 at the base, 1 at the tip
      if (v < -0.25f || v > 1) return 1.f;
      float centre = bx + sway * v * v;
      float half =
          v < 0 ? w * std::sqrt(1 - 16 * v * v) : w * (1 - v) * std::sqrt(1 - v * 0.6f) + 0.3f;
      return std::fabs(x - centre) - half;
    };
    c.Fill(drop, [=](float x, float y) {
      float v = Clamp01((by - y) / h);
      float core = 1 - Clamp01(std::fabs(x - bx - sway * v * v) / w);
      Rgb outer = Mix(Rgb{0.95f, 0.35f, 0.05f}, Rgb{0.75f, 0.12f, 0.05f}, v);
      return Mix(outer, Rgb{1.0f, 0.95f, 0.55f}, Clamp01(core * (1.2f - v)));
    });
  }
  return ToCel(c, static_cast<int>(cx), static_cast<int>(ground));
}

// ---- windmill ----------------------------------------------------------------------

// The tower (layer 0): a tapered white-washed tower with a dark cap, lit
// from the upper left. Reference at the middle of its foot.
CelDesc WindmillTower() {
  Canvas c(40, 64);
  const float cx = 20, ground = 62;
  auto body = [=](float x, float y) {
    float t = Clamp01((ground - y) / 44);
    float half = 11 - 4 * t;
    return std::max(std::fabs(x - cx) - half, std::max(y - ground, (ground - 44) - y));
  };
  c.Fill(body, [=](float x, float) {
    float u = (x - cx) / 11;  // -1 left .. 1 right
    float light = 1.05f - 0.45f * (u + 1) * 0.5f - 0.25f * u * u;
    return Rgb{0.86f, 0.82f, 0.74f} * light;
  });
  // The cap.
  c.Fill(
      [=](float x, float y) {
        return TriangleDistance(x, y, cx - 9, ground - 43, cx + 9, ground - 43, cx, ground - 56);
      },
      [=](float x, float) {
        return x < cx ? Rgb{0.50f, 0.22f, 0.16f} : Rgb{0.34f, 0.14f, 0.10f};
      });
  // Door and window.
  c.Fill(
      [=](float x, float y) { return BoxDistance(x, y, cx - 2.5f, ground - 9, cx + 2.5f, ground); },
      Rgb{0.28f, 0.18f, 0.12f});
  c.Fill([=](float x,
             float y) { return BoxDistance(x, y, cx - 1.5f, ground - 30, cx + 1.5f, ground - 26); },
         Rgb{0.15f, 0.15f, 0.20f});
  return ToCel(c, static_cast<int>(cx), static_cast<int>(ground));
}

// The sails (layer 1) turned by angle; reference at the hub.
CelDesc WindmillSails(float angle) {
  Canvas c(56, 56);
  const float hx = 28, hy = 28;
  for (int k = 0; k < 4; ++k) {
    float a = angle + k * kPi / 2;
    float dx = std::cos(a), dy = std::sin(a);
    // A lattice sail: a spar and a cloth panel along its trailing side.
    c.Fill(
        [=](float x, float y) {
          float px = x - hx, py = y - hy;
          float along = px * dx + py * dy, across = -px * dy + py * dx;
          float panel = std::max({4 - along, along - 25, -across, across - 6.5f});
          return panel;
        },
        [=](float x, float y) {
          float px = x - hx, py = y - hy;
          float along = px * dx + py * dy;
          bool rib = std::fmod(along, 5.0f) < 1.0f;
          Rgb cloth = Rgb{0.90f, 0.88f, 0.80f} * (0.8f + 0.2f * (-dy));
          return rib ? Rgb{0.40f, 0.30f, 0.22f} : cloth;
        });
    c.Fill(
        [=](float x, float y) {
          return SegmentDistance(x, y, hx, hy, hx + 26 * dx, hy + 26 * dy) - 1.0f;
        },
        Rgb{0.35f, 0.25f, 0.18f});
  }
  c.Fill([=](float x, float y) { return CircleDistance(x, y, hx, hy, 3); },
         Rgb{0.25f, 0.20f, 0.16f});
  return ToCel(c, static_cast<int>(hx), static_cast<int>(hy));
}

// ---- sets ------------------------------------------------------------------------

void AddObject(FileList& out, FileList& sets, int number, const std::vector<CelDesc>& cels,
               const ActionSetDesc& set) {
  out.push_back({PageName(number), WriteCelPage(cels)});
  sets.push_back({SetName(number), WriteActionSet(set)});
}

// An action showing cels first .. first + count - 1, each for ms.
ActionDesc Frames(int32_t id, int first, int count, int16_t ms) {
  ActionDesc a;
  a.id = id;
  for (int i = 0; i < count; ++i)
    a.records.push_back(MakeFrame(0, static_cast<int16_t>(first + i), ms));
  return a;
}

}  // namespace

void AddSprites(FileList& out, FileList& sets) {
  // The explosion: one action (0, what a new building uses), ten frames.
  {
    std::vector<CelDesc> cels;
    for (int i = 0; i < 10; ++i) cels.push_back(ExplosionFrame(i, 10));
    ActionSetDesc set;
    set.actions = {Frames(0, 0, 10, 70)};
    AddObject(out, sets, SET_EXPLOSION, cels, set);
  }
  // The flag: waving (cels 0-5), being lowered (6-11), hanging limp (12).
  {
    std::vector<CelDesc> cels;
    for (int i = 0; i < 6; ++i) cels.push_back(FlagFrame(46, 3.0f, i * kPi / 3, false));
    for (int i = 0; i < 6; ++i)
      cels.push_back(FlagFrame(46 - 6.5f * (i + 1), 3.0f * (1 - i / 6.0f), i * kPi / 3, false));
    cels.push_back(FlagFrame(20, 0, 0, true));
    ActionSetDesc set;
    set.actions = {Frames(ACTION_START, 0, 6, 110), Frames(ACTION_PLAY, 6, 6, 120),
                   Frames(ACTION_THEN, 12, 1, 1000)};
    AddObject(out, sets, SET_FLAG, cels, set);
  }
  // The fire: flickering (0-3), flaring up (4-9), smouldering (10-15).
  {
    std::vector<CelDesc> cels;
    for (int i = 0; i < 4; ++i) cels.push_back(FireFrame(i, 1.0f, false));
    for (int i = 0; i < 6; ++i)
      cels.push_back(FireFrame(i, 1.2f + 0.9f * std::sin((i + 1) * kPi / 7), false));
    for (int i = 0; i < 6; ++i) cels.push_back(FireFrame(i, 0, true));
    ActionSetDesc set;
    set.actions = {Frames(ACTION_START, 0, 4, 90), Frames(ACTION_PLAY, 4, 6, 90),
                   Frames(ACTION_THEN, 10, 6, 160)};
    AddObject(out, sets, SET_FIRE, cels, set);
  }
  // The windmill: the tower on layer 0, the sails on layer 1 in front of it
  // (nearer the viewer). Sails turning slowly (start), spinning fast for a
  // while (play), then standing still (then).
  {
    std::vector<CelDesc> cels = {WindmillTower()};
    for (int i = 0; i < 8; ++i) cels.push_back(WindmillSails(i * kPi / 16));
    ActionSetDesc set;
    set.layers = 2;
    auto frame = [](ActionDesc& a, int sail, int16_t ms) {
      a.records.push_back(MakeFrame(0, 0, ms));
      // The hub sits on the tower's face, 46 pixels up.
      a.records.push_back(MakeFrame(0, static_cast<int16_t>(1 + sail), 0, 0, -46, 1, 1, 12));
    };
    ActionDesc start{ACTION_START, {}, 0}, play{ACTION_PLAY, {}, 0}, then{ACTION_THEN, {}, 0};
    for (int i = 0; i < 8; ++i) frame(start, i, 140);
    for (int lap = 0; lap < 4; ++lap)
      for (int i = 0; i < 8; i += 2) frame(play, i, 45);
    frame(then, 1, 1000);
    set.actions = {start, play, then};
    AddObject(out, sets, SET_WINDMILL, cels, set);
  }
}
