/*
 * Starts a player's motions by number: the motion table for the player's kind and form gives the
 * model group and a clip for each facing, and plySetMotionCore blends to that clip or cuts to it.
 * gmPlySetMotion picks one of three setters by stage and kind, and the partner's setter also
 * drives the propeller and tail models. The rest sets playback speed, turns the player round
 * without restarting the clip, and saves and restores a running blend. They all share motion,
 * prevMotion and the current model, so prevMotion is only right if changes go through the setters.
 */
#include "game/player/base/gmPlyMotion.h"

#include <bit>
#include <cmath>
#include <string>

#include "framework/kyMotion.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/base/gmPlyCamera.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/base/gmPlyTables.h"
#include "platform/plDebug.h"

namespace {

// Stand-in: every held clip id maps to itself; no character's remap is known.
constexpr std::array<uint16_t, kGmPlyHeldRemapIds> plyIdentityRemap() {
  std::array<uint16_t, kGmPlyHeldRemapIds> ids{};
  for (int i = 0; i < kGmPlyHeldRemapIds; ++i) ids[i] = static_cast<uint16_t>(i);
  return ids;
}

}  // namespace

// Indexed by clip id, not by motion number; plyClipId checks the range before it looks here.
std::array<uint16_t, kGmPlyHeldRemapIds> gmPlyHeldMotionRemap = plyIdentityRemap();

