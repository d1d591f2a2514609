// The buildings: boxy structures drawn by code in the same projection and
// light as the ground, each one cel on a page of its own, with a destroyed
// version (same footprint, burnt and broken) whose file name differs in the
// eighth character.
//
// Geometry is worked out in ground units: a cell is the unit square of
// (a, b) as in the tilesets (a toward the south-east edge, b toward the
// north-east edge); the anchor cell is (0, 0) .. (1, 1). A point (a, b, z)
// with z in height levels is seen at x = 32 (a + b), y = 16 (a - b + 1) - 16 z
// relative to the top-left of the anchor cell's box.
#include <algorithm>
#include <cmath>
#include <functional>

#include "graphics/celwrite.h"
#include "map/bdgwrite.h"
#include "tools/datagen/art.h"
#include "tools/datagen/datagen.h"

using namespace art;

namespace {

// Footprint cells are given as ground cells (i, j): i steps south-east, j
// north-east. The file stores (dx, dy) column and row offsets from the
// anchor, which for a ground cell are dx = i + j and
// dy = (i - j - (dx odd)) / 2.
void GroundToFootprint(int i, int j, int* dx, int* dy) {
  *dx = i + j;
  int odd = *dx & 1;
  *dy = (i - j - odd) / 2;
}

struct Box {
  float a0, a1, b0, b1, z0, z1;
};

// A face seen from the viewer: which ground or wall plane it lies in.
enum class Face { Top, Left, Right };

struct Style {
  Rgb wall, roof, trim;
  bool gable = false;  // a pitched roof with its ridge along a
  bool windows = true;
  bool battlements = false;
  bool round = false;  // a tank: a cylinder with a domed lid
};

// One building as a set of boxes (drawn back to front) and a look.
struct Design {
  const char* name;                        // 8 characters: the eighth is '0'
  std::vector<std::pair<int, int>> cells;  // ground cells (i, j) of the footprint
  std::vector<Box> boxes;
  Style style;
  int levels;  // the building height on its cells, in levels
  bool destroyable = true;
};

// The picture being drawn: pixel (x, y) of the anchor box is
// pixels[(y - top) * width + (x - left)].
struct Picture {
  int left, top, width, height;
  Image image;
  std::vector<float> nearness;  // how near the viewer the drawn point is
  Picture(int l, int t, int w, int h)
      : left(l),
        top(t),
        width(w),
        height(h),
        image(w, h),
        nearness(static_cast<size_t>(w) * h, -1e9f) {}
  void put(int x, int y, float near, uint16_t c) {
    int px = x - left, py = y - top;
    if (px < 0 || py < 0 || px >= width || py >= height) return;
    size_t i = static_cast<size_t>(py) * width + px;
    if (near < nearness[i]) return;
    nearness[i] = near;
    image.pixels[i] = c;
  }
};

// Nearness of a ground point to the viewer: the screen's depth order.
float Near(float a, float b, float z) { return (a - b) + 0.01f * z; }

// Paints every face of a box: its top, its left wall (facing -b) and its
// right wall (facing +a); the other faces are never seen. shade(face, a, b,
// z) gives the colour before light, or a negative red for "not drawn" (holes
// in broken walls).
void DrawBox(Picture& p, const Box& box, const std::function<Rgb(Face, float, float, float)>& shade,
             const std::function<float(Face, float, float)>& topAt) {
  const float lightTop = Brightness({0, 0, 1});
  const float lightLeft = Brightness({0, -1, 0});
  const float lightRight = Brightness({1, 0, 0});
  for (int y = p.top; y < p.top + p.height; ++y)
    for (int x = p.left; x < p.left + p.width; ++x) {
      const float sx = x + 0.5f, sy = y + 0.5f;
      // Left wall: b = b0.
      {
        float a = sx / 32 - box.b0, z = (16 * (a - box.b0 + 1) - sy) / 16;
        if (a >= box.a0 && a <= box.a1 && z >= box.z0 && z <= topAt(Face::Left, a, box.b0)) {
          Rgb c = shade(Face::Left, a, box.b0, z);
          if (c.r >= 0) p.put(x, y, Near(a, box.b0, z), Stored(c * lightLeft, Hash(x, y, 3)));
        }
      }
      // Right wall: a = a1.
      {
        float b = sx / 32 - box.a1, z = (16 * (box.a1 - b + 1) - sy) / 16;
        if (b >= box.b0 && b <= box.b1 && z >= box.z0 && z <= topAt(Face::Right, box.a1, b)) {
          Rgb c = shade(Face::Right, box.a1, b, z);
          if (c.r >= 0) p.put(x, y, Near(box.a1, b, z), Stored(c * lightRight, Hash(x, y, 4)));
        }
      }
      // Top: z = z1 (a flat top; broken buildings lower it per point).
      {
        float z = box.z1;
        float s = sx / 32, d = sy / 16 - 1 + z;  // a + b, a - b
        float a = (s + d) / 2, b = (s - d) / 2;
        if (a >= box.a0 && a <= box.a1 && b >= box.b0 && b <= box.b1) {
          Rgb c = shade(Face::Top, a, b, z);
          if (c.r >= 0) p.put(x, y, Near(a, b, z) - 0.001f, Stored(c * lightTop, Hash(x, y, 5)));
        }
      }
    }
}

// A pitched roof over box, ridge along a at the middle of b, rising by
// rise levels; both slopes and the gable end on the right.
void DrawGable(Picture& p, const Box& box, float rise, Rgb roof, Rgb wall) {
  const float bm = (box.b0 + box.b1) / 2, half = (box.b1 - box.b0) / 2;
  const float slope = rise / half;
  for (int y = p.top; y < p.top + p.height; ++y)
    for (int x = p.left; x < p.left + p.width; ++x) {
      const float sx = x + 0.5f, sy = y + 0.5f;
      // Front slope: z = z1 + slope (b - b0) for b in [b0, bm]; back slope
      // z = z1 + slope (b1 - b) for b in [bm, b1]. Solve for (a, b).
      for (int side = 0; side < 2; ++side) {
        float k = side == 0 ? slope : -slope;
        float c0 = side == 0 ? box.z1 - slope * box.b0 : box.z1 + slope * box.b1;
        // x / 32 = a + b; sy / 16 - 1 + c0 = a - b - k b ... with z = c0 + k b.
        float s = sx / 32, r = sy / 16 - 1 + c0;
        // a - b (1 + k) = r, a + b = s  =>  b = (s - r) / (2 + k)
        float b = (s - r) / (2 + k), a = s - b;
        bool on = a >= box.a0 && a <= box.a1 &&
                  (side == 0 ? (b >= box.b0 && b <= bm) : (b >= bm && b <= box.b1));
        if (!on) continue;
        float z = c0 + k * b;
        Vec n = Normalise({0, -k * 18.48f / 45.25f, 1});
        float tile = std::fmod(a * 6 + (side ? 0.5f : 0), 1.0f) < 0.12f ? 0.8f : 1.0f;
        float row =
            std::fmod((side == 0 ? b - box.b0 : box.b1 - b) * 8, 1.0f) < 0.15f ? 0.85f : 1.0f;
        p.put(x, y, Near(a, b, z) + 0.002f,
              Stored(roof * (Brightness(n) * tile * row), Hash(x, y, 6)));
      }
      // The gable end: the triangle on the right wall plane above z1.
      float b = sx / 32 - box.a1, z = (16 * (box.a1 - b + 1) - sy) / 16;
      if (b >= box.b0 && b <= box.b1 && z >= box.z1 &&
          z <= box.z1 + rise * (1 - std::fabs(b - bm) / half))
        p.put(x, y, Near(box.a1, b, z),
              Stored(wall * (Brightness({1, 0, 0}) * 0.95f), Hash(x, y, 7)));
    }
}

// Walls: plaster with a darker base course, windows in rows, a door in the
// middle of the left wall of the first box.
Rgb WallColour(const Style& st, Face face, float a, float b, float z, const Box& box, bool first) {
  Rgb c = st.wall * (0.93f + 0.1f * PeriodicNoise(Wrap01(a * 3), Wrap01(b * 3 + z), 8, 301));
  if (z < box.z0 + 0.15f) c = st.trim * 0.9f;
  if (face == Face::Top) return c;
  float along = face == Face::Left ? a - box.a0 : b - box.b0;
  float length = face == Face::Left ? box.a1 - box.a0 : box.b1 - box.b0;
  if (first && face == Face::Left && std::fabs(along - length / 2) < 0.09f && z < box.z0 + 0.75f)
    return Rgb{0.22f, 0.15f, 0.10f};  // the door
  if (st.windows) {
    float level = z - box.z0;
    float within = level - std::floor(level);
    int count = std::max(1, static_cast<int>(std::round(length * 3)));
    float cell = along / length * count;
    float across = cell - std::floor(cell);
    bool window = within > 0.35f && within < 0.72f && across > 0.3f && across < 0.7f &&
                  level > 0.3f && z < box.z1 - 0.2f;
    if (window) return within > 0.66f ? Rgb{0.30f, 0.32f, 0.36f} : Rgb{0.14f, 0.17f, 0.22f};
  }
  return c;
}

// The destroyed look: walls broken off at a ragged height, soot, and rubble
// on the floor inside.
float BrokenTop(const Box& box, float along) {
  float n = PeriodicNoise(Wrap01(along * 0.7f), 0.3f, 8, 401);
  return box.z0 + (box.z1 - box.z0) * (0.22f + 0.38f * n);
}

struct Drawn {
  Image image;
  int hotX, hotY;
};

Drawn DrawDesign(const Design& d, bool destroyed) {
  // The picture's extent: every box corner projected, plus the roof.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const Box& b : d.boxes)
    for (float a : {b.a0, b.a1})
      for (float bb : {b.b0, b.b1})
        for (float z : {b.z0, b.z1 + 1.5f}) {
          float x = 32 * (a + bb), y = 16 * (a - bb + 1) - 16 * z;
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
  int left = static_cast<int>(std::floor(minX)) - 1, top = static_cast<int>(std::floor(minY)) - 1;
  int width = static_cast<int>(std::ceil(maxX)) + 2 - left,
      height = static_cast<int>(std::ceil(maxY)) + 2 - top;
  Picture p(left, top, width, height);

  const Style& st = d.style;
  // Boxes from the farthest to the nearest, so overlaps come out right.
  std::vector<Box> boxes = d.boxes;
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const Box& x, const Box& y) { return (x.a1 - x.b0) < (y.a1 - y.b0); });
  bool first = true;
  for (Box box : boxes) {
    const Box whole = box;
    if (destroyed) {
      // The floor inside is heaped with rubble.
      Box floor = box;
      floor.z1 = box.z0 + 0.25f;
      DrawBox(
          p, floor,
          [&](Face, float a, float b, float) {
            float n = PeriodicFractal(Wrap01(a), Wrap01(b), 8, 2, 411);
            return Mix(Rgb{0.20f, 0.18f, 0.16f}, st.wall * 0.6f, n);
          },
          [&](Face, float, float) { return floor.z1; });
    }
    auto topAt = [&](Face face, float a, float b) {
      if (!destroyed) return box.z1;
      return BrokenTop(whole, face == Face::Left ? a * 1.3f : b * 1.3f + 0.5f);
    };
    DrawBox(
        p, box,
        [&](Face face, float a, float b, float z) {
          if (destroyed && face == Face::Top) return Rgb{-1, 0, 0};
          Rgb c;
          if (st.round) {
            c = face == Face::Top ? st.roof : st.wall;
            float hoop = std::fmod(z - box.z0, 0.8f);
            if (face != Face::Top && hoop < 0.07f) c = st.trim;
          } else {
            c = face == Face::Top ? (st.gable ? st.wall : st.roof)
                                  : WallColour(st, face, a, b, z, box, first);
            if (face == Face::Top && !st.gable) {
              // A parapet round the flat roof, and battlements on a tower.
              float edge = std::min({a - box.a0, box.a1 - a, b - box.b0, box.b1 - b});
              if (edge < 0.07f) c = st.trim;
            }
            if (st.battlements && face != Face::Top && z > box.z1 - 0.3f) {
              float along = face == Face::Left ? a : b;
              if (std::fmod(along * 6, 1.0f) < 0.5f) return Rgb{-1, 0, 0};
              c = st.trim;
            }
          }
          if (destroyed) {
            float soot = PeriodicFractal(Wrap01(a + b), Wrap01(z * 0.5f), 4, 3, 421);
            c = Mix(c, Rgb{0.10f, 0.09f, 0.08f}, std::clamp(soot * 1.2f - 0.15f, 0.f, 0.85f));
          }
          return c;
        },
        topAt);
    if (st.gable && !destroyed) DrawGable(p, box, 0.9f, st.roof, st.wall);
    first = false;
  }
  return {std::move(p.image), -left, -top};
}

