/*
 * Steers an enemy toward the lead player by turning a direction vector a little each frame.
 * halogenWait holds until the player is near, then halogenReaim starts halogenChase and is called
 * again by it whenever the reaim counter runs out. Each chase frame calls gmEneHalogenSteer, which
 * turns the direction and derives the speed from it, then eases the yaw and moves the attached
 * effect. The direction must be close to unit length, since both the steering test and the speed
 * are scaled by it.
 */
#include "game/enemies/gmEneHalogen.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

namespace {

constexpr int32_t kHalogenWakeDistSq = 10000;
constexpr int32_t kHalogenRateStep = 5;
constexpr int32_t kHalogenRateMax = 63;
constexpr int32_t kHalogenSteerMax = 236;
constexpr int32_t kHalogenReaimFrames = 120;
constexpr float kHalogenBand = 0.2f;
constexpr float kHalogenDrift = 0.96f;
constexpr float kHalogenDriftShare = 0.025f;
constexpr uint16_t kHalogenYawRight = 0xEAAA;
constexpr uint16_t kHalogenYawLeft = 0xB1C7;
constexpr int32_t kHalogenYawStep = 0x38E;
constexpr int32_t kHalogenNode = 2;

GM_ENE_HALOGEN* halogen(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_HALOGEN*>(o); }

void halogenWait(GM_OBJ_WORK* o);
void halogenChase(GM_OBJ_WORK* o);

// A zero vector has no direction to keep, so it becomes straight down instead of dividing by zero.
void halogenNormalise(GM_ENE_HALOGEN* h) {
  const float len = std::sqrt(h->dx * h->dx + h->dy * h->dy);
  if (len > 0.0f) {
    h->dx /= len;
    h->dy /= len;
  } else {
    h->dx = 0.0f;
    h->dy = 1.0f;
  }
}

// Effect 6 rides on node 2, a frame ahead by the speed.
void halogenEffectFollow(GM_OBJ_WORK* o) {
  GM_ENE_HALOGEN* h = halogen(o);
  GM_OBJ_WORK* eff = gmObjGet(h->effect);
  if (!eff) return;
  const GM_VEC3 n = gmEneNodePos(o, kHalogenNode);
  gmEffSetOffset(reinterpret_cast<GM_EFF_WORK*>(eff), n.x - o->pos.x + o->speed.x, n.y - o->pos.y + o->speed.y + 10.0f,
                 n.z - o->pos.z + o->speed.z);
}

void halogenReaim(GM_OBJ_WORK* o) {
  GM_ENE_HALOGEN* h = halogen(o);
  o->moveFlags &= ~0x4u;
  // The turn in gmEneHalogenSteer does not keep the length exactly, so it is brought back to one
  // at every re-aim. The steering angle and rate carry over.
  halogenNormalise(h);
  h->reaim = kHalogenReaimFrames;
  // Set before the spawn is tried, so the effect is attempted once per enemy, whether or not it
  // succeeds.
  if (!h->effectDone) {
    h->effectDone = 1;
    if (GM_EFF_WORK* eff = gmEffSpawnExt(6, o)) h->effect = gmObjHandle(&eff->obj);
  }
  if (gmEneDistSqToPlayer(o) <= kHalogenWakeDistSq) gsSndPlayCue(o->cue, "Halogen", 0);
  gmEneSetMotionLoop(o, 1);
  o->main2 = halogenChase;
}

void halogenWait(GM_OBJ_WORK* o) {
  if (gmEneDistSqToPlayer(o) > kHalogenWakeDistSq) return;
  gsSndPlayCue(o->cue, "Halogen", 0);
  gmEneBlendMotion(o, 1, true);
  if (o->model) o->model->blendStep = 0.05f;
  halogenReaim(o);
}

void halogenChase(GM_OBJ_WORK* o) {
  GM_ENE_HALOGEN* h = halogen(o);
  GM_OBJ_WORK* p = gmEnePlayer();
  // Without a player the enemy's own position is the target and the carried rule applies, so the
  // steering still runs.
  const bool carried = !p || (gmPlyWork(p)->status & kGmPlyStCarried);
  gmEneHalogenSteer(h, p ? p->pos.x : o->pos.x, p ? p->pos.y : o->pos.y, carried);
  if (--h->reaim <= 0) halogenReaim(o);
  // The facing stays fixed; left and right are shown by the yaw alone.
  gmEneSetFacesLeft(o, false);
  h->targetYaw = h->dx >= 0.0f ? kHalogenYawRight : kHalogenYawLeft;
  // The two yaws lie 14563 apart, so at 910 a frame a full swing takes 17 frames; the min and max
  // keep the last step from overshooting.
  int32_t yaw = o->angle[1];
  if (yaw > h->targetYaw) {
    yaw = std::max(yaw - kHalogenYawStep, h->targetYaw);
  } else if (yaw < h->targetYaw) {
    yaw = std::min(yaw + kHalogenYawStep, h->targetYaw);
  }
  o->angle[1] = uint16_t(yaw);
  halogenEffectFollow(o);
}

const GM_ENE_STATE_NAME kHalogenStates[] = {{halogenWait, "HalogenWait"}, {halogenChase, "HalogenChase"}};

}  // namespace