namespace {

// Selects the clip lookup, the blend speed and the side effects inside the shared setter. Only
// kLate applies the held-item remap, and only kPartner touches the propeller and tail.
enum class Setter { kStd, kPartner, kLate };

uint32_t plyClipId(const GM_PLY_WORK* p, const GM_PLY_MOTION_TBL* t, int32_t m, Setter s) {
  uint32_t id = gmPlyFacingLeft(p) ? t->idLeft[m] : t->idRight[m];
  if (s == Setter::kLate && gmObjGet(p->heldItem) && !(p->status & kGmPlyStSpecialOff) && id < kGmPlyHeldRemapIds)
    id = gmPlyHeldMotionRemap[id];
  return id;
}

const float kBlend8 = 0.125f;
// The bit patterns are the floats nearest 1/12 and 1/24.
const float kBlend12 = std::bit_cast<float>(0x3daaaaabu);
const float kBlend24 = std::bit_cast<float>(0x3d2aaaabu);

// Both tables are indexed by tailMotion, 0 to 5: the first gives the clip number for group 2, the
// second the one for the tail model in group 3.
constexpr uint8_t kTailGroup2Motion[6] = {162, 164, 163, 165, 165, 165};
constexpr uint8_t kTailMotion[6] = {167, 169, 168, 170, 171, 172};
constexpr int32_t kTailIdle = 167;

// The first match wins, so motion 26 blends at 1/8 even when prevState is 20. prevMotion must
// already hold the motion being left, which is why the setter updates it before calling here.
float plyBlendStep(const GM_PLY_WORK* p, int32_t m, Setter s) {
  if (m == 26 || m == 27) return kBlend8;
  if (p->prevMotion >= 19 && p->prevMotion <= 21) return kBlend8;
  if (p->prevState == 20) return kBlend12;
  if (s == Setter::kStd && m == 86) return kBlend12;
  if (s != Setter::kStd && m == 208) return kBlend24;
  if (s == Setter::kPartner && p->state == 62 && m == 112) return kBlend8;
  if (s != Setter::kLate && p->state == 158 && (p->prevMotion == 33 || p->prevMotion == 34 || p->prevMotion == 56))
    return kBlend12;
  return 0.25f;
}

// Falls back to group 0 when the wanted group has no model, and lends the first model's motion
// data to a model without its own. The result is null only when group 0 is empty too.
GM_MODEL* plyModelOfGroup(GM_PLY_WORK* p, int g) {
  GM_MODEL* m = p->group[g & 3];
  if (!m) m = p->group[0];
  if (m && !m->motion && p->models[0].motion) m->motion = p->models[0].motion;
  return m;
}

// A cut to the motion on the object's model, through the object layer's set:
// a motion that cannot play (no model, none built, none bound, none of that
// number in its bank) counts as ended, as for every other object.
void plyCut(GM_OBJ_WORK& o, GM_MODEL* model, uint32_t id) {
  o.model = model;
  gmObjSetMotion(&o, id);
  // A model still building plays the motion once built.
  if (model && !model->motion) {
    model->motionId[0] = id;
    model->motionFrame[0] = 0.0f;
  }
}

void plyPartnerFlags(GM_PLY_WORK* p, int32_t m) {
  // This branch alone leaves tailLock as it was, so setting motion 39 again does not cut short a
  // tail blend that is still locked.
  if (m == 26 || m == 27 || m == 39) {
    p->propellerOn = p->tailOn = 1;
  } else if (m >= 28 && m <= 30) {
    p->propellerOn = 0;
    p->tailOn = 1;
    p->tailLock = 0;
  } else if (m == 210) {
    p->propellerOn = 1;
    p->tailOn = 0;
    p->tailLock = 0;
  } else {
    p->propellerOn = p->tailOn = 0;
    p->tailLock = 0;
  }
}

// Runs after the body's clip has been set, because a negative tailMotion makes group 2 copy the
// clip number of the body's model. With propellerOnly, a motion that has no tail entry keeps the
// previous tailMotion.
void plyPartnerTailIndex(GM_PLY_WORK* p, int32_t m, bool propellerOnly) {
  p->prevTailMotion = p->tailMotion;
  if (m == 0) {
    p->tailMotion = 0;
    p->tailLock = 0;
  } else if (m == 26 || m == 27 || (m >= 28 && m <= 30)) {
    p->tailMotion = m == 27 ? 2 : 1;
    p->tailLock = 0;
  } else if (m == 39) {
    p->tailMotion = 3;
  } else if (!propellerOnly) {
    p->tailMotion = -1;
  }
  if (GM_MODEL* g2 = p->group[2]) {
    g2->motionId[0] = p->tailMotion >= 0 ? kTailGroup2Motion[p->tailMotion]
                                         : (p->obj.model ? p->obj.model->motionId[0] : g2->motionId[0]);
  }
  gmPlyPartnerTailMotion(p);
}

int plySetMotionCore(GM_PLY_WORK* p, int32_t m, Setter s) {
  // A refused number or a missing table returns 0 before anything changes, so the old motion plays
  // on.
  if (m < 0 || m >= kGmPlyMotions) {
    plDebugOutput(("player: motion " + std::to_string(m) + " refused\n").c_str());
    return 0;
  }
  const GM_PLY_MOTION_TBL* t = gmPlyMotionTable(p->kind, p->form);
  if (!t) return 0;
  p->prevMotion = p->motion;
  p->motion = m;
  GM_MODEL* model = plyModelOfGroup(p, t->group[m]);
  p->obj.model = model;
  // Mode bit 0x40 is a one-time request: this call updates the propeller and tail but leaves the
  // body's clip running, and the bit is cleared at the end.
  const bool propellerOnly = s == Setter::kPartner && (p->mode & 0x40u);
  if (s == Setter::kPartner) {
    plyPartnerFlags(p, m);
    gmPlyPartnerStopLoops(p);
  } else if (s == Setter::kStd && model) {
    model->poseWeight = 1.0f;
    model->flags &= ~kGmModelPoseRising;
  }
  if (!propellerOnly) {
    const uint32_t id = plyClipId(p, t, m, s);
    const int32_t pm = p->prevMotion;
    // Blends only when the old and new motions share a model group and both allow it; otherwise
    // the clip is cut. The range test on pm matters because prevMotion can be negative before a
    // motion has been set.
    if (pm >= 0 && pm < kGmPlyMotions && t->group[pm] == t->group[m] && t->blend[pm] && t->blend[m] && model) {
      // The loop and ended flags belong to the motion being left; a stale ended flag would make
      // the new one look finished.
      p->obj.dispFlags &= ~(kGmDispLoop | kGmDispEnded);
      gmModelBlendMotion(model, id);
      model->blendStep = plyBlendStep(p, m, s);
    } else {
      plyCut(p->obj, model, id);
    }
  }
  if (s == Setter::kPartner) {
    plyPartnerTailIndex(p, m, propellerOnly);
    p->mode &= ~0x40u;
  }
  return 1;
}

}  // namespace

