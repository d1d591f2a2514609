// The tilesets. Every tile is painted from a ground material, a surface
// shape and one light:
//
// - A cell's diamond is the unit square in ground coordinates (a, b): a runs
//   from the north-west edge (0) to the south-east edge (1), b from the
//   south-west edge (0) to the north-east edge (1). Corners: west (0, 0),
//   north (0, 1), east (1, 1), south (1, 0). On screen (box pixels)
//   x = 32 (a + b), y = 16 (a - b + 1) - 16 z, z in height levels.
// - Materials are functions of (a, b) that repeat with period 1, so that
//   neighbouring cells continue each other's texture exactly.
// - Corner slopes raise the corners named by their mask by one level and are
//   two planar triangles; edge slopes stay flat diamonds (that is how they
//   are drawn) and are shaded as if their lower edges rolled off.
// - One light from the upper left of the screen lights every tileset, so a
//   slope facing the light is brighter than flat ground and one facing away
//   darker, whatever the set.
// - Blends: a corner of a blend tile is "foreign" when any cell touching it
//   belongs to another slot; that is a property of the grid vertex, shared
//   by every cell around it. The foreign share of a pixel is the bilinear
//   mix of its four corners plus a periodic wobble, so two tiles meeting at
//   an edge agree on every pixel of it, and an edge between a blend cell and
//   a base cell is pure base ground on both sides.
#include <algorithm>
#include <cmath>
#include <functional>

#include "map34/tilwrite.h"
#include "tools/datagen/art.h"
#include "tools/datagen/datagen.h"

using namespace art;

