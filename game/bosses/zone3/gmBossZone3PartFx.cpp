// Steps the zone 3 boss's parts share: their creation, their motion and
// effect rows, the material animation run from the stage's frame counter, and the
// stomp's shake by the base's angle.
#include "framework/kyMotion.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmStageObj.h"

// Gives the boss's parts their creation, motion, effect and stomp steps. A part is made hidden or
// shown by dispFlags, then gets its model and its motion; size must cover at least the boss work,
// because the model buffer lies inside it. Rows of data then drive motions and effects, and
// material frames come from the shared stage counter.
GM_OBJ_WORK* gmBossZone3PartCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, uint16_t priority,
                                   uint32_t dispFlags, int32_t model) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, size, priority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->flags |= kGmObjNoCull;
  o->dispFlags |= dispFlags;
  o->moveFlags = (o->moveFlags | 0x2100) & ~uint32_t(0x80);
  so->stageFlags |= 0x8000;
  if (const GM_MODEL* m = gmBossModelOf(model)) gmObjAttachModel(&gmBossWork(o)->modelBuf, o, m);
  gmBossAttachMotion(model, o);
  return o;
}

// Speed and blend step go to the model after the motion is set; a part without a model gets the
// motion alone.
void gmBossZone3PlayRow(GM_OBJ_WORK* part, const GM_BOSS_ZONE3_ROW& row) {
  gmBossSetMotion(row.motion, part, row.loop, row.blend);
  if (GM_MODEL* m = part->model) {
    m->motionSpeed[0] = row.speed;
    m->blendStep = row.step;
  }
}

// With origin 1 the effect starts at the anchor's x and y but keeps the part's z.
GM_EFF_WORK* gmBossZone3EffectRow(GM_OBJ_WORK* part, const GM_VEC3& anchor, const GM_BOSS_ZONE3_FX_ROW& row) {
  GM_EFF_WORK* e = gmEffSpawnExt(row.effect, nullptr);
  if (!e) return nullptr;
  const GM_VEC3 origin = row.origin == 1 ? GM_VEC3{anchor.x, anchor.y, part->pos.z} : part->pos;
  e->obj.pos = GM_VEC3{origin.x + row.x, origin.y + row.y, origin.z + row.z};
  return e;
}

// First and last give only the length: 0 to 60 at counter 130 gives frame 10, and 60 itself is not
// reached.
float gmBossZone3MatFrame(uint32_t counter, float first, float last) {
  // An animation of no length from data would divide by zero: frame 0.
  const int32_t length = int32_t(last - first);
  return length > 0 ? float(counter % uint32_t(length)) : 0.0f;
}

// Speed 0 leaves the counter as the one source of the frame.
void gmBossZone3MatFromCounter(GM_OBJ_WORK* part) {
  GM_MODEL* m = part ? part->model : nullptr;
  if (!m || !m->motion) return;
  m->texAnimSpeed = 0.0f;
  m->texAnimFrame =
      gmBossZone3MatFrame(uint32_t(gmStageFrame), kyMatAnimFirstFrame(m->motion), kyMatAnimLastFrame(m->motion));
}

// The angles are matched exactly; state 33's third turn, 0xC001, takes the last branch.
void gmBossZone3StompShake(uint16_t angle, float* shake, uint16_t* strength) {
  if (angle == 0) {
    *shake = 204.8f;
    *strength = 8192;
  } else if (angle == 0x7FFF) {
    *shake = 332.8f;
    *strength = 8192;
  } else {
    *shake = 256.0f;
    *strength = 16384;
  }
}
