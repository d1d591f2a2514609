// The map view: its window class, drawing through the scene buffer or
// straight into the target, the partial redraws, scrolling and zoom.
#include "mapui/mapview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/cel.h"
#include "graphics/scene.h"
#include "map/drawrect.h"
#include "map/map34bdg.h"
#include "map/map34til.h"
#include "system/event.h"

// Draws the map in view windows and keeps scroll position, zoom, outline and linked overviews in
// step. An overview draws small bars, a view using the scene draws into the shared scene buffer
// and then presents it, and other views draw straight into the target. A changed cell is either
// redrawn at once or marked for RedrawDirtyCells; marks count from the first cell shown, so
// scrolling clears them. gMapView holds the last pick, which has to be dropped whenever cells,
// scroll or zoom change.
MapViewState gMapView;

// ---- geometry ----------------------------------------------------------------------------

MapViewGeometry MapView::Geometry() const {
  MapViewGeometry g;
  g.x = x;
  g.y = y;
  g.width = width;
  g.height = height;
  g.zoom = zoom;
  g.cellPitch = cellPitch;
  g.scrollX = scrollX;
  g.scrollY = scrollY;
  g.gridFlags = gridFlags;
  g.style = style;
  g.selLeft = selLeft;
  g.selTop = selTop;
  g.selRight = selRight;
  g.selBottom = selBottom;
  return g;
}

void CellToViewPixel(const MapView* view, int x, int y, int32_t* px, int32_t* py) {
  CellToViewPixel(view->Geometry(), x, y, px, py);
}

// ---- drawing a view ----------------------------------------------------------------------

namespace {

// SceneExists is asked each time because the view that owns the scene may free it while others
// still have sceneBuffer set; those then draw directly.
bool UsesScene(const MapView* v) { return v->sceneBuffer && SceneExists() && !v->Overview(); }

// The geometry in scene buffer coordinates.
MapViewGeometry InScene(MapViewGeometry g) {
  // The geometry is passed by value, so the shift into buffer coordinates does not move the view
  // itself.
  g.x -= gScene.screenX;
  g.y -= gScene.screenY;
  return g;
}

// After cells changed inside area (buffer coordinates): the buildings there
// again.
void FinishScene(const MapView* v, const MapViewGeometry& g, const WindowRect& area) {
  if (!(v->style & MV_NO_BUILDINGS))
    DrawBuildingsInto(g, gScene.colour, gScene.depth, gScene.width, gScene.height, 0, 0, area);
}

void PresentScene(const WindowRect& area, int present) {
  if (area.width <= 0 || area.height <= 0) return;
  // With present the area is rendered at once; without it the area is only marked, to be shown by
  // a later scene update.
  if (present)
    RenderSceneRect(area.x, area.y, area.width, area.height);
  else
    MarkSceneRectDirty(area.x, area.y, area.width, area.height);
}

// The view's rectangle cut by rect and the current clip.
bool ViewArea(const MapView* v, const WindowRect* rect, WindowRect* out) {
  // A false result means that nothing of the view is left after both cuts, and the callers then
  // draw nothing.
  WindowRect r = v->Rect();
  if (rect && !Intersect(r, *rect, &r)) return false;
  WindowRect clip;
  GetClip(&clip);
  return Intersect(r, clip, out);
}

void DrawInScene(MapView* v, const WindowRect& area, const MapDirtyMarks* marks, int present) {
  MapViewGeometry g = InScene(v->Geometry());
  WindowRect r{area.x - gScene.screenX, area.y - gScene.screenY, area.width, area.height};
  WindowRect inBuffer;
  // This return has to stay ahead of the redirection, because everything after RedirectTarget must
  // reach RestoreTarget.
  if (!Intersect(r, WindowRect{0, 0, gScene.width, gScene.height}, &inBuffer)) return;
  RedirectRecord rr;
  RedirectTarget(&rr, gScene.colour, gScene.height, gScene.width);
  WindowRect changed;
  bool any;
  if (!marks) {
    WalkMapCells(g, inBuffer, nullptr, nullptr);
    changed = inBuffer;
    any = true;
    FinishScene(v, g, changed);
  } else {
    // Only the strips where cells were drawn get their buildings again: a
    // few cells spread over five columns touch far less than their box. The
    // strips do not overlap, so their buildings go in one pass.
    DrawnArea drawn;
    drawn.strips.reserve(static_cast<size_t>(v->visibleColumns) + 4);
    WalkMapCells(g, inBuffer, marks, &drawn);
    // If no marked cell was drawn inside the buffer, any is false, and both the strip loop and the
    // presenting are skipped.
    any = Intersect(drawn.box, inBuffer, &changed);
    std::vector<WindowRect> parts;
    parts.reserve(drawn.strips.size());
    for (size_t i = 0; any && i < drawn.strips.size(); ++i) {
      auto [top, bottom] = drawn.strips[i];
      // Neighbouring strips of the same rows go together.
      size_t j = i;
      while (j + 1 < drawn.strips.size() && drawn.strips[j + 1] == drawn.strips[i]) ++j;
      // Strip i covers one cell pitch of width. If strips 2, 3 and 4 have equal rows, i is 2 and j
      // is 4, giving one rectangle three pitches wide; the loop then goes on at strip 5.
      WindowRect strip{g.x + static_cast<int32_t>(i) * g.cellPitch, top,
                       static_cast<int32_t>(j - i + 1) * g.cellPitch, bottom - top};
      WindowRect part;
      if (top < bottom && Intersect(strip, changed, &part)) parts.push_back(part);
      i = j;
    }
    if (!(v->style & MV_NO_BUILDINGS))
      DrawBuildingsIntoAreas(g, gScene.colour, gScene.depth, gScene.width, gScene.height,
                             parts.data(), parts.size());
  }
  // The previous target comes back before the buffer is presented, so that presenting does not run
  // with the buffer as its own target.
  RestoreTarget(&rr);
  if (any) PresentScene(changed, present);
}

}  // namespace