void gmEneHalogenSteer(GM_ENE_HALOGEN* h, float px, float py, bool carried) {
  GM_OBJ_WORK* o = &h->e.so.obj;
  // The player's sideways distance from the line of flight. Heading down (0, 1) with the player 50
  // to the right gives 50, so the rate rises and the path bends right. A player exactly behind
  // gives 0 and counts as straight ahead.
  const float cross = h->dy * (px - o->pos.x) - h->dx * (py - o->pos.y);
  // Nearly straight ahead: the steering stays as it is, except while the
  // lead player is carried, which always steers (down).
  if (carried || !(std::fabs(cross) < kHalogenBand)) {
    if (carried || cross <= 0.0f) {
      // The rate changes by 5 a frame and is itself added to the angle, so a turn builds up: from
      // rest the angle goes 5, 15, 30, 50 and reaches 236 on the tenth frame.
      h->rate = std::max(h->rate - kHalogenRateStep, -kHalogenRateMax);
    } else {
      h->rate = std::min(h->rate + kHalogenRateStep, kHalogenRateMax);
    }
    h->steer = std::clamp(h->steer + h->rate, -kHalogenSteerMax, kHalogenSteerMax);
  }
  const float s = qxSinAngle(QX_ANGLE(h->steer)), c = qxCosAngle(QX_ANGLE(h->steer));
  // The new x goes into the y line: kept as the chase always turned.
  const float nx = h->dx * c + h->dy * s;
  const float ny = h->dy * c - nx * s;
  h->dx = nx;
  h->dy = ny;
  // On a straight course the drift settles at 1 / (1 - 0.96) = 25 times the direction, adding 25 *
  // 0.025 = 0.625 to the speed factor of 1.5.
  h->vx = h->vx * kHalogenDrift + nx;
  h->vy = h->vy * kHalogenDrift + ny;
  o->speed.x = nx * h->speedFactor + h->vx * kHalogenDriftShare;
  o->speed.y = ny * h->speedFactor + h->vy * kHalogenDriftShare;
}

GM_OBJ_WORK* gmEneHalogenCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kHalogenStates, 2);
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_HALOGEN), {kGmEneHalogenMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_HALOGEN* h = halogen(o);
  h->accel = 0.025f;
  h->brake = 5.0f;
  h->speedFactor = 1.5f;
  h->dx = 0.0f;
  h->dy = 1.0f;
  o->pos.z = gmDepthLayer(4);
  o->dispFlags |= kGmDispNoFacing;
  gmEneBoxesStd(o, 11, -24, 0, 19, -32, 0);
  gmEneFacingAndLimits(o, gmEneParams(rec), x);
  gmEneSnmInit(o, &h->snm, 16);
  gmEneNodePos(o, kHalogenNode);  // takes the node record
  gmObjSoundRenew(o);
  gmEneSetMotionLoop(o, 0);
  o->moveFlags &= ~0x4u;
  halogenNormalise(h);
  o->main2 = halogenWait;
  return o;
}