namespace {

constexpr float kPi = 3.14159265f;

using Material = std::function<Rgb(float a, float b)>;

// Periodic coordinates of the material: any (a, b) maps into one cell.
float Wrap(float v) { return v - std::floor(v); }

// ---- materials ---------------------------------------------------------------

Rgb AridGround(float a, float b) {
  a = Wrap(a), b = Wrap(b);
  float n = PeriodicFractal(a, b, 4, 4, 1);
  float fine = PeriodicNoise(a, b, 32, 2);
  Rgb sand = Mix(Rgb{0.66f, 0.52f, 0.34f}, Rgb{0.76f, 0.62f, 0.42f}, n);
  sand = sand * (0.94f + 0.10f * fine);
  // A few soft pebbles; kept faint, since every cell repeats them.
  float p = PeriodicNoise(a, b, 16, 3);
  if (p > 0.84f) sand = Mix(sand, Rgb{0.55f, 0.48f, 0.39f}, 0.6f * Smoothstep(0.84f, 0.9f, p));
  return sand;
}

Rgb GrassGround(float a, float b) {
  a = Wrap(a), b = Wrap(b);
  float n = PeriodicFractal(a, b, 4, 4, 21);
  float tuft = PeriodicNoise(a, b, 32, 22);
  Rgb g = Mix(Rgb{0.22f, 0.40f, 0.14f}, Rgb{0.36f, 0.54f, 0.20f}, n);
  g = g * (0.88f + 0.22f * tuft);
  float flower = PeriodicNoise(a, b, 16, 23);
  if (flower > 0.88f) g = Mix(g, Rgb{0.85f, 0.80f, 0.35f}, Smoothstep(0.88f, 0.93f, flower));
  return g;
}

Rgb WaterSurface(float a, float b) {
  a = Wrap(a), b = Wrap(b);
  float n = PeriodicFractal(a, b, 2, 3, 31);
  // Ripples: waves with whole-number frequencies, so they repeat per cell.
  float w = std::sin(2 * kPi * (2 * a + b) + 4 * n) * 0.5f + 0.5f;
  float w2 = std::sin(2 * kPi * (a - 3 * b) + 3 * n) * 0.5f + 0.5f;
  Rgb deep = Mix(Rgb{0.08f, 0.22f, 0.42f}, Rgb{0.12f, 0.30f, 0.52f}, n);
  float glint = std::pow(w * w2, 6.0f);
  return deep + Rgb{0.16f, 0.22f, 0.24f} * glint;
}

Rgb LavaSurface(float a, float b) {
  a = Wrap(a), b = Wrap(b);
  float n = PeriodicFractal(a, b, 3, 4, 41);
  // Fine veins: coarse ones would show the cell's repeat.
  float ridge = 1 - std::fabs(2 * PeriodicFractal(a, b, 4, 3, 42) - 1);
  float glow = Smoothstep(0.78f, 0.95f, ridge);
  Rgb crust = Mix(Rgb{0.14f, 0.10f, 0.09f}, Rgb{0.24f, 0.17f, 0.13f}, n);
  Rgb hot = Mix(Rgb{0.85f, 0.25f, 0.04f}, Rgb{1.0f, 0.80f, 0.25f}, Smoothstep(0.9f, 1.0f, ridge));
  return Mix(crust, hot, glow);
}

// ---- surfaces and light ---------------------------------------------------

// One height level in ground units: the screen lift of 16 pixels seen from
// above at the view's slant (the ground is squashed to half, so the slant is
// 30 degrees); the cell's side is 32 * sqrt(2).
constexpr float kSide = 45.25f;
constexpr float kLevel = 18.48f;

// Brightness of a surface with the slope dz/da, dz/db (levels per cell):
// flat ground is 1.
float Light(float dzda, float dzdb) {
  Vec n = Normalise({-dzda * kLevel / kSide, -dzdb * kLevel / kSide, 1});
  return Brightness(n);
}

// A ground point under a tile pixel and how bright it is.
struct Ground {
  float a, b, light;
};

// The flat diamond.
Ground FlatAt(float x, float y) {
  return {(x / 32 + y / 16 - 1) / 2, (x / 32 - y / 16 + 1) / 2, 1.0f};
}

// Corner slope of the given mask (1 west, 2 north, 4 east, 8 south raised
// by one level). The surface is the bilinear patch through the four corners:
// straight along the cell's edges (so it meets its neighbours exactly and
// fills the tile's shape), curved inside, so that a lone raised corner gives
// a rounded bump rather than a sharp crease.
Ground CornerSlopeAt(int mask, float x, float y) {
  const float zW = mask & 1 ? 1.f : 0.f, zN = mask & 2 ? 1.f : 0.f;
  const float zE = mask & 4 ? 1.f : 0.f, zS = mask & 8 ? 1.f : 0.f;
  auto z = [=](float a, float b) {
    return zW * (1 - a) * (1 - b) + zN * (1 - a) * b + zE * a * b + zS * a * (1 - b);
  };
  // x fixes a + b; along that line find where the surface is seen at y,
  // taking the crossing nearest the viewer (the largest a) where the patch
  // folds over itself.
  const float s = std::clamp(x / 32, 0.f, 2.f);
  const float lo = std::max(0.f, s - 1), hi = std::min(1.f, s);
  auto screenY = [&](float a) { return 16 * (a - (s - a) + 1) - 16 * z(a, s - a); };
  const int steps = 256;
  float best = -1, nearest = lo, nearestGap = 1e9f;
  float prevA = lo, prevY = screenY(lo);
  for (int i = 1; i <= steps; ++i) {
    float a = lo + (hi - lo) * i / steps, sy = screenY(a);
    if ((prevY - y) * (sy - y) <= 0 && prevY != sy)
      best = prevA + (a - prevA) * (y - prevY) / (sy - prevY);
    if (std::fabs(sy - y) < nearestGap) nearestGap = std::fabs(sy - y), nearest = a;
    prevA = a, prevY = sy;
  }
  float a = best >= 0 ? best : nearest, b = s - a;
  a = std::clamp(a, 0.f, 1.f), b = std::clamp(b, 0.f, 1.f);
  float dzda = (zS - zW) * (1 - b) + (zE - zN) * b;
  float dzdb = (zN - zW) * (1 - a) + (zE - zS) * a;
  return {a, b, Light(dzda, dzdb)};
}

// Edge slope: the edges named by the mask (1 north-west, 2 north-east,
// 4 south-east, 8 south-west) have lower neighbours; the ground rolls down
// toward them over the outer part of the cell.
float EdgeDrop(int mask, float a, float b) {
  auto roll = [](float d) {
    // About half the slope of the neighbour below at the very edge, easing
    // to flat: the rim of the plateau looks rounded and joins its slope.
    const float w = 0.35f;
    return d < w ? 0.1f * (1 - d / w) * (1 - d / w) : 0.0f;
  };
  float z = 0;
  if (mask & 1) z -= roll(a);
  if (mask & 2) z -= roll(1 - b);
  if (mask & 4) z -= roll(1 - a);
  if (mask & 8) z -= roll(b);
  return z;
}

Ground EdgeSlopeAt(int mask, float x, float y) {
  Ground g = FlatAt(x, y);
  const float h = 0.01f;
  float dzda = (EdgeDrop(mask, g.a + h, g.b) - EdgeDrop(mask, g.a - h, g.b)) / (2 * h);
  float dzdb = (EdgeDrop(mask, g.a, g.b + h) - EdgeDrop(mask, g.a, g.b - h)) / (2 * h);
  g.light = Light(dzda, dzdb);
  return g;
}

// ---- painting tiles ----------------------------------------------------------

// The colour of one pixel of a lit surface, rounded with a fixed per-pixel
// dither so that gradients do not band.
uint16_t Shade(Rgb c, float light, int tile, int x, int y) {
  return Stored(c * light, Hash(x + 97 * tile, y, 77));
}

// Paints a tile and sets its overview colour to the mean of its pixels.
void Paint(TilesetImage& set, int tile, const std::function<uint16_t(int, int)>& pixel) {
  float r = 0, g = 0, b = 0;
  int n = 0;
  PaintTile(set, tile, [&](int x, int y) {
    uint16_t p = pixel(x, y);
    Rgb c = FromStored(p);
    r += c.r, g += c.g, b += c.b, ++n;
    return p;
  });
  set.colours[tile] = Stored(Rgb{r / n, g / n, b / n});
}

// Tiles 0 .. 29 of a height set: flat, corner slopes 1 .. 14, edge slopes
// 15 .. 29 (14 + the mask of the lower edges).
void PaintHeightTiles(TilesetImage& set, const Material& ground) {
  for (int tile = 0; tile < 30; ++tile)
    Paint(set, tile, [&](int x, int y) {
      float px = x + 0.5f, py = y + 0.5f;
      Ground g = tile == 0   ? FlatAt(px, py)
                 : tile < 15 ? CornerSlopeAt(tile, px, py)
                             : EdgeSlopeAt(tile - 14, px, py);
      return Shade(ground(g.a, g.b), g.light, tile, x, y);
    });
}

// Flat full-diamond tiles painted from a function of the ground point.
void PaintFlat(TilesetImage& set, int tile, const Material& m) {
  Paint(set, tile, [&](int x, int y) {
    Ground g = FlatAt(x + 0.5f, y + 0.5f);
    return Shade(m(g.a, g.b), 1.0f, tile, x, y);
  });
}

// How strongly a feature in the middle of a tile shows at (a, b): nothing
// near the edges, so that a variant tile joins plain ground seamlessly.
float Inner(float a, float b, float margin) {
  float d = std::min({a, b, 1 - a, 1 - b});
  return Smoothstep(margin * 0.5f, margin, d);
}

// Where the foreign ground begins: above the middle, so that the blend's own
// ground reaches well toward the foreign corners and a shore line is round.
constexpr float kShore = 0.68f;

// The foreign share of a blend tile's ground point, 0 .. 1 before the
// threshold kShore: the product, over the corners that are not foreign, of
// the distance to them (capped at 1). On an edge only its two end corners
// can be nearer than 1, so the two cells sharing the edge agree on it; the
// share is linear along an edge with one foreign end and small along an edge
// with none, and the shapes it makes are round lobes, not spikes.
float ForeignShare(int mask, float a, float b, int seed) {
  const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // W, N, E, S
  float f = 1;
  for (int c = 0; c < 4; ++c)
    if (!(mask & (1 << c))) f *= std::min(1.0f, std::hypot(a - corners[c][0], b - corners[c][1]));
  // Falls away toward the middle of the cell (nothing at the edges, where
  // neighbours must agree), so that even a single cell of water among sand
  // shows a pond rather than nothing.
  f -= 0.8f * Inner(a, b, 0.5f);
  float wobble = PeriodicFractal(Wrap(a), Wrap(b), 4, 3, seed) - 0.5f;
  return f + 0.55f * wobble;
}

// The 16 tiles of a blend set: water (or lava) with base ground coming in
// at the foreign corners, a rim where they meet.
void PaintBlendTiles(TilesetImage& set, const Material& inner, const Material& base, Rgb rim,
                     float rimWidth, int seed) {
  for (int mask = 0; mask < 16; ++mask)
    Paint(set, mask, [&](int x, int y) {
      Ground g = FlatAt(x + 0.5f, y + 0.5f);
      float share = mask ? ForeignShare(mask, g.a, g.b, seed) : -1;
      Rgb c;
      if (share >= kShore) {
        c = base(g.a, g.b);
        // The ground darkens a little toward the edge, as wet sand would.
        c = c * (1 - 0.18f * (1 - Smoothstep(kShore, kShore + 0.1f, share)));
      } else {
        c = inner(g.a, g.b);
        float edge = Smoothstep(kShore - rimWidth, kShore, share);
        c = Mix(c, rim, edge * 0.85f);
        // Shallows: lighter toward the shore.
        c = Mix(c, rim * 0.7f + c * 0.3f, Smoothstep(0.1f, kShore - 0.05f, share) * 0.3f);
      }
      return Shade(c, 1.0f, mask, x, y);
    });
}

// ---- decorations -----------------------------------------------------------

// A road along a (from the north-west edge to the south-east edge) or along
// b, or both; width in cell units. Ends at the cell edges, so road tiles
// join each other.
Rgb Road(Rgb ground, float a, float b, bool alongA, bool alongB) {
  auto band = [](float across) {
    float d = std::fabs(across - 0.5f);
    return 1 - Smoothstep(0.14f, 0.18f, d);
  };
  float m = std::max(alongA ? band(b) : 0.f, alongB ? band(a) : 0.f);
  if (m <= 0) return ground;
  Rgb dirt = Mix(Rgb{0.55f, 0.47f, 0.36f}, Rgb{0.62f, 0.54f, 0.42f},
                 PeriodicNoise(Wrap(a), Wrap(b), 16, 61));
  // Wheel ruts.
  float rut = 0;
  if (alongA)
    rut = std::max(rut, 1 - Smoothstep(0.01f, 0.025f, std::fabs(std::fabs(b - 0.5f) - 0.08f)));
  if (alongB)
    rut = std::max(rut, 1 - Smoothstep(0.01f, 0.025f, std::fabs(std::fabs(a - 0.5f) - 0.08f)));
  dirt = dirt * (1 - 0.18f * rut);
  return Mix(ground, dirt, m);
}

// A rounded rock lit like the ground: centre (ca, cb), radius r in cell
// units; the colour over ground where the rock is.
Rgb Rock(Rgb ground, float a, float b, float ca, float cb, float r, Rgb stone) {
  float da = (a - ca) / r, db = (b - cb) / r;
  float d2 = da * da + db * db;
  // The rock casts its shadow away from the light.
  float sa = (a - ca - r * 0.3f) / r, sb = (b - cb - r * 0.25f) / r;
  if (sa * sa + sb * sb < 1.1f && d2 >= 1) ground = ground * 0.72f;
  if (d2 >= 1) return ground;
  float dz = std::sqrt(1 - d2);
  float lit = Brightness(Normalise({da, db, dz}));
  return stone * lit;
}

// Decorative tiles of the fixed set (45 on), over arid ground; each keeps a
// clean margin so that it sits on plain ground without a seam, except the
// roads, which run out to the edges they join.
std::vector<Material> Decorations() {
  const Rgb grey{0.52f, 0.48f, 0.44f}, dark{0.38f, 0.33f, 0.30f}, red{0.60f, 0.36f, 0.24f};
  std::vector<Material> d;
  d.push_back([](float a, float b) { return Road(AridGround(a, b), a, b, true, false); });
  d.push_back([](float a, float b) { return Road(AridGround(a, b), a, b, false, true); });
  d.push_back([](float a, float b) { return Road(AridGround(a, b), a, b, true, true); });
  // A road end: from the north-west edge to the middle.
  d.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    return a < 0.5f ? Road(g, a, b, true, false)
                    : Mix(g, Road(g, 0.3f, b, true, false), 1 - Smoothstep(0.5f, 0.62f, a));
  });
  // Rock piles.
  d.push_back([=](float a, float b) {
    Rgb g = AridGround(a, b);
    float k = Inner(a, b, 0.2f);
    Rgb r = Rock(g, a, b, 0.45f, 0.5f, 0.2f, grey);
    r = Rock(r, a, b, 0.62f, 0.38f, 0.13f, dark);
    r = Rock(r, a, b, 0.6f, 0.66f, 0.1f, grey);
    return Mix(g, r, k);
  });
  d.push_back([=](float a, float b) {
    Rgb g = AridGround(a, b);
    return Mix(g, Rock(g, a, b, 0.5f, 0.5f, 0.3f, red), Inner(a, b, 0.12f));
  });
  // A crater: a dark bowl with a light rim, lit from the upper left.
  d.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    float r = std::hypot(a - 0.5f, b - 0.5f) / 0.32f;
    if (r >= 1.15f) return g;
    float shade =
        r < 1 ? 0.55f + 0.35f * ((a - 0.5f) / 0.32f) : 1.25f - 0.2f * ((a - 0.5f) / 0.32f);
    Rgb c = Mix(g * shade, Rgb{0.18f, 0.15f, 0.13f}, r < 0.5f ? 0.4f * (1 - r / 0.5f) : 0);
    return Mix(g, c, Inner(a, b, 0.1f));
  });
  // Cracked, dried mud.
  d.push_back([](float a, float b) {
    Rgb g = AridGround(a, b) * 1.04f;
    float c = 1 - std::fabs(2 * PeriodicNoise(Wrap(a), Wrap(b), 6, 71) - 1);
    float line = Smoothstep(0.90f, 0.97f, c);
    return Mix(g, g * 0.55f, line * Inner(a, b, 0.15f));
  });
  // Dry bushes: dark olive blobs with lighter tips.
  d.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    const float spots[3][3] = {{0.4f, 0.4f, 0.14f}, {0.62f, 0.58f, 0.12f}, {0.38f, 0.68f, 0.1f}};
    for (const auto& s : spots) {
      float da = (a - s[0]) / s[2], db = (b - s[1]) / s[2];
      float r = da * da + db * db;
      float sa = (a - s[0] - 0.05f) / s[2], sb = (b - s[1]) / s[2];
      if (r >= 1 && sa * sa + sb * sb < 1) g = g * 0.75f;
      if (r < 1) {
        float leaf = PeriodicNoise(Wrap(a), Wrap(b), 32, 81);
        float lit = std::clamp(0.7f - 0.5f * da + 0.3f * (1 - r), 0.4f, 1.3f);
        g = Mix(Rgb{0.30f, 0.33f, 0.14f}, Rgb{0.50f, 0.50f, 0.22f}, leaf) * lit;
      }
    }
    return g;
  });
  // Wheel tracks across the sand, along a.
  d.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    float t = std::max(1 - Smoothstep(0.015f, 0.03f, std::fabs(b - 0.42f)),
                       1 - Smoothstep(0.015f, 0.03f, std::fabs(b - 0.58f)));
    return Mix(g, g * 0.8f, t);
  });
  // Scattered bones of some large beast.
  d.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    const Rgb bone{0.88f, 0.84f, 0.74f};
    float d = 1e9f;
    for (int i = 0; i < 4; ++i) {
      float t = 0.3f + 0.1f * i;
      float dist = std::fabs((a - t) * 0.8f - (b - 0.5f) * 0.6f);
      if (b > 0.35f && b < 0.65f) d = std::min(d, dist);
    }
    float spine = std::fabs(b - 0.5f) < 0.02f && a > 0.25f && a < 0.7f ? 0 : 1;
    float m = (d < 0.02f || spine == 0) ? 1.f : 0.f;
    return Mix(g, bone, m * Inner(a, b, 0.15f));
  });
  // A patch of scorched earth.
  d.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    float r =
        std::hypot(a - 0.5f, b - 0.5f) + 0.1f * (PeriodicNoise(Wrap(a), Wrap(b), 4, 91) - 0.5f);
    float k = 1 - Smoothstep(0.15f, 0.36f, r);
    return Mix(g, Rgb{0.16f, 0.13f, 0.11f}, k * 0.85f);
  });
  return d;
}