void DrawMapView(MapView* v, int present, const WindowRect* rect) {
  if (!v) return;
  WindowRect area;
  // Leaves before the pointer is hidden when the view lies outside the clip. Of the three ways
  // below, just the scene one looks at present.
  if (!ViewArea(v, rect, &area)) return;
  PointerHidden hidden;
  if (v->Overview()) {
    DrawOverviewCells(v->Geometry(), area);
  } else if (UsesScene(v)) {
    DrawInScene(v, area, nullptr, present);
  } else {
    DrawMapCells(v->Geometry(), area, nullptr);
  }
}

void RedrawDirtyCells(MapView* v, const WindowRect* rect) {
  // CreateMapView gives overviews no marks; RedrawMapCell draws their cells at once instead.
  if (!v || v->Overview()) return;
  WindowRect area;
  if (!ViewArea(v, rect, &area)) return;
  PointerHidden hidden;
  if (UsesScene(v)) {
    DrawInScene(v, area, v, 1);
  } else {
    WindowRect r;
    if (DrawableArea(area, &r)) WalkMapCells(v->Geometry(), r, v, nullptr);
  }
  // The drawn marks were cleared on the way. After a pass over the whole
  // view the others belong to cells below its edge: a later pass would draw
  // them out of order, so they go too.
  if (!rect) ClearDirtyMarks(v);
}

