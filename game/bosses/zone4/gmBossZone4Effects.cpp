// The zone 4 boss's effect bank and its random effect emitter.
#include "framework/kyRand.h"
#include "game/bosses/zone4/gmBossZone4.h"
#include "game/objects/gmEff.h"

namespace {

struct Z4EffectRow {
  int32_t kind;  // 1 the extra bank, 0 the common one
  int32_t id;
};
// Callers pick rows by position, so the order must stay: the jets use rows 8 to 10 and the body's
// emitter row 15.
constexpr Z4EffectRow kZ4Effects[kGmBossZone4EffectRows] = {
    {1, 151}, {1, 152}, {1, 153}, {1, 154}, {1, 155}, {1, 157}, {1, 150}, {1, 156}, {1, 160}, {1, 159},
    {1, 161}, {1, 158}, {1, 162}, {1, 163}, {1, 164}, {1, 165}, {1, 166}, {1, 45},  {0, 106},
};
constexpr float kZ4RandRange = 32768.0f;

}  // namespace

GM_EFF_WORK* gmBossZone4SpawnEffect(gm::boss::CPart* part, int32_t index) {
  if (index < 0 || index >= kGmBossZone4EffectRows) return nullptr;
  // A null part still spawns the effect, with a null parent.
  GM_OBJ_WORK* parent = part ? part->object : nullptr;
  const Z4EffectRow& r = kZ4Effects[index];
  if (r.kind == 1) return gmEffSpawnExt(r.id, parent);
  if (r.kind == 0) return gmEffSpawn(r.id, parent);
  return nullptr;
}

void gmBossEmitterParamReset(GM_BOSS_EMITTER_PARAM* param) { *param = GM_BOSS_EMITTER_PARAM{}; }

void gmBossEmitterInit(GM_BOSS_EMITTER* e, gm::boss::CPart* owner, int32_t bankIndex) {
  *e = GM_BOSS_EMITTER{};
  e->owner = owner;
  e->bankIndex = bankIndex;
}

// Counts down and emits on the call that reaches 0; a countdown already at 0 emits at once.
void gmBossEmitterStep(GM_BOSS_EMITTER* e) {
  if (!e || !e->active) return;
  if (e->countdown != 0) {
    --e->countdown;
    if (e->countdown != 0) return;
  }
  const GM_BOSS_EMITTER_PARAM& p = e->param;
  const float fx = p.width * float(kyRand()) / kZ4RandRange;
  const float fy = p.height * float(kyRand()) / kZ4RandRange;
  // The box is centred on p.centre: with width 64, a roll of 8192 gives fx 16, so x is 16 left of
  // the centre.
  const float at[3] = {p.centre[0] - p.width / 2.0f + fx, p.centre[1] - p.height / 2.0f + fy, p.centre[2]};
  if (GM_EFF_WORK* eff = gmBossZone4SpawnEffect(e->owner, e->bankIndex)) {
    GM_OBJ_WORK& o = eff->obj;
    if (p.attach) o.flags |= kGmObjFollowParent;
    const GM_OBJ_WORK* owner = e->owner ? e->owner->object : nullptr;
    // Without relative the point is a world position; with it, the point is an offset that follows
    // the owner if attached, or else is added once to the owner's present position.
    if (!p.relative) {
      o.pos = GM_VEC3{at[0], at[1], at[2]};
    } else if (p.attach) {
      o.parentOffset = GM_VEC3{at[0], at[1], at[2]};
    } else {
      const GM_VEC3 base = owner ? owner->pos : GM_VEC3{};
      o.pos = GM_VEC3{base.x + at[0], base.y + at[1], base.z + at[2]};
    }
    o.speed = GM_VEC3{p.startSpeed[0], p.startSpeed[1], p.startSpeed[2]};
  }
  // Set even when the spawn failed. With intervals 10 and 20, a roll of 16384 gives 10 + 5 = 15
  // calls.
  e->countdown = p.minInterval + int32_t(float(kyRand()) / kZ4RandRange * float(p.maxInterval - p.minInterval));
}