int gmPlySetMotionStd(GM_PLY_WORK* p, int32_t m) { return plySetMotionCore(p, m, Setter::kStd); }
int gmPlySetMotionPartner(GM_PLY_WORK* p, int32_t m) { return plySetMotionCore(p, m, Setter::kPartner); }
int gmPlySetMotionKv1(GM_PLY_WORK* p, int32_t m) { return plySetMotionCore(p, m, Setter::kLate); }

int gmPlySetMotion(GM_PLY_WORK* p, int32_t m) {
  // The stage test comes before the kind test, so in campaign stages even kind 1 skips the
  // propeller and tail handling. gmPlyModelPlays repeats this choice and has to change with it.
  if (gmStageIsCampaign(gmStageNo)) return gmPlySetMotionKv1(p, m);
  return p->kind == 1 ? gmPlySetMotionPartner(p, m) : gmPlySetMotionStd(p, m);
}

bool gmPlyModelPlays(const GM_PLY_WORK* p, int32_t m) {
  const GM_PLY_MOTION_TBL* t = gmPlyMotionTable(p->kind, p->form);
  if (!t || !p->obj.model || m < 0 || m >= kGmPlyMotions) return p->motion == m;
  const Setter s = gmStageIsCampaign(gmStageNo) ? Setter::kLate : p->kind == 1 ? Setter::kPartner : Setter::kStd;
  // Compares clips, not motion numbers: two motions that share a clip both answer true, and a
  // change of facing can turn the answer false until the motion is set again.
  return p->obj.model->motionId[0] == plyClipId(p, t, m, s);
}

void gmPlyPartnerTailMotion(GM_PLY_WORK* p) {
  GM_MODEL* tail = p->group[3];
  if (!p->tailOn || !tail) return;
  tail->poseWeight = 1.0f;
  tail->flags &= ~kGmModelPoseRising;
  const int32_t i = p->tailMotion;
  auto cut = [&](int32_t motion) {
    p->tailDispFlags &= ~(kGmDispLoop | kGmDispEnded);
    tail->motionId[0] = static_cast<uint32_t>(motion);
    if (tail->motion) kyMotionSet(tail->motion, 0, motion);
    tail->motionFrame[0] = 0.0f;
    p->tailDispFlags |= kGmDispLoop;
  };
  // An index outside the table means the idle clip, which is cut in only if it is not already
  // playing, so repeated calls do not restart it.
  if (i < 0 || i > 5) {
    if (tail->motionId[0] != uint32_t(kTailIdle)) cut(kTailIdle);
    return;
  }
  const uint32_t want = kTailMotion[i];
  if (p->tailLock != 0 || tail->motionId[0] == want) return;
  if (i >= 3) {
    // Nothing is recorded when a blend is already running, so the wanted motion starts only if a
    // later call tries again.
    if (tail->flags & kGmModelBlending) return;
    p->tailDispFlags &= ~(kGmDispLoop | kGmDispEnded);
    gmModelBlendMotion(tail, want);
    tail->blendStep = kBlend8;
    p->tailDispFlags |= kGmDispLoop;
    // Eight steps of 1/8 make a full blend; while the lock is non-zero no other table motion can
    // replace this one.
    p->tailLock = 8;
  } else {
    cut(static_cast<int32_t>(want));
  }
}

void gmPlySetMotionSpeed(GM_PLY_WORK* p, float v) {
  const float a = std::fabs(v);
  // The factor is 0.375, held between 1 and 8: a speed of 2 gives 0.75 and so plays at 1, while a
  // speed of 8 plays at 3.
  float s = a * 0.125f + a * 0.25f;
  s = s < 1.0f ? 1.0f : (s > 8.0f ? 8.0f : s);
  GM_MODEL* m = p->obj.model;
  if (p->motion == 22) s = 1.0f;
  // Keeps the clip at normal speed until the blend into motion 26 or 27 is over.
  if ((p->motion == 26 || p->motion == 27) && s > 1.0f && m && (m->flags & kGmModelBlending)) s = 1.0f;
  if (m) m->motionSpeed[0] = m->motionSpeed[1] = s;
}