void RedrawMapCell(MapView* v, int x, int y, int now) {
  if (!v) return;
  // A changed cell may have another height or shape, so the same point can now hit a different
  // cell.
  gMapView.pickValid = false;
  if (v->Overview()) {
    if (!v->shown) return;
    WindowRect area;
    if (!ViewArea(v, nullptr, &area)) return;
    WindowRect r;
    if (!DrawableArea(area, &r)) return;
    PointerHidden hidden;
    DrawOverviewBar(v->Geometry(), r, x, y);
    return;
  }
  uint32_t t = GetCell(x, y);
  if (t == MAP34_BORDER_CELL) return;
  int32_t px, py;
  CellToViewPixel(v, x, y, &px, &py);
  const int32_t p = v->cellPitch;
  int32_t sy = py - CellLift(t, v->zoom);
  // Cells whose lifted position lies outside the view are dropped here, before they are drawn or
  // marked.
  if (px + 2 * p < v->x || sy + p < v->y || px >= v->x + v->width ||
      sy >= v->y + v->height + p / 2 - 1)
    return;
  if (now && v->shown) {
    // The cell and whatever overlaps it, in drawing order.
    WindowRect r{px, sy - 16, 2 * p, 3 * p};
    // At full zoom the pitch is 32, so the area is 64 wide and 96 high and starts 16 above the
    // lifted cell.
    DrawMapView(v, 1, &r);
    return;
  }
  // Marks are indexed from the first cell shown, not from the map's corner. A null result means
  // the cell is outside the marks, and this test also guards the column index below.
  if (uint8_t* m = DirtyMark(v, x - v->scrollX, y - v->scrollY)) {
    *m |= MV_DIRTY;
    v->markedColumns[x - v->scrollX] = 1;
  }
}

void RedrawAllMapViews() {
  for (int i = 0; i < MapViewCount(); ++i) {
    const MapViewEntry& e = gMapViews.views[i];
    if (e.ops && e.ops->drawMapView) e.ops->drawMapView(e.view, 1);
  }
}

// ---- scrolling, zoom, grid ---------------------------------------------------------------

namespace {

// Partly visible cells count, and one more column is added because neighbouring columns overlap.
// At pitch 32, 640 x 480 gives 21 columns and 15 rows.
void Recount(MapView* v) {
  v->visibleColumns = (v->width + v->cellPitch - 1) / v->cellPitch + 1;
  v->visibleRows = (v->height + v->cellPitch - 1) / v->cellPitch;
}

// Returns the step that is really possible, which may even point the other way. With scroll 60,
// delta 10, 21 visible and size 71, the target is cut to 50 and the result is -10. A map smaller
// than the view ends at 0.
int Limit(int scroll, int delta, int visible, int size) {
  int to = std::min(scroll + delta, size - visible);
  to = std::max(to, 0);
  return to - scroll;
}

void FollowScene(MapView* v) {
  if (!UsesScene(v)) return;
  // The scene shows full, half and double size; other zooms keep the
  // nearest of them for the sprites.
  int level = v->zoom <= 4 ? 2 : v->zoom >= 16 ? 8 : 4;
  if (SceneZoom() != level) SetSceneZoom(level);
  // The origin is in full-scale pixels, 32 to a cell, whatever the zoom.
  SetSceneOrigin(32 * v->scrollX, 32 * v->scrollY);
}

void UpdateOverviewsOf(MapView* v) {
  for (int i = 0; i < MapViewCount(); ++i) {
    MapView* o = MapViewAt(i);
    if (o && o != v && o->linkedView == v) UpdateLinkedOutline(o);
  }
}

// Moves without drawing; true when it moved.
bool MoveBy(MapView* v, int dx, int dy) {
  dx = Limit(v->scrollX, dx, v->visibleColumns, MapColumns());
  dy = Limit(v->scrollY, dy, v->visibleRows, MapRows());
  // Without a move the marks stay valid and are kept, and ScrollMapViewBy skips its redraw.
  if (!dx && !dy) return false;
  v->scrollX += dx;
  v->scrollY += dy;
  gMapView.pickValid = false;
  ClearDirtyMarks(v);  // they count from the first cell shown
  return true;
}

}  // namespace

void ScrollMapViewBy(MapView* v, int dx, int dy, int present) {
  if (!v || !MoveBy(v, dx, dy)) return;
  // The scene origin must follow first, since drawing into the scene and presenting it rely on it.
  // The linked overviews come last, when the new scroll position is final.
  FollowScene(v);
  if (v->shown) DrawMapView(v, present, nullptr);
  UpdateOverviewsOf(v);
}