// Variations of plain arid ground for the height set's own tile list (45
// on): fewer pebbles, more, a dune ripple, a dark stain. Margins keep them
// seamless.
std::vector<Material> AridVariants() {
  std::vector<Material> v;
  v.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    float p = PeriodicNoise(Wrap(a), Wrap(b), 32, 101);
    return Mix(g, g * (p > 0.7f ? 0.7f : 1.08f), Inner(a, b, 0.15f) * Smoothstep(0.6f, 0.8f, p));
  });
  v.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    float ripple = std::sin(2 * kPi * 5 * (a + 0.3f * b)) * 0.5f + 0.5f;
    return Mix(g, g * (0.85f + 0.25f * ripple), Inner(a, b, 0.2f));
  });
  v.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    float r = std::hypot(a - 0.5f, (b - 0.5f) * 1.3f);
    return Mix(g, g * 0.78f, (1 - Smoothstep(0.12f, 0.3f, r)) * 0.8f);
  });
  v.push_back([](float a, float b) {
    Rgb g = AridGround(a, b);
    Rgb r = Rock(g, a, b, 0.5f, 0.45f, 0.09f, Rgb{0.50f, 0.46f, 0.42f});
    return Mix(g, r, Inner(a, b, 0.15f));
  });
  return v;
}