std::vector<Design> Designs() {
  const Style house{{0.82f, 0.74f, 0.60f}, {0.62f, 0.24f, 0.16f}, {0.45f, 0.38f, 0.30f}, true};
  const Style barracks{{0.58f, 0.60f, 0.50f}, {0.42f, 0.44f, 0.38f}, {0.34f, 0.36f, 0.30f}};
  const Style depot{{0.70f, 0.62f, 0.50f}, {0.52f, 0.50f, 0.48f}, {0.40f, 0.36f, 0.30f}};
  Style tower{{0.66f, 0.62f, 0.56f}, {0.50f, 0.47f, 0.43f}, {0.52f, 0.49f, 0.45f}};
  tower.battlements = true;
  Style bunker{{0.55f, 0.54f, 0.50f}, {0.45f, 0.46f, 0.42f}, {0.36f, 0.36f, 0.33f}};
  bunker.windows = false;
  Style tank{{0.72f, 0.72f, 0.70f}, {0.60f, 0.60f, 0.58f}, {0.40f, 0.40f, 0.40f}};
  tank.round = true;
  tank.windows = false;
  Style wall = bunker;

  // Boxes sit a little inside their cells, so neighbouring ground shows
  // round them.
  const float m = 0.1f;
  return {
      {"HOUSE__0", {{0, 0}}, {{m, 1 - m, m, 1 - m, 0, 1.6f}}, house, 3},
      {"BARRACK0", {{0, 0}, {1, 0}}, {{m, 2 - m, m, 1 - m, 0, 1.8f}}, barracks, 2},
      {"DEPOT__0", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{m, 2 - m, m, 2 - m, 0, 2.6f}}, depot, 3},
      {"TOWER__0", {{0, 0}}, {{0.15f, 0.85f, 0.15f, 0.85f, 0, 4.5f}}, tower, 5},
      {"BUNKER_0",
       {{0, 0}, {1, 0}, {0, 1}},
       {{m, 1 - m, m + 1, 2 - m, 0, 1.2f}, {m, 2 - m, m, 1 - m, 0, 1.2f}},
       bunker,
       2},
      {"TANK___0", {{0, 0}}, {{0.2f, 0.8f, 0.2f, 0.8f, 0, 2.2f}}, tank, 3, false},
      {"WALL___0", {{0, 0}, {1, 0}, {2, 0}}, {{0.05f, 2.95f, 0.4f, 0.6f, 0, 1.0f}}, wall, 1, false},
  };
}

