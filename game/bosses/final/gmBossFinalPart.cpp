// What the final boss's parts share: the part's release and event trail,
// the type rows' create functions, and the models, effects, node places and
// vibration of gmBossFinalPartFx.h.
#include <cstdio>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyEffect.h"
#include "framework/kyMotion.h"
#include "framework/kyTask.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/final/gmBossFinalPartFx.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plCallLog.h"

namespace gm::boss::final_fx {

namespace {
constexpr int32_t kTableEntries = 32;
constexpr uint32_t kEffMirrored = 0x400000;
constexpr uint16_t kHitStrength = 8192, kStrongStrength = 16384;
constexpr float kHitFrames = 30.0f, kStrongFrames = 120.0f;
constexpr uint32_t kFxPlyCarried = 0x400;
}  // namespace

const GM_MODEL* model(int32_t i) {
  int32_t n = 0;
  const GM_MODEL* set = gmBossModelSet(&n);
  return set && i >= 0 && i < n ? &set[i] : nullptr;
}

// Set indexes 30 and 32 are reached by no entry, and entry 5 gives 5 - 2 = 3. The -1 for an entry
// out of range needs no test by the caller, since model() turns it into null.
int32_t tableIndex(int32_t e) {
  if (e < 0 || e >= kTableEntries) return -1;
  if (e == 0) return 16;
  if (e == 1) return 17;
  if (e <= 17) return e - 2;
  if (e <= 29) return e;
  return e == 30 ? 31 : 33;
}

const GM_MODEL* tableModel(int32_t e) { return model(tableIndex(e)); }

void recordSetUp(GM_BOSS_MODEL_DRAW* rec, const GM_MODEL* src, int32_t mat, int32_t anim) {
  // The reset comes before the model test, so a record that gets no model does not keep the state
  // of an earlier use.
  gmBossModelDrawInit(rec);
  if (!src) return;
  rec->enable |= kGmBossDrawInUse;
  gmModelCopy(src, &rec->model);
  // The motion goes onto the record's own copy, so the copy must be made first. The attach may
  // leave no motion, hence the test before the select.
  gmBossAttachMatMotionTo(mat, &rec->model);
  rec->model.texAnimIndex = anim;
  rec->model.texAnimFrame = 0.0f;
  if (rec->model.motion) kyMatAnimSelect(rec->model.motion, anim);
}

void recordShow(GM_BOSS_MODEL_DRAW* rec, bool shown) {
  if (!shown) {
    rec->drawFlags |= kGmBossDrawHidden;
    return;
  }
  rec->drawFlags &= ~kGmBossDrawHidden;
  if (rec->enable & kGmBossDrawVariant2) rec->drawFlags |= kGmBossDrawShown2;
}

void recordFrame(GM_BOSS_MODEL_DRAW* rec, float frame) {
  rec->model.texAnimFrame = frame;
  rec->drawFlags &= ~kGmBossDrawAnimEnded;
}

// A null step leaves the step that the spawn gave the effect. Callers must expect null, also for
// an effect that was made and then ended here.
GM_EFF_WORK* effect(int32_t id, GM_OBJ_WORK* on, GM_OBJ_FUNC step) {
  GM_EFF_WORK* e = gmEffSpawnExt(id, on);
  // The parts' effects are looks only and their steps wait on the effect's
  // motion: one with nothing to play is taken as none, and the parts do
  // without it as they do when no effect could be made.
  if (e && gmEffNothingToPlay(&e->obj)) {
    kyTaskEnd(e->obj.task->task);
    return nullptr;
  }
  if (e && step) e->obj.main2 = step;
  return e;
}

void effectOffset(GM_EFF_WORK* e, float x, float y, float z, bool mirrorToZ) {
  if (!e) return;
  if (mirrorToZ && (e->obj.dispFlags & kEffMirrored)) {
    // A mirrored effect takes x as depth and drops the z it was given: (10, 5, 3) becomes (0, 5,
    // -10).
    gmEffSetOffset(e, 0.0f, y, -x);
  } else {
    gmEffSetOffset(e, x, y, z);
  }
}

void effectStop(GM_OBJ_WORK* e) {
  if (e && e->effect && e->effect->effect) kyEffectStop(e->effect->effect);
}

bool motionEnded(const GM_OBJ_WORK* o) { return o && (o->dispFlags & kGmDispEnded); }

CPart* parentPart(const GM_OBJ_WORK* e) { return e ? gmBossClassPartOf(gmObjGet(e->parent)) : nullptr; }

GM_VEC3 nodePlace(const CPart* part, int32_t key) {
  if (!part) return GM_VEC3{};
  QX_VECTOR k{};
  part->GetNodeWorld(key, &k, nullptr, nullptr);
  return GM_VEC3{k.x, -k.y, k.z};
}

GM_PLY_WORK* contactPlayer(GM_HIT_BOX* box) {
  GM_OBJ_WORK* o = box ? box->owner : nullptr;
  // The kind is tested before gmPlyWork, because only a player object has player work to read.
  if (!o || o->kind != kGmObjKindPlayer) return nullptr;
  GM_PLY_WORK* p = gmPlyWork(o);
  if ((p->status & kFxPlyCarried) || p->state == 33 || p->state == 31) return nullptr;
  return p;
}

void hitRumble(int32_t slot) {
  if (slot == 0 || slot == 1) gmGmkRumble(slot, kHitStrength, kHitFrames);
}

void strongRumble(int32_t slot) {
  if (slot == 0 || slot == 1) gmGmkRumble(slot, kStrongStrength, kStrongFrames);
}

void cueStop(GS_SND_CUE* cue) {
  if (!cue) return;
  // The volume is put back so that a level left by a fade does not stay on the cue player.
  cue->fade.volume = 1.0f;
  gsSndStopCue(cue, 0);
}

}  // namespace gm::boss::final_fx