// ---- the sets --------------------------------------------------------------

// A height set of kind 2 or 3: tiles 0 .. 29 shaped and lit, for kind 3
// 30 .. 44 blend tiles (plain ground: the neighbouring blend set draws the
// transition), then the variants.
TilesetImage HeightSet(int kind, const Material& ground, const std::vector<Material>& variants) {
  int first = kind == TILESET_HEIGHT_BLEND ? 45 : 30;
  TilesetImage set = MakeTilesetImage(kind, first + static_cast<int>(variants.size()));
  PaintHeightTiles(set, ground);
  for (int tile = 30; tile < first; ++tile) PaintFlat(set, tile, ground);
  for (size_t i = 0; i < variants.size(); ++i)
    PaintFlat(set, first + static_cast<int>(i), variants[i]);
  return set;
}

TilesetImage BlendSet(const Material& inner, const Material& base, Rgb rim, float rimWidth,
                      int seed, uint8_t innerClass, uint8_t edgeClass) {
  TilesetImage set = MakeTilesetImage(TILESET_BLEND, 16);
  PaintBlendTiles(set, inner, base, rim, rimWidth, seed);
  for (int m = 0; m < 16; ++m) set.attributes[m] = m == 0 ? innerClass : edgeClass;
  return set;
}

}  // namespace