// CEL pages of the building pictures: one page per building, cel 0 intact,
// cel 1 destroyed.
constexpr int FIRST_BUILDING_PAGE = 2001;

}  // namespace

void AddBuildings(FileList& out) {
  int page = FIRST_BUILDING_PAGE;
  for (const Design& d : Designs()) {
    std::vector<CelDesc> cels;
    std::vector<Drawn> drawn;
    for (bool destroyed : {false, true}) {
      if (destroyed && !d.destroyable) break;
      Drawn pic = DrawDesign(d, destroyed);
      // The reference point is the picture's top-left; the cel stands on
      // its bottom row.
      cels.push_back(CelFromPicture(pic.image.pixels.data(), pic.image.width, pic.image.height, 0,
                                    0, static_cast<int16_t>(pic.image.height), 0x8000));
      drawn.push_back(std::move(pic));
    }
    char pageName[32];
    std::snprintf(pageName, sizeof pageName, "CEL/PAGE%04d.CEL", page);
    out.push_back({pageName, WriteCelPage(cels)});
    for (size_t v = 0; v < drawn.size(); ++v) {
      BuildingFileImage file;
      file.width = static_cast<int16_t>(drawn[v].image.width);
      file.height = static_cast<int16_t>(drawn[v].image.height);
      file.hotX = static_cast<int16_t>(drawn[v].hotX);
      file.hotY = static_cast<int16_t>(drawn[v].hotY);
      BuildingPart part;
      part.page = static_cast<int16_t>(page);
      part.picture = static_cast<int16_t>(v);
      file.parts.push_back(part);
      int code = 1;
      for (auto [i, j] : d.cells) {
        FootprintCell cell;
        int dx, dy;
        GroundToFootprint(i, j, &dx, &dy);
        cell.dx = static_cast<int16_t>(dx);
        cell.dy = static_cast<int16_t>(dy);
        // The ruin is lower than the building.
        cell.height = static_cast<int16_t>(v == 0 ? d.levels : std::max(1, d.levels / 2));
        cell.partCode = static_cast<int16_t>(code++);
        file.footprint.push_back(cell);
      }
      std::string name = d.name;
      name[7] = v == 0 ? '0' : '1';
      out.push_back({"bdg/" + name + ".BDG", BuildBuildingFile(file)});
    }
    ++page;
  }
}
