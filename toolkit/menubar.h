// The menu bar: a one-line bar of titles at the top of a dialog, each with an
// optional pull-down of items, read from a menu entry of a resource file.
// Opened by F10, Alt with a title's hot key, or the mouse; the pull-down
// slides down over a saved copy of the screen and slides back up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resfiles/resformat.h"
#include "toolkit/window.h"

struct MenuItem {
  std::string text;  // empty for separators
  char hotKey = 0;
  uint8_t flags = 0;
  uint16_t id = 0;
};

struct MenuTitle {
  std::string text;
  char hotKey = 0;
  uint8_t flags = 0;
  uint16_t width = 0;   // text width in the default font + one cell
  uint16_t offset = 0;  // x of the title in the bar
  uint16_t itemCount = 0;
  uint16_t widest = 0;  // titles with items: the widest item text
  uint16_t id = 0;      // titles without items: the command
  std::vector<MenuItem> items;
};

// Decodes a menu entry (titles, their texts and items) through ReadMenu of
// resfiles/resformat.h. False when it is cut short or its counts run past the
// end. Widths are not computed here.
bool ParseMenuResource(const uint8_t* data, size_t size, std::vector<MenuTitle>* out);

class MenuBar : public Window {
 public:
  MenuBar(Window* parent, int32_t id, int32_t x, int32_t y, uint32_t textColour,
          uint32_t backColour, uint32_t hotKeyColour, uint32_t highlightColour,
          uint32_t disabledColour, const char* fileBase, const char* entryName);
  ~MenuBar() override;

  MsgArg Handle(Window* window, uint32_t message, MsgArg a, MsgArg b) override;
  void Draw() override;
  const char* ClassName() const override;

  void SelectMenu(int32_t title, int32_t item, int32_t direction);
  void CloseMenu(bool choose, bool animate);
  bool IsOpen() const { return open_; }
  bool PulldownShown() const { return pulldownShown_; }
  WindowRect PulldownRect() const;

  std::vector<MenuTitle> titles;
  uint32_t titleCount = 0;
  uint32_t totalWidth = 0;
  uint32_t hotKeyColour = 0;
  uint32_t highlightColour = 0;
  uint32_t disabledColour = 0;
  int16_t openTitle = -1;
  int16_t openItem = -1;

 private:
  void Open();
  void PaintBar();
  void PaintTitle(int32_t index);
  void DrawItem(int32_t index, bool target);
  void OpenPulldown();
  void ClosePulldown(bool animate);
  MsgArg Key(MsgArg a, MsgArg b);
  MsgArg Mouse(uint32_t message, MsgArg a, MsgArg b);
  void MoveFocusOn();
  bool open_ = false;
  bool pulldownShown_ = false;
  struct Saved;
  Saved* saved_ = nullptr;
};

bool SetMenuFlagById(MenuBar* bar, int32_t id, uint8_t flag, int on);
void SetTitleItemsFlag(MenuBar* bar, int32_t titleIndex, uint8_t flag, int on);
