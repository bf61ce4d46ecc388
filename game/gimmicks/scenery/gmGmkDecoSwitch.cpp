/*
 * Counts a hidden object up one a step, publishing the count in a shared decoration counter and
 * saving half of it in the event record. That saved byte also tells a later creation that the
 * switch has already been used.
 */
#include "game/gimmicks/scenery/gmGmkDecoSwitch.h"

#include "game/manager/scenery/gmDeco.h"
#include "game/objects/gmEvtLayer.h"

namespace {

constexpr uint8_t kDecoSwitchTaken = 255;

int32_t decoSwitchSlot(const GM_EVT_REC* rec) { return rec->type == kGmGmkDecoSwitchType ? 1 : 0; }
void decoSwitchSetByte11(GM_EVT_REC* rec, int32_t v) {
  rec->last = uint16_t((rec->last & 0xFF) | (uint16_t(v & 0xFF) << 8));
}

void decoSwitchStep(GM_OBJ_WORK* o) {
  GM_EVT_REC* rec = gmStageObj(o)->rec;
  if (o->word[2].i >= kGmGmkDecoSwitchEnd) {
    o->flags |= kGmObjKill;
    return;
  }
  ++o->word[2].i;
  if (!rec) return;
  gmDecoPost.shared[decoSwitchSlot(rec)] = o->word[2].i;
  // Halving makes the end value 510 fit the byte as 255. The first step still stores 0, the second
  // stores 1.
  decoSwitchSetByte11(rec, o->word[2].i / 2);
}

}  // namespace

GM_OBJ_WORK* gmGmkDecoSwitchCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  if (!rec) return nullptr;
  if ((rec->last >> 8) != 0) {
    rec->x = kDecoSwitchTaken;
    return nullptr;
  }
  if (rec->flags & 0x1) {
    gmDecoPost.shared[decoSwitchSlot(rec)] = 0;
    rec->x = kDecoSwitchTaken;
    // Any value but 0 makes the test above refuse the record next time.
    decoSwitchSetByte11(rec, 1);
    return nullptr;
  }
  GM_STAGE_OBJ_WORK* so = gmGmkCreateObj(rec, x, y, sizeof(GM_STAGE_OBJ_WORK),
                                         GM_GMK_CREATE{.objSet = kGmObjNoCull, .dispSet = kGmDispHidden});
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->word[2].i = 2 * int32_t(rec->last >> 8);
  o->draw = nullptr;
  o->move = nullptr;
  o->main2 = decoSwitchStep;
  return o;
}