void gmPlySetMotionSpeedByVelocity(GM_PLY_WORK* p, float vx, float vy) {
  float s = 1.0f;
  if (p->motion == 39) {
    // Only motion 39 follows the velocity: 6 by 8 has length 10 and plays at 3.75.
    s = 0.375f * std::sqrt(vx * vx + vy * vy);
    s = s < 1.0f ? 1.0f : (s > 8.0f ? 8.0f : s);
  }
  if (GM_MODEL* m = p->obj.model) m->motionSpeed[0] = m->motionSpeed[1] = s;
}

void gmPlyToggleFacing(GM_PLY_WORK* p) {
  p->status &= ~(kGmPlyStMotionAfterTurn | kGmPlyStKeepHalfTurn | kGmPlyStTurning);
  p->obj.dispFlags ^= kGmDispMirrorX;
  // Drops any half-done body turn, which would otherwise be added on top of the mirrored model.
  p->bodyTurnAngle = p->bodyTurnStep = 0;
}

void gmPlyFlipFacing(GM_PLY_WORK* p) {
  gmPlyToggleFacing(p);
  const GM_PLY_MOTION_TBL* t = gmPlyMotionTable(p->kind, p->form);
  const int32_t m = p->motion;
  // When both sides share a clip, mirroring is enough and the motion is left untouched.
  if (!t || m < 0 || m >= kGmPlyMotions || t->idLeft[m] == t->idRight[m]) return;
  const uint32_t disp = p->obj.dispFlags & (kGmDispLoop | kGmDispEnded);
  const float frame = p->obj.model ? p->obj.model->motionFrame[0] : 0.0f;
  // Setting the motion again fetches the other side's clip but restarts or blends it, so the frame
  // and flags saved above are put back and the blend is cancelled. It also makes prevMotion equal
  // to motion.
  gmPlySetMotion(p, m);
  if (GM_MODEL* model = p->obj.model) {
    model->motionFrame[0] = frame;
    model->blend = 0.0f;
    model->flags &= ~kGmModelBlending;
  }
  p->obj.dispFlags = (p->obj.dispFlags & ~(kGmDispLoop | kGmDispEnded)) | disp;
}

void gmPlyMotionSnapshot(GM_PLY_MOTION_SNAPSHOT* out, const GM_PLY_WORK* p) {
  *out = GM_PLY_MOTION_SNAPSHOT{};
  out->dispFlags = p->obj.dispFlags & (kGmDispLoop | kGmDispEnded);
  const GM_MODEL* m = p->obj.model;
  if (!m) return;
  out->frame[0] = m->motionFrame[0];
  out->frame[1] = m->motionFrame[1];
  out->blendStep = m->blendStep;
  out->blend = m->blend;
  out->blending = m->flags & kGmModelBlending;
}

void gmPlyRestoreMotion(const GM_PLY_MOTION_SNAPSHOT* s, GM_PLY_WORK* p) {
  const int32_t current = p->motion;
  // Plays the previous motion and then the current one, so both clip slots and the motion and
  // prevMotion pair are built up again. The saved blend, flags and frames must follow, since each
  // set overwrites them.
  if (p->prevMotion >= 0) gmPlySetMotion(p, p->prevMotion);
  gmPlySetMotion(p, current);
  GM_MODEL* m = p->obj.model;
  if (!m) return;
  m->blendStep = s->blendStep;
  m->blend = s->blend;
  m->flags = (m->flags & ~kGmModelBlending) | s->blending;
  p->obj.dispFlags = (p->obj.dispFlags & ~(kGmDispLoop | kGmDispEnded)) | s->dispFlags;
  for (int slot = 0; slot < 2; ++slot) {
    float f = s->frame[slot];
    if (m->motion) {
      const int32_t id = static_cast<int32_t>(m->motionId[slot]);
      const float length = kyMotionLastFrame(m->motion, id) - kyMotionFirstFrame(m->motion, id);
      // The clip now in the slot may be shorter than the saved one: frame 40 in a clip of length
      // 30 starts again at 0 instead of lying past the end.
      if (f >= length) f = 0.0f;
    }
    m->motionFrame[slot] = f;
  }
}