void ScrollMapViewTo(MapView* v, int x, int y, int present) {
  if (!v) return;
  // A negative coordinate leaves its axis where it is.
  ScrollMapViewBy(v, x < 0 ? 0 : x - v->scrollX, y < 0 ? 0 : y - v->scrollY, present);
}

void CentreMapView(MapView* v, int x, int y, int present) {
  if (!v) return;
  ScrollMapViewBy(v, x - v->visibleColumns / 2 - v->scrollX, y - v->visibleRows / 2 - v->scrollY,
                  present);
}

void SetMapViewZoom(MapView* v, int level, int direction) {
  if (!v || v->Overview()) return;
  // A negative level asks for a step: direction below 0 halves the zoom, above 0 doubles it, and 0
  // does nothing. At a limit the clamp gives the old level back and the call ends.
  if (level < 0) {
    if (direction == 0) return;
    level = direction < 0 ? v->zoom / 2 : v->zoom * 2;
  }
  level = std::clamp(level, MV_MIN_ZOOM, MV_MAX_ZOOM);
  if (level == v->zoom) return;
  int oldColumns = v->visibleColumns, oldRows = v->visibleRows;
  v->cellPitch = 4 * level;
  Recount(v);
  // Half the difference in visible cells keeps the middle in place: going from 21 to 41 columns
  // moves the view 10 to the left. Recount has to run before this, because MoveBy limits the step
  // by the new counts.
  MoveBy(v, (oldColumns - v->visibleColumns) / 2, (oldRows - v->visibleRows) / 2);
  v->zoom = level;
  // MoveBy drops the pick only when it moves, but a new zoom changes what lies under a point in
  // either case.
  gMapView.pickValid = false;
  FollowScene(v);
  DrawMapView(v, 1, nullptr);
  UpdateOverviewsOf(v);
}

void SetMapViewGrid(MapView* v, int flags, int present) {
  if (!v) return;
  // Negative flags toggle the grid: whatever is set goes to 0, and 0 becomes MV_GRID_ON.
  if (flags >= 0)
    v->gridFlags = static_cast<uint32_t>(flags);
  else
    v->gridFlags = v->gridFlags ? 0 : MV_GRID_ON;
  if (v->shown) DrawMapView(v, present, nullptr);
}

// ---- outline -------------------------------------------------------------------------------

namespace {

// Calls fn(x, y) for the cells the outline's frame is drawn on.
template <typename Fn>
void ForOutlineCells(int l, int t, int r, int b, Fn&& fn) {
  // A negative left side means that there is no outline yet. Otherwise the frame is one row thick
  // at top and bottom and two columns thick at the sides: from (2, 1) to (6, 4) it takes columns 3
  // to 5 of rows 1 and 4, and columns 2, 3, 5 and 6 of rows 2 and 3.
  if (l < 0) return;
  for (int x = l + 1; x < r; ++x) {
    fn(x, t);
    fn(x, b);
  }
  for (int y = t + 1; y < b; ++y)
    for (int x : {l, l + 1, r - 1, r}) fn(x, y);
}

}  // namespace

void SetViewOutline(MapView* o, int left, int top, int right, int bottom) {
  if (!o) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The old corners are kept for erasing. The new ones are stored before Geometry is taken, so
  // that redrawing the old frame's cells no longer shows them as outline.
  int ol = o->selLeft, ot = o->selTop, orr = o->selRight, ob = o->selBottom;
  o->selLeft = left;
  o->selTop = top;
  o->selRight = right;
  o->selBottom = bottom;
  if (!o->shown || !o->Overview()) return;
  WindowRect area;
  if (!ViewArea(o, nullptr, &area)) return;
  WindowRect r;
  if (!DrawableArea(area, &r)) return;
  PointerHidden hidden;
  const MapViewGeometry g = o->Geometry();
  ForOutlineCells(ol, ot, orr, ob, [&](int x, int y) { DrawOverviewBar(g, r, x, y); });
  ForOutlineCells(left, top, right, bottom, [&](int x, int y) { DrawOverviewBar(g, r, x, y); });
}

