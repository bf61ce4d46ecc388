/*
 * Places a hidden box that reports one trophy event on the first touch by a player; the object
 * stays afterwards, with its first general word marking the event as sent.
 */
#include "game/gimmicks/course/gmGmkTrophyArea.h"

#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/objects/gmEvtLayer.h"

namespace {

constexpr uint32_t kTrophyAreaMove = 0x2120;

void trophyAreaTouch(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  if (!o || !other || !other->owner || other->owner->kind != kGmObjKindPlayer) return;
  // Without this check a player touching the box again would send the event again.
  if (o->word[0].i != 0) return;
  gmGmkHookTrophyEvent(kGmGmkTrophyAreaEvent);
  o->word[0].i = 1;
}

void trophyAreaNop(GM_OBJ_WORK*) {}

}  // namespace

GM_OBJ_WORK* gmGmkTrophyAreaCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK),
                                         GM_GMK_CREATE{.moveSet = kTrophyAreaMove, .dispSet = kGmDispHidden});
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  const int16_t bx = rec ? int8_t(rec->param[0]) : 0;
  const int16_t by = rec ? int8_t(rec->param[1]) : 0;
  const int16_t bw = rec ? rec->param[2] : 0;
  const int16_t bh = rec ? rec->param[3] : 0;
  GM_HIT_BOX& b = so->box[2];
  // Record values count in steps of two units: -8, -16, 16 and 32 give x from -16 to 16 and y from
  // -32 to 32.
  gmHitBoxSet(&b, int16_t(2 * bx), int16_t(2 * by), int16_t(2 * (bx + bw)), int16_t(2 * (by + bh)), -16, 16);
  gmGmkTouchBox(&b, kGmHitOnce, 0, trophyAreaTouch);
  gmStageObjSetHitSide(so, 0);
  o->word[0].i = 0;
  o->main2 = trophyAreaNop;
  return o;
}