namespace {

// Owns the part until Create succeeds: on failure the part is deleted here and the caller gets
// null. Create receives just the low byte of extra.
template <typename T>
GM_OBJ_WORK* finalPartNew(T* part, GM_EVT_REC* rec, float x, float y, int32_t extra, bool early) {
  GM_OBJ_WORK* obj = part->Create(rec, x, y, uint8_t(extra));
  if (!obj) {
    delete part;
    return nullptr;
  }
  // The priority can be set only now, as the task comes into being with the object.
  if (early && obj->task && obj->task->task) kyTaskSetPriority(obj->task->task, kGmBossFinalPriority);
  return obj;
}

}  // namespace

namespace gm::boss {

void CFinalPart::Release() {
  ReleaseNodes();
  // The map is reached through the controller, so the erase must precede the clearing. A second
  // Release finds no controller and skips it.
  if (controller) controller->parts.Erase(id);
  controller = nullptr;
}

void CFinalPart::OnEvent(int32_t e) {
  if (!plCallLogRecording()) return;
  // Room for the longest line: 12 characters of name, 11 for a key, 7 for " event ", 11 for an
  // event and the ending zero make 42.
  char b[48];
  std::snprintf(b, sizeof b, "gmBossFinal %d event %d", int(id), int(e));
  plCallLog(b);
}

}  // namespace gm::boss

GM_OBJ_WORK* gmBossFinalFigureCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  return finalPartNew(new gm::boss::CFinalFigure(), rec, x, y, extra, false);
}
GM_OBJ_WORK* gmBossFinalCoreCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  return finalPartNew(new gm::boss::CFinalCore(), rec, x, y, extra, false);
}
GM_OBJ_WORK* gmBossFinalBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  return finalPartNew(new gm::boss::CFinalBody(), rec, x, y, extra, true);
}
GM_OBJ_WORK* gmBossFinalRingCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  // The constructor takes extra whole as the part key, so a spawn with 5 becomes ring 5 in the
  // controller's map.
  return finalPartNew(new gm::boss::CFinalRing(extra), rec, x, y, extra, true);
}
