/*
 * Gives a boss part its sounds, effects and model looks. The sound routines share one cue slot in
 * the part's work: playing fills it on first use, stopping leaves it filled, and releasing frees
 * and empties it. The effect routines spawn through the effect system and then place the result,
 * and the scatter and the tilt draw their numbers from kyRand through one scaling helper. The
 * texture step keeps its running frame on the model and hands the result to the model's motion.
 */
#include "game/bosses/common/parts/gmBossPartFx.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyMotion.h"
#include "framework/kyRand.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "shell/gmMathUtil.h"

namespace {

// A kyRand draw of 16384 becomes 0.5.
constexpr float kFxRandScale = 1.0f / 32768.0f;
// A full turn is 65536 units, so a degree is 65536 / 360; 20 degrees come to 3640.9, cut to 3640
// below.
constexpr float kFxDegree = 182.04443359375f;
// 20 degrees in angle units, truncated.
constexpr QX_ANGLE kFxTilt = 3640;
constexpr int32_t kFxLayerMode = 2;
constexpr float kFxLayerWeight = 0.5f;

float fxRand() { return float(kyRand()) * kFxRandScale; }

void fxStopIfPlaying(GS_SND_CUE* cue) {
  if (cue && gmGmkCueBusy(cue)) gsSndStopCue(cue, 0);
}

}  // namespace

void gmBossPartPlayCue(GM_OBJ_WORK* obj, const char* name) {
  if (!name || !name[0]) return;
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w) {
    gsSndPlayCue(nullptr, name, 0);
    return;
  }
  if (w->cue) {
    fxStopIfPlaying(w->cue);
  } else {
    // Should the allocation yield null, the cue goes out with a null player, as for an object that
    // is not a part, and the next call tries again.
    w->cue = gsSndCueAlloc();
  }
  gsSndPlayCue(w->cue, name, 0);
}

void gmBossPartStopSound(GM_OBJ_WORK* obj) {
  if (GM_BOSS_WORK* w = gmBossPartOf(obj)) fxStopIfPlaying(w->cue);
}

void gmBossPartReleaseCue(GM_OBJ_WORK* obj) {
  GM_BOSS_WORK* w = gmBossPartOf(obj);
  if (!w || !w->cue) return;
  fxStopIfPlaying(w->cue);
  gsSndCueFree(w->cue);
  // Emptied so that a second release does nothing and the next play allocates anew.
  w->cue = nullptr;
}

void gmBossSetLayerBlend(GM_OBJ_WORK* obj) {
  GM_MODEL* m = obj ? obj->model : nullptr;
  if (!m) return;
  m->layerBlendOn = 1;
  for (GM_MODEL_LAYER& l : m->layerBlend) l = GM_MODEL_LAYER{kFxLayerMode, kFxLayerWeight};
}

GM_EFF_WORK* gmBossSpawnEffectAt(int32_t id, GM_OBJ_WORK* parent, const GM_VEC3* point) {
  GM_EFF_WORK* e = gmEffSpawnExt(id, parent);
  if (!e || !point) return e;
  if (parent) {
    gmEffSetOffset(e, point->x, point->y, point->z);
  } else {
    e->obj.pos.x += point->x;
    e->obj.pos.y += point->y;
    e->obj.pos.z += point->z;
  }
  return e;
}

GM_EFF_WORK* gmBossSpawnEffectScatter(const GM_VEC3* centre, const GM_VEC3* size, int32_t id) {
  const float rx = fxRand();
  const float ry = fxRand();
  const float rz = fxRand();
  // Each coordinate starts half a size below the centre: centre 10, size 4 and a draw of 0.25 give
  // 10 - 2 + 1 = 9.
  const GM_VEC3 p{centre->x - size->x / 2.0f + size->x * rx, centre->y - size->y / 2.0f + size->y * ry,
                  centre->z - size->z / 2.0f + size->z * rz};
  return gmBossSpawnEffectAt(id, nullptr, &p);
}

void gmBossRandomTilt(QX_QUATERNION* out) {
  const float h = fxRand();
  // A draw of 0.25 gives 90 degrees, which is 16384 units.
  const QX_ANGLE azimuth = qxTruncInt(fxRand() * 360.0f * kFxDegree);
  QX_VECTOR axis;
  gmDirFromAngle(&axis, azimuth, h);
  qxQuatFromAxisAngle(out, axis.x, axis.y, axis.z, kFxTilt);
}

void gmBossPartTexAnimStep(GM_OBJ_WORK* obj) {
  GM_MODEL* m = obj ? obj->model : nullptr;
  if (!m || !m->motion || (obj->dispFlags & (kGmDispFrozen | kGmDispHeld))) return;
  KY_MOTION* mo = m->motion;
  const float first = kyMatAnimFirstFrame(mo);
  const float length = kyMatAnimLastFrame(mo) - first;
  m->texAnimFrame += m->texAnimSpeed * gmObjSys.timeStep;
  // The negated test also sends a NaN length into this branch, away from fmod.
  if (!(length > 0.0f)) {
    // An animation of no length from data: frame 0, a wrap every frame, as
    // the object drawing treats motions of length 0.
    m->texAnimFrame = 0.0f;
    obj->dispFlags |= kGmDispTexAnimEnded;
  } else if (m->texAnimFrame >= length) {
    // The overshoot is kept, so the loop does not drift: frame 31 of a length of 30 goes on at 1.
    m->texAnimFrame = std::fmod(m->texAnimFrame, length);
    obj->dispFlags |= kGmDispTexAnimEnded;
  } else {
    obj->dispFlags &= ~kGmDispTexAnimEnded;
  }
  // texAnimFrame counts from 0, so the first frame is added back: first 10 and frame 5 set 15.
  kyMatAnimSetFrame(mo, first + m->texAnimFrame);
}
