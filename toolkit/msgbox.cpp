/*
 * Shows modal message boxes and a progress box that is drawn straight onto the screen.
 * ShowMessageBox wraps the text, sizes a Dialog around it, hands the lines and type over in the
 * dialog's extra block and runs it modally; MessageBoxProc paints from that block and turns clicks
 * and Escape into a result. The progress box has no window: its place and last percentage live in
 * g_progress from ShowProgressBox, through repeated UpdateProgressBox calls, to CloseProgressBox.
 * Both kinds take their colours from g_colours, which other code changes through
 * MessageBoxGlobals.
 */
#include "toolkit/msgbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "graphics/tga_disp.h"
#include "system/event.h"
#include "toolkit/button.h"
#include "toolkit/dialog.h"
#include "toolkit/tk_sys.h"

namespace {

constexpr int MAX_BOX_LINES = 12;
constexpr int32_t BUTTON_SIZE = 40;

MessageBoxColours g_colours;

// The box's extra block: the line table (ended by a null entry), the picture
// name and the type word without its picture bits.
struct MessageBoxExtra {
  // One entry more than the wrapping limit, so a full table still has its null end.
  TextLine lines[MAX_BOX_LINES + 1];
  // Points into a string held by ShowMessageBox, which outlives the modal run; null when there is
  // no picture.
  const char* picture;
  uint16_t type;
};

struct ProgressBoxState {
  bool open = false;
  WindowRect rect{};
  WindowRect bar{};
  // Zero means a box with text only, and updates then draw nothing.
  uint32_t total = 0;
  // No real percentage equals -1, so the first update is always drawn, even at 0.
  int32_t lastPercent = -1;
  int parity = 1;
};
ProgressBoxState g_progress;

int32_t PictureSize() { return ToolkitCellHeight() == 16 ? 48 : 24; }

// The picture's file name (the last path component) starts with 'V' for the
// low-resolution file and 'S' for the high-resolution one.
std::string ResolutionName(const char* name) {
  std::string s = name;
  size_t at = s.find_last_of("\\/");
  at = at == std::string::npos ? 0 : at + 1;
  // Replaces the first letter instead of adding one: "VQUEST.BIN" becomes "SQUEST.BIN" on screens
  // wider than 500. An empty file name is left alone.
  if (at < s.size()) s[at] = TkScreenWidth() <= 500 ? 'V' : 'S';
  return s;
}

void DrawOutlinedLine(int32_t x, int32_t y, const TextLine& line, uint32_t colour,
                      const Font* font) {
  // Four copies in colour 0, each one pixel off, form the outline; the coloured text has to be
  // drawn last to lie on top.
  static const int32_t offsets[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (const auto& o : offsets) {
    DrawText(x + o[0], y + o[1], line.start, line.length, 0, -1, 0, font, 0);
  }
  DrawText(x, y, line.start, line.length, static_cast<int>(colour), -1, static_cast<int>(colour),
           font, 0);
}

MsgArg MessageBoxProc(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  auto* box = static_cast<MessageBoxExtra*>(d->extra);
  if (!box) return 0;
  switch (message) {
    case MSG_KEYDOWN:
      // The style is set even when Escape does not end the box here and the key is passed on with
      // 0.
      if (b == 27 && (box->type & MB_KEEPUNDER_OTHER)) d->style |= WS_KEEPUNDER;
      if (b == 27 && (box->type & MB_ESCAPE_THIRD)) {
        EndDialog(d, 2);
        return 1;
      }
      return 0;
    case MSG_PAINT: {
      const Font* font = ToolkitMainFont();
      int32_t cellW = ToolkitCellWidth(), cellH = ToolkitCellHeight();
      int n = 0;
      while (n < MAX_BOX_LINES && box->lines[n].start) ++n;
      int32_t pictureSize = box->picture ? PictureSize() : 0;
      PointerHidden hidden;
      if (box->picture) {
        std::vector<uint16_t> pixels(static_cast<size_t>(pictureSize) * pictureSize);
        std::string name = ResolutionName(box->picture);
        if (LoadPixelBlock(name.c_str(), pixels.data(), pixels.size() * 2, 0)) {
          int32_t px = d->x + 14 + (cellH == 16 ? 14 : 0);
          // The bottom 60 pixels belong to the buttons, so picture and text are centred in the
          // height above them.
          int32_t py = d->y + (d->height - 60 - pictureSize) / 2;
          CopyToTarget(pixels.data(), px, py, pictureSize, pictureSize);
          DrawToolkitBevel(WindowRect{px, py, pictureSize, pictureSize}, true, 1);
        }
      }
      if (font) {
        int32_t top = d->y + (d->height - 60 - n * cellH) / 2;
        int32_t centre = TkScreenWidth() / 2;
        // Moves the text right to make room: a 48-pixel picture with 8-pixel cells shifts it by
        // 28.
        if (box->picture) centre += (pictureSize + cellW) / 2;
        // In C++ the remainder of a negative depth is negative; the extra step turns -1 into 1, so
        // the index is 0 or 1.
        uint32_t colour = g_colours.text[((d->depth % 2) + 2) % 2];
        for (int i = 0; i < n; ++i) {
          int32_t w = CaptionWidth(box->lines[i].start, box->lines[i].length, font);
          DrawOutlinedLine(centre - w / 2, top + i * cellH, box->lines[i], colour, font);
        }
      }
      return 0;
    }
    case MSG_CLICKED:
      if (a == MB_ID_FIRST) {
        if (box->type & MB_KEEPUNDER_FIRST) d->style |= WS_KEEPUNDER;
        EndDialog(d, 1);
      } else if (a == MB_ID_SECOND || a == MB_ID_THIRD) {
        if (box->type & MB_KEEPUNDER_OTHER) d->style |= WS_KEEPUNDER;
        EndDialog(d, a == MB_ID_THIRD ? 2 : 0);
      }
      return 1;
    default:
      return 0;
  }
}

struct BoxButton {
  int32_t id;
  const char* file;
  int32_t left;
};

}  // namespace

MessageBoxColours& MessageBoxGlobals() { return g_colours; }

// Returns 1 for the first button, 0 for the second and -1 for the third. Text that gives no lines,
// or a missing font, is fatal.
int32_t ShowMessageBox(Window* parent, uint32_t type, const char* text, const char* pictureName) {
  uint32_t set = type & MB_BUTTONS;
  if (set < 1 || set > 4) set = 1;
  // With a single button, leaving by Escape then keeps the same style as leaving by the button.
  if (set == 1 && (type & MB_KEEPUNDER_FIRST)) type |= MB_KEEPUNDER_OTHER;
  const char* picture = pictureName;
  // A name from the caller wins over the type bits, and the question picture wins over the
  // exclamation one.
  if (!picture) {
    if (type & MB_QUESTION) {
      picture = "VQUEST.BIN";
    } else if (type & MB_EXCLAMATION) {
      picture = "VEXCLAM.BIN";
    }
  }
  std::string pictureCopy = picture ? picture : "";

  const Font* font = ToolkitMainFont();
  int32_t cellW = ToolkitCellWidth(), cellH = ToolkitCellHeight();
  int32_t screenW = TkScreenWidth(), screenH = TkScreenHeight();
  int32_t pictureSize = picture ? PictureSize() : 0;

  // On a 640-pixel screen the text may be 544 wide. A 48-pixel picture with 16-pixel cells takes
  // 80 of that, leaving 464.
  int32_t budget = screenW * 85 / 100;
  if (picture) budget -= 2 * cellH + pictureSize;

  auto box = std::make_unique<MessageBoxExtra>();
  int32_t widest = 0;
  int lines =
      (text && font) ? WrapText(text, box->lines, budget, MAX_BOX_LINES, &widest, font, 0) : 0;
  if (lines == 0) FatalExit(nullptr);
  int rows = lines;
  if (picture) {
    // Makes the box tall enough for the picture: 48 / 16 + 1 gives at least 4 rows, even for one
    // line of text.
    rows = std::max(rows, pictureSize / cellH + 1);
    widest += 2 * cellH + pictureSize;
  }
  int32_t columns = std::max(widest / cellW, set == 4 ? 25 : 20);
  int32_t w = (columns + 4) * cellW;
  int32_t h = (rows + 2) * cellH + 60;
  int32_t x = (screenW - w) / 2, y = (screenH - h) / 2;
  if (ToolkitGlobals().placement) ToolkitGlobals().placement(&x, &y, &w, &h);

  Dialog dialog;
  ConstructDialog(&dialog, parent, 1, x, y, w, h, 0, g_colours.dialogFrame, g_colours.dialogBack);
  // Built in storage that comes from the dialog, so it is not deleted here; MessageBoxProc finds
  // it through d->extra.
  auto* extra = new (AllocExtra(&dialog, sizeof(MessageBoxExtra))) MessageBoxExtra();
  // Copies pointers and lengths, not characters, so what they point to must last until DoModal
  // returns.
  std::memcpy(extra->lines, box->lines, sizeof extra->lines);
  extra->lines[MAX_BOX_LINES] = TextLine{};
  extra->picture = picture ? pictureCopy.c_str() : nullptr;
  extra->type = static_cast<uint16_t>(type & ~MB_PICTURE);

  // Geometry from the dialog as built (the layout conversion may have moved it).
  int32_t bx = dialog.x, bw = dialog.width;
  int32_t top = dialog.y + dialog.height - 50;
  std::vector<BoxButton> specs;
  if (set == 1) {
    specs.push_back({MB_ID_FIRST, "bin\\DONE.img", bx + (bw - BUTTON_SIZE) / 2});
  } else if (set == 2 || set == 3) {
    // Equal gaps go before, between and after the buttons, and start takes up half the rounding
    // remainder. A width of 320 gives gaps of 80 and buttons at 80 and 200.
    int32_t gap = (bw - 80) / 3;
    int32_t start = bx + (bw - 3 * gap - 80) / 2;
    if (set == 2) {
      specs.push_back({MB_ID_FIRST, "bin\\DONE.img", start + gap});
      specs.push_back({MB_ID_SECOND, "bin\\CANCEL.img", start + 2 * gap + 40});
    } else {
      // The first button stands on the right here, so the order of the list is not the order on
      // the screen.
      specs.push_back({MB_ID_FIRST, "bin\\RIGHT.img", start + 2 * gap + 40});
      specs.push_back({MB_ID_SECOND, "bin\\LEFT.img", start + gap});
    }
  } else {
    // A width of 360 gives gaps of 60, with LEFT at 60, CANCEL at 160 and RIGHT at 260.
    int32_t gap = (bw - 120) / 4;
    int32_t start = bx + (bw - 4 * gap - 120) / 2;
    specs.push_back({MB_ID_FIRST, "bin\\RIGHT.img", start + 3 * gap + 80});
    specs.push_back({MB_ID_SECOND, "bin\\LEFT.img", start + gap});
    specs.push_back({MB_ID_THIRD, "bin\\CANCEL.img", start + 2 * gap + 40});
  }

  std::vector<std::unique_ptr<Picture>> pictures;
  std::vector<BitmaskControl*> buttons;
  for (const BoxButton& s : specs) {
    std::unique_ptr<Picture> pic = LoadPictureFile(s.file);
    const uint16_t* frames = nullptr;
    int32_t frameCount = 0;
    if (pic) {
      // A picture holds frames of 40 by 40, or 1600 pixels, one after another; an incomplete last
      // frame is not counted.
      frameCount = static_cast<int32_t>(pic->pixels.size() / (size_t{BUTTON_SIZE} * BUTTON_SIZE));
      if (frameCount > 0) frames = pic->pixels.data();
    }
    // A missing picture gives a button with an empty face: it still answers
    // clicks and keys, so the box can always be left.
    auto* button = new BitmaskControl(&dialog, s.id, s.left, top, BUTTON_SIZE, BUTTON_SIZE, 0,
                                      frames, frameCount);
    buttons.push_back(button);
    // The button was given a pointer into these pixels, so the picture is kept. Moving the
    // unique_ptr does not move the Picture itself.
    pictures.push_back(std::move(pic));
    AddControl(&dialog, button);
  }
  if (type & MB_REPAINTALL) dialog.style |= WS_REPAINTALL;

  int32_t result = DoModal(&dialog, MessageBoxProc);

  // The buttons go before the pictures whose pixels they were given, and the dialog goes last.
  for (BitmaskControl* b : buttons) b->Destroy(2);
  pictures.clear();
  dialog.Destroy(0);
  return result == 2 ? -1 : result;
}

// ---- progress box ------------------------------------------------------------

void ShowProgressBox(Window* parent, const char* text, uint32_t total) {
  TkPlaySound("s\\start1.wav");
  g_progress = ProgressBoxState{};
  g_progress.total = total;
  g_progress.lastPercent = -1;

  const Font* font = ToolkitMainFont();
  int32_t cellH = ToolkitCellHeight();
  int32_t screenW = TkScreenWidth(), screenH = TkScreenHeight();
  TextLine lines[10];
  int32_t widest = 0;
  int n = (text && font) ? WrapText(text, lines, screenW * 85 / 100, 10, &widest, font, 0) : 0;
  if (n == 0) FatalExit(nullptr);
  int rows = n;
  if (total) {
    // One row for the bar and one blank row above it; the bar is at least half the screen wide.
    rows += 2;
    widest = std::max(widest, screenW / 2);
  }
  int32_t w = widest + 64, h = (rows + 2) * cellH;
  int32_t x = (screenW - w) / 2, y = (screenH - h) / 2;
  if (ToolkitGlobals().placement) ToolkitGlobals().placement(&x, &y, &w, &h);
  g_progress.rect = WindowRect{x, y, w, h};
  // Counts one level deeper than the parent. It selects the text colour and the background file,
  // so base "back" with parity 1 gives "back1.tga".
  g_progress.parity = parent ? (parent->depth + 1) % 2 : 1;
  g_progress.open = true;

  {
    PointerHidden hidden;
    bool drawn = false;
    if (const char* base = GetDialogBackground()) {
      char name[300];
      std::snprintf(name, sizeof name, "%s%d.tga", base, g_progress.parity);
      drawn = DrawTga(name, x, y, w, h, 0, 0, true, false) == 0;
    }
    if (!drawn) FillRect(x, y, w, h, static_cast<uint16_t>(g_colours.dialogBack));
    if (FramePainter painter = ToolkitGlobals().framePainter) {
      painter(x, y, x + w, y + h, g_progress.parity);
    } else {
      DrawToolkitBevel(WindowRect{x + 1, y + 1, w - 2, h - 2}, true, 1);
    }
    uint32_t colour = g_colours.text[g_progress.parity];
    for (int i = 0; i < n; ++i) {
      int32_t lw = CaptionWidth(lines[i].start, lines[i].length, font);
      DrawText(x + (w - lw) / 2, y + (i + 1) * cellH, lines[i].start, lines[i].length,
               static_cast<int>(colour), -1, static_cast<int>(colour), font, 0);
    }
    if (total) {
      g_progress.bar = WindowRect{x + (w - widest) / 2, y + (n + 2) * cellH, widest, cellH};
      DrawToolkitBevel(g_progress.bar, false, 1);
    }
  }
  // Draws the bar at 0 percent; this works only now that open, total and bar are set.
  if (total) UpdateProgressBox(0);
}

void UpdateProgressBox(uint32_t done) {
  // Runs on every call, even when nothing needs drawing, so a long job that reports progress keeps
  // messages and ticks served.
  if (gEventQueue) PumpMessages(gEventQueue);
  TkServiceTicks();
  if (!g_progress.open || g_progress.total == 0) return;
  // In 32 bits the product would overflow once done passes about 42.9 million. A done value above
  // total is held at 100.
  uint64_t percent64 = static_cast<uint64_t>(done) * 100 / g_progress.total;
  int32_t percent = static_cast<int32_t>(std::min<uint64_t>(percent64, 100));
  // Redraws only when the whole percentage changes, so frequent calls cost little.
  if (percent == g_progress.lastPercent) return;
  g_progress.lastPercent = percent;
  const WindowRect& bar = g_progress.bar;
  // At 37 percent a 320-pixel bar has 118 pixels filled; the remaining width is computed by
  // subtraction, so the two parts always meet.
  int32_t filled = percent * bar.width / 100;
  PointerHidden hidden;
  FillRect(bar.x, bar.y, filled, bar.height, static_cast<uint16_t>(g_colours.barDone));
  FillRect(bar.x + filled, bar.y, bar.width - filled, bar.height,
           static_cast<uint16_t>(g_colours.barRemaining));
  // The text comes from the resource file: only its number conversion is used.
  char text[256];
  int length = FormatToolkitNumber(text, sizeof text, ToolkitString(31006), percent);
  std::string label(text, static_cast<size_t>(length));
  if (const Font* font = ToolkitMainFont()) {
    int32_t lw = TextWidth(label.c_str(), font, -1);
    uint32_t colour = g_colours.text[g_progress.parity];
    // Keeps the label inside the bar; PopClip must follow on the same path.
    PushNewClipRect(bar);
    DrawText(bar.x + (bar.width - lw) / 2, bar.y + (bar.height - FontHeight(font)) / 2,
             label.c_str(), static_cast<int>(label.size()), static_cast<int>(colour), -1,
             static_cast<int>(colour), font, 0);
    PopClip();
  }
}

void CloseProgressBox() {
  if (!g_progress.open) return;
  // Copied and marked closed before the repaint, so ProgressBoxRect already returns an empty
  // rectangle while it runs.
  WindowRect r = g_progress.rect;
  g_progress.open = false;
  RepaintRegion(&r);
}

WindowRect ProgressBoxRect() { return g_progress.open ? g_progress.rect : WindowRect{}; }

void ResetMessageBoxState() {
  g_colours = MessageBoxColours{};
  g_progress = ProgressBoxState{};
}