void UpdateLinkedOutline(MapView* o) {
  if (!o || !o->linkedView) return;
  const MapView* w = o->linkedView;
  PointerHidden hidden;
  // The corners are inclusive, hence the -1: scroll 10 with 21 visible columns outlines 10 to 30.
  SetViewOutline(o, w->scrollX, w->scrollY, w->scrollX + w->visibleColumns - 1,
                 w->scrollY + w->visibleRows - 1);
}

// ---- the window ------------------------------------------------------------------------------

namespace {

void OpsDraw(MapView* v, int present) { DrawMapView(v, present, nullptr); }
void OpsRedrawCell(MapView* v, int x, int y, int now) { RedrawMapCell(v, x, y, now); }
void OpsRedrawDirty(MapView* v) { RedrawDirtyCells(v, nullptr); }
const MapViewOps kViewOps = {OpsDraw, OpsRedrawCell, OpsRedrawDirty};

}  // namespace

MapView::MapView() = default;

MapView::~MapView() {
  // Covers a view that is deleted without Destroy and would otherwise stay in the view list.
  if (Registered()) DestroyMapView(this);
}

void MapView::Hide() { shown = 0; }

void MapView::Destroy(int flags) {
  DestroyMapView(this);
  Window::Destroy(flags);
}

const char* MapView::ClassName() const { return "NORMAL"; }

MsgArg MapView::Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) {
  // Messages for another window go to the base class, as the cases below read this view's own
  // fields.
  if (window != this) return Window::Handle(window, message, a, b);
  switch (message) {
    case MSG_INIT:
      selLeft = selTop = 0;
      return 1;
    case MSG_SETFOCUS:
      style |= WS_FOCUSMARK;
      SendMessage(this, MSG_DRAW);
      return 1;
    case MSG_KILLFOCUS:
      // The capture is given back first, so that a view without focus does not go on holding it.
      if (GetCaptureTop() == this) PopCapture(this);
      if (style & WS_FOCUSMARK) {
        style &= ~WS_FOCUSMARK;
        SendMessage(this, MSG_DRAW);
      }
      return 1;
    case MSG_DRAW:
      if ((style & WS_NODRAW) || !shown) return 0;
      DrawToolkitBevel(Rect(), false, 1);
      DrawToolkitBevel(Rect(), true, 2);
      return 1;
    case MSG_PAINT: {
      if (!shown) return 0;
      // b is taken as a rectangle only when a is 1; otherwise the whole view is painted.
      const WindowRect* clip = a == 1 ? reinterpret_cast<const WindowRect*>(b) : nullptr;
      if (!UsesScene(this)) {
        DrawMapView(this, 1, clip);
        return 1;
      }
      WindowRect area;
      if (!ViewArea(this, clip, &area)) return 1;
      PointerHidden hidden;
      // The buffer already holds the drawn map, so a paint presents it again without walking the
      // cells.
      RenderSceneRect(area.x - gScene.screenX, area.y - gScene.screenY, area.width, area.height);
      return 1;
    }
    case MSG_SIZE: {
      MsgArg r = Window::Handle(window, message, a, b);
      // Runs after the base class has handled the size message, since the counts are worked out
      // from width and height.
      Recount(this);
      return r;
    }
    case MSG_TIMER:
      return 1;
    case MSG_LBUTTONDOWN:
      // Packs the cell into one value, column in the low 16 bits and row above: column 5, row 3
      // gives 196613.
      return (scrollX + selLeft) + 65536 * static_cast<MsgArg>(scrollY + selTop);
    default:
      return Window::Handle(window, message, a, b);
  }
}