void AddTilesets(FileList& out) {
  // Movement classes ORed in by the tiles (see the editor's class names):
  // 2 rough, 3 shallow water, 4 deep water, 5 blocked.
  TilesetImage arid = HeightSet(TILESET_HEIGHT_BLEND, AridGround, AridVariants());
  out.push_back({"til/ARIDIM.TIL", BuildTilesetFile(arid)});

  out.push_back(
      {"til/WTRARID.TIL", BuildTilesetFile(BlendSet(WaterSurface, AridGround,
                                                    Rgb{0.55f, 0.62f, 0.60f}, 0.12f, 201, 4, 3))});
  out.push_back(
      {"til/LVARID.TIL", BuildTilesetFile(BlendSet(LavaSurface, AridGround,
                                                   Rgb{0.30f, 0.12f, 0.06f}, 0.10f, 202, 5, 2))});

  // Green hills: a pure height set (slot 0 only), with water to match.
  TilesetImage green = HeightSet(
      TILESET_HEIGHT, GrassGround,
      {
          [](float a, float b) {
            Rgb g = GrassGround(a, b);
            float f = PeriodicNoise(Wrap(a), Wrap(b), 32, 111);
            return Mix(g, Rgb{0.80f, 0.30f, 0.30f}, Smoothstep(0.8f, 0.86f, f) * Inner(a, b, 0.1f));
          },
          [](float a, float b) {
            Rgb g = GrassGround(a, b);
            return Mix(g, g * 0.7f, (1 - Smoothstep(0.1f, 0.3f, std::hypot(a - 0.5f, b - 0.5f))));
          },
      });
  out.push_back({"til/GRNHILL.TIL", BuildTilesetFile(green)});
  out.push_back(
      {"til/WTRGRN.TIL", BuildTilesetFile(BlendSet(WaterSurface, GrassGround,
                                                   Rgb{0.40f, 0.50f, 0.36f}, 0.10f, 203, 4, 3))});
  // Rocky scree over arid ground.
  out.push_back({"til/ROCKARID.TIL", BuildTilesetFile(BlendSet(
                                         [](float a, float b) {
                                           Rgb g = Mix(
                                               Rgb{0.42f, 0.38f, 0.35f}, Rgb{0.58f, 0.53f, 0.48f},
                                               PeriodicFractal(Wrap(a), Wrap(b), 8, 3, 121));
                                           float edge = PeriodicNoise(Wrap(a), Wrap(b), 16, 122);
                                           return g * (edge > 0.7f ? 0.75f : 1.0f);
                                         },
                                         AridGround, Rgb{0.50f, 0.44f, 0.36f}, 0.05f, 204, 2, 2))});

  // Decorations on arid ground: a fixed set, tiles chosen by hand. Its
  // tiles 0 .. 44 repeat the arid height tiles so that any of them can be
  // used; the decorations start at 45, where the editor's tile list does.
  std::vector<Material> deco = Decorations();
  TilesetImage fixed = MakeTilesetImage(TILESET_FIXED, 45 + static_cast<int>(deco.size()));
  PaintHeightTiles(fixed, AridGround);
  for (int tile = 30; tile < 45; ++tile) PaintFlat(fixed, tile, AridGround);
  for (size_t i = 0; i < deco.size(); ++i) {
    int tile = 45 + static_cast<int>(i);
    PaintFlat(fixed, tile, deco[i]);
    fixed.attributes[tile] = i < 4 ? 1 : 2;  // roads, then rough ground
  }
  out.push_back({"til/ARIDDEC.TIL", BuildTilesetFile(fixed)});
}
