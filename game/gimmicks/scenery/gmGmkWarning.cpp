#include "game/gimmicks/scenery/gmGmkWarning.h"

#include "framework/gsSnd.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEvtLayer.h"

namespace {

// The start demo, the cleared act and the game over silence it.
constexpr uint32_t kWarningQuiet = kGmStCleared | kGmStGameOver | kGmStStartDemo;
// General word 0's bit that stops the count (nothing here sets it).
constexpr uint32_t kWarningHeld = 0x1;

}  // namespace

GM_OBJ_WORK* gmGmkWarningCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  c.moveClear = 0;
  c.dispSet = kGmDispHidden;
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK), c);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  o->word[1].i = rec ? int32_t(int8_t(rec->param[0])) : 0;
  o->main2 = gmGmkWarningMain;
  return o;
}

void gmGmkWarningMain(GM_OBJ_WORK* obj) {
  if ((gmStageFlags & kWarningQuiet) || (obj->word[0].u & kWarningHeld)) return;
  // The period is compared unsigned: a negative byte is a period never reached.
  if (++obj->word[2].u >= obj->word[1].u) {
    obj->word[2].u = 0;
    gsSndPlayCue(nullptr, "Warning", 0);
  }
}