MapView* CreateMapView(MapView* memory, Window* parent, int32_t id, int32_t x, int32_t y,
                       int32_t width, int32_t height, uint32_t style, int32_t scale,
                       MapView* linkedView) {
  MapView* v = memory ? memory : new MapView;
  // These two flags are decided below from the scale and from who creates the scene, so the
  // caller's values are dropped.
  style &= ~(MV_OVERVIEW | MV_OWN_SCENE);
  ConstructWindow(v, parent, id, x, y, width, height, style, 15, 0);
  // The scale is the cell pitch in pixels: 32 gives zoom 8, while a scale below 4 makes an
  // overview. There the pitch is at least 1, because Recount divides by it.
  if (scale >= 4) {
    v->zoom = scale / 4;
    v->cellPitch = scale;
  } else {
    v->style |= MV_OVERVIEW;
    v->cellPitch = std::max(scale, 1);
    v->zoom = MV_FULL_ZOOM;
  }
  Recount(v);
  if (!v->Overview()) {
    // Sized for the smallest cell pitch (zoom 1), so that zooming out never
    // reaches past the marks.
    v->dirtyColumns = (v->width + 3) / 4 + 2;
    v->dirtyRows = (v->height + 3) / 4 + 9;
    v->dirtyMarks.assign(static_cast<size_t>(v->dirtyColumns) * v->dirtyRows, 0);
    v->markedColumns.assign(static_cast<size_t>(v->dirtyColumns), 0);
  }
  // -1 stands for no outline yet, so the first SetViewOutline has no old frame to erase.
  if (v->style & MV_OUTLINE)
    v->selLeft = v->selTop = v->selRight = v->selBottom = -1;
  else
    v->selLeft = v->selTop = v->selRight = v->selBottom = 0;
  if (!HaveMapGrid()) CreateMapGrid(MAP34_NEW_WIDTH, MAP34_NEW_HEIGHT);
  v->gridFlags = MV_GRID_ON;
  v->scrollX = v->scrollY = 0;
  v->linkedView = linkedView;
  AddMapViewEntry(v, &kViewOps);
  if (linkedView) {
    v->style |= MV_LINKED;
    UpdateLinkedOutline(v);
  }
  if ((v->style & MV_SCENE) && !v->Overview()) {
    if (!SceneExists()) {
      if (!CreateSceneBuffer(MV_SCENE_EXTENT_X, MV_SCENE_EXTENT_Y, v->x, v->y, v->width, v->height))
        FatalExit("%s", "");
      // Marks the view that created the scene, the one that frees it in DestroyMapView; later
      // views share the scene without owning it.
      v->style |= MV_OWN_SCENE;
    }
    v->sceneBuffer = true;
    FollowScene(v);
  }
  DrawMapView(v, 1, nullptr);
  if (scale >= 3) AddTimer(new TimerRecord, v, MV_TIMER_PERIOD);
  return v;
}

void DestroyMapView(MapView* v) {
  if (!v) return;
  if ((v->style & MV_OWN_SCENE) && SceneExists()) FreeSceneBuffer();
  // Clearing the flag keeps a second call from freeing a scene that another view has created
  // since.
  v->style &= ~MV_OWN_SCENE;
  v->sceneBuffer = false;
  v->dirtyMarks.clear();
  v->dirtyMarks.shrink_to_fit();
  v->markedColumns.clear();
  v->dirtyColumns = v->dirtyRows = 0;
  RemoveMapViewEntry(v);
  RemoveOwnerTimers(v);
  // Overviews linked to this view would otherwise keep a pointer to it after it is gone.
  for (int i = 0; i < MapViewCount(); ++i)
    if (MapView* o = MapViewAt(i); o && o->linkedView == v) o->linkedView = nullptr;
  // A later view could be placed at the same address and would then match the old pick.
  if (gMapView.pickView == v) gMapView.pickValid = false;
}

void ResetMapViewState() { gMapView = MapViewState{}; }
