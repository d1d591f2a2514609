// The map sprite tools of the main screen and the dialogs "GetPageNo" and
// "EditSprite".
#include "editor/tools.h"

int DoSpriteCommand(Dialog*, int32_t command) {
  return command >= CMD_PLACE_SPRITE && command <= CMD_EDIT_SPRITE ? 1 : 0;
}

MsgArg SpriteToolClick(Dialog*, int32_t, int32_t) {
  gTools.spriteTool = SPRITE_TOOL_NONE;
  return 1;
}

int32_t AskActionSetNumber() { return 0; }
int EditSpriteTemplate() { return 0; }

MapSprite* PlaceSpriteAtPoint(int32_t, int32_t) { return nullptr; }
int EditSpriteAtPoint(int32_t, int32_t) { return 0; }
int DeleteSpriteAtPoint(int32_t, int32_t) { return 0; }
