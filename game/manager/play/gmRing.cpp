/*
 * Runs the stage's rings out of one fixed pool: rings placed from the map layer, rings scattered
 * from a player, and payout rings that fly toward a target object. A live ring sits in the list of
 * its kind, and the frame callback runs the emitter, then the placed, lost and payout lists,
 * moving, drawing and testing rings against the player boxes. A catch credits the player through a
 * game hook and gives the ring back to the pool. Pool and lists live in the task's memory, so
 * gmRingInit must come first. The shared model is loaded and released separately, through stage
 * client callbacks.
 */
#include "game/manager/play/gmRing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyModel.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "graphics/qxMath.h"

GM_RING_WORK* gmRingWork = nullptr;
GM_MODEL gmRingModel = {};
int16_t gmRingSpawnMargin = 20;
int16_t gmRingKillMargin = 72;
// Added to the speed of lost rings. It is working state: ringMain sets it from player 1's angle,
// or ringUpdateLost rewrites it for one ring after another.
float gmRingGravity[2] = {0.0f, 0.0703125f};

namespace {

constexpr float kRingGravity = 0.0703125f;
constexpr uint32_t kRingPlayerOff = 0x1300400;  // player flags that keep a player from collecting
constexpr uint32_t kRingPlayerGravity = 0x40000;
constexpr uint32_t kRingPlayerNoPayout = 0x400;
constexpr int32_t kRingHalf = 9;
constexpr float kRingProbe = 9.0f;
// Entry 5 + f is 2 to the power -f, so index 5 gives 1 and index 9 gives 0.0625.
constexpr float kRingSpeedTable[11] = {32, 16, 8, 4, 2, 1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};

GS_TASK_HEAD* gRingTask = nullptr;

// Edges in whole world units, both ends inclusive. While live is false, ringOverlap refuses the
// box whatever its edges hold.
struct RingBox {
  int32_t x0, y0, x1, y1;
  bool live;
};

uint32_t ringPlayerFlags(GM_OBJ_WORK* p) {
  // Without a player or the hook the flags read as 0, so a missing hook leaves the player free to
  // collect.
  const GM_GAME_HOOKS& g = gmGameHooks();
  return p && g.plyState ? g.plyState(p) : 0;
}

GM_OBJ_WORK* ringPlayer(int32_t slot) { return gmPlayerObjects[slot]; }

void ringAddRings(int32_t n) {
  if (const auto fn = gmGameHooks().plyAddRings) fn(n);
}

// --- lists and pool ---

void ringLink(GM_RING_LIST& list, GM_RING* r) {
  // New rings go to the tail, so walking from first through newer visits them from oldest to
  // newest.
  r->older = list.last;
  r->newer = nullptr;
  if (list.last) {
    list.last->newer = r;
  } else {
    list.first = r;
  }
  list.last = r;
}

// Clears the ring's own links too, so a loop that may remove a ring has to read newer beforehand.
void ringUnlink(GM_RING_LIST& list, GM_RING* r) {
  (r->older ? r->older->newer : list.first) = r->newer;
  (r->newer ? r->newer->older : list.last) = r->older;
  r->older = r->newer = nullptr;
}

GM_RING* ringTake() {
  GM_RING_WORK* w = gmRingWork;
  // freeStack entries from index used upward are the free rings. Taking one advances used, and
  // ringGive steps it back and stores the returned pointer there, so the order in the stack
  // changes over time.
  if (!w || w->used >= kGmRingPool) return nullptr;
  GM_RING* r = w->freeStack[w->used++];
  std::memset(r, 0, sizeof(*r));
  r->scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  for (float& c : r->colour) c = 1.0f;
  return r;
}

// The list must be the one holding the ring: at either end of a list, ringUnlink rewrites that
// list's first or last pointer.
void ringGive(GM_RING_LIST& list, GM_RING* r) {
  ringUnlink(list, r);
  gmRingWork->freeStack[--gmRingWork->used] = r;
}

// The entry byte gets the ring's x within its block back, so the layer can
// place it again.
void ringRestoreEntry(GM_RING* r) {
  // The cast keeps the low 8 bits: x 1300 writes 20, since 1300 - 5 * 256 = 20. This replaces the
  // 255 that gmRingAdd wrote.
  if (r->entry) *r->entry = uint8_t(int32_t(r->pos.x));
}

// --- player boxes ---

RingBox ringPlayerBox(int32_t slot) {
  RingBox b{-100, -100, -100, -100, false};
  GM_OBJ_WORK* p = slot < gmRingWork->playerCount ? ringPlayer(slot) : nullptr;
  if (!p || (ringPlayerFlags(p) & kRingPlayerOff) || (gmRingWork->flags & kGmRingNoCollect)) return b;
  if (!p->boxes || p->boxCount < 3) return b;
  // A player whose place is no number collects nothing; one far outside any
  // map converts without overflow.
  if (!std::isfinite(p->pos.x) || !std::isfinite(p->pos.y)) return b;
  const GM_HIT_BOX& h = p->boxes[2];
  int32_t x0 = h.xMin, x1 = h.xMax, y0 = h.yMin, y1 = h.yMax;
  // The box is mirrored when exactly one of the two flags is set; two set flags cancel out.
  // Swapping before negating keeps x0 the lower edge: -4..10 becomes -10..4.
  if (bool(p->dispFlags & kGmDispMirrorX) != bool(h.flags & kGmHitMirrorX)) {
    std::swap(x0, x1);
    x0 = -x0;
    x1 = -x1;
  }
  if (bool(p->dispFlags & kGmDispMirrorY) != bool(h.flags & kGmHitMirrorY)) {
    std::swap(y0, y1);
    y0 = -y0;
    y1 = -y1;
  }
  if (!gmNearOne(p->scale.x)) {
    x0 = qxTruncInt(float(x0) * p->scale.x);
    x1 = qxTruncInt(float(x1) * p->scale.x);
  }
  if (!gmNearOne(p->scale.y)) {
    y0 = qxTruncInt(float(y0) * p->scale.y);
    y1 = qxTruncInt(float(y1) * p->scale.y);
  }
  // The sums are made in 64 bits and clamped, so a position near the int32 limits cannot wrap
  // around to the other side of the map.
  const int64_t px = qxTruncInt(p->pos.x + h.offset[0]), py = qxTruncInt(p->pos.y + h.offset[1]);
  const auto at = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return RingBox{at(px + x0), at(py + y0), at(px + x1), at(py + y1), true};
}

bool ringOverlap(const RingBox& b, const GM_RING* r) {
  const int32_t x = int32_t(r->pos.x), y = int32_t(r->pos.y);
  // Touching edges count as overlap: a ring at x 100 spans 91 to 109 and meets a box that starts
  // at 109.
  return b.live && x - kRingHalf <= b.x1 && b.x0 <= x + kRingHalf && y - kRingHalf <= b.y1 && b.y0 <= y + kRingHalf;
}

// A slot may collect a ring when its player exists and is free, collection
// is on and, with two lanes, the ring lies in the player's lane.
bool ringSlotCounts(int32_t slot, const GM_RING* r) {
  GM_OBJ_WORK* p = ringPlayer(slot);
  if (!p || (ringPlayerFlags(p) & kRingPlayerOff) || (gmRingWork->flags & kGmRingNoCollect)) return false;
  // Outside online play below stage 28, this makes slot 1 depend on player 1 as well: while player
  // 1 is absent or barred, neither slot collects placed or lost rings.
  if (!gmPlayerCanCollect()) return false;
  if (!(gmRingWork->flags & kGmRingTwoLanes)) return true;
  return bool(r->flags & kGmRingLane) == bool(p->flags & 0x1);
}

float ringEffectDepth(const GM_RING* r) {
  if ((r->flags & kGmRingLane) && (gmMainStatus & 0x20000000u)) return gmDepthSecondPlay();
  return gmDepthStandard();
}

// --- drawing ---

void ringDrawPlain(GM_RING* r) {
  if (!(gmRingModel.flags & kGmModelBuilt)) return;
  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  const uint16_t angles[3] = {0, gmRingWork->spin, uint16_t(cam ? -cam->roll : 0)};
  // The draw offset goes on a copy, so it shifts the picture while movement and collection keep
  // using r->pos.
  GM_VEC3 pos = r->pos;
  if (gmRingWork->flags & kGmRingDrawOffset) {
    pos.x += gmRingWork->drawOffset.x;
    pos.y += gmRingWork->drawOffset.y;
    pos.z += gmRingWork->drawOffset.z;
  }
  gmModelDraw(&pos, &gmRingModel, angles, &r->scale, nullptr);
}

// Stages below 28: the ring takes its colour from the stage-environment
// object while one exists; with the shading flag the model wears it for
// this draw only.
void ringDrawShaded(GM_RING* r) {
  const auto colourAt = gmGameHooks().gmkEnvColourAt;
  if (colourAt) {
    float rgba[4];
    // When the hook reports no colour, the ring keeps the one it last received, or white from
    // ringTake.
    if (colourAt(&r->pos, rgba)) std::memcpy(r->colour, rgba, sizeof(rgba));
  }
  if (!(gmRingWork->flags & kGmRingShaded)) {
    ringDrawPlain(r);
    return;
  }
  // The model is shared by the rings, so its base colour is put back after the draw; otherwise the
  // next plain draw would wear this ring's colour.
  float saved[4];
  std::memcpy(saved, gmRingModel.baseColor, sizeof(saved));
  std::memcpy(gmRingModel.baseColor, r->colour, sizeof(saved));
  ringDrawPlain(r);
  std::memcpy(gmRingModel.baseColor, saved, sizeof(saved));
}

// Blinking in the last 32 frames of a lost ring.
bool ringLostVisible(const GM_RING* r) { return r->timer > 32 || (r->timer & 2); }

// --- bounces ---

using RingProbeFn = float (*)(const GM_MAP_PROBE*);

// The lane flag picks the map layer that is probed, so a ring bounces off the ground of its own
// lane.
float ringProbe(RingProbeFn fn, const GM_RING* r, float x, float y, uint16_t dir) {
  const GM_MAP_PROBE probe{x, y, nullptr, nullptr, uint16_t((r->flags & kGmRingLane) ? kGmProbeLayer1 : 0), dir};
  return fn(&probe);
}

// Tests the vertical axis first and then the horizontal one from the corrected y. A negative probe
// distance is how deep the ring's edge lies in the ground; the ring is pushed out by that much and
// leaves with three quarters of its speed, reversed.
void ringBounceWith(GM_RING* r, RingProbeFn fn, bool capped) {
  bool bounced = false;
  if (r->speed[1] > 0.0f || r->speed[1] < 0.0f) {
    const bool down = r->speed[1] > 0.0f;
    const float d = ringProbe(fn, r, r->pos.x, down ? r->pos.y + kRingProbe : r->pos.y - kRingProbe,
                              down ? kGmDirDown : kGmDirUp);
    if (d < 0.0f) {
      r->pos.y += down ? d : -d;
      if (capped && (r->flags & kGmRingLost)) {
        const int32_t slot = (r->flags & kGmRingLostSlot1) ? 1 : 0;
        // The cap grows with the player's loss count. After one loss, with a unit of 2.0, a fall
        // speed of 5 is cut to 2 and rebounds at -1.5.
        const float cap = float(gmRingWork->losses[slot]) * gmRingWork->bounceCapUnit;
        r->speed[1] = std::clamp(r->speed[1], -cap, cap);
      }
      r->speed[1] = -(r->speed[1] * 0.75f);
      bounced = true;
    }
  }
  if (r->speed[0] != 0.0f) {
    const bool right = r->speed[0] > 0.0f;
    const float d = ringProbe(fn, r, right ? r->pos.x + kRingProbe : r->pos.x - kRingProbe, r->pos.y,
                              right ? kGmDirRight : kGmDirLeft);
    if (d < 0.0f) {
      r->pos.x += right ? d : -d;
      r->speed[0] = -(r->speed[0] * 0.75f);
      bounced = true;
    }
  }
  // After its first bounce such a ring gets kGmRingNoMap, so ringUpdateLost stops probing the map
  // for it and it passes through the ground.
  if (bounced && (r->flags & kGmRingOneBounce)) {
    r->flags = uint16_t((r->flags & ~kGmRingOneBounce) | kGmRingNoMap);
  }
}

void ringBounce(GM_RING* r) { ringBounceWith(r, gmMapProbeCell, false); }
void ringBounceSolidsA(GM_RING* r) { ringBounceWith(r, gmMapProbeCellSolidsA, true); }
void ringBounceSolidsB(GM_RING* r) { ringBounceWith(r, gmMapProbeCellSolidsB, true); }

// --- per frame ---

void ringDrawAll(GM_RING_WORK* w) {
  for (GM_RING* r = w->placed.first; r; r = r->newer) w->draw(r);
  for (GM_RING* r = w->lost.first; r; r = r->newer) {
    if (ringLostVisible(r)) w->draw(r);
  }
  for (GM_RING* r = w->payout.first; r; r = r->newer) w->draw(r);
}

void ringSpawnPayout(GM_RING_WORK* w, GM_OBJ_WORK* target, uint16_t angle) {
  GM_RING* r = ringTake();
  if (!r) return;
  const float c = qxCosAngle(angle), s = qxSinAngle(angle);
  // The ring starts 256 units from the target and heads back at 6 per frame, so it covers the
  // distance in about 43 frames. Sine is subtracted because y grows downward. The aim is fixed
  // here and does not follow a target that moves.
  r->pos = GM_VEC3{target->pos.x + c * 256.0f, target->pos.y - s * 256.0f, target->pos.z};
  const uint16_t back = uint16_t(angle + 0x8000);
  r->speed[0] = qxCosAngle(back) * 6.0f;
  r->speed[1] = -qxSinAngle(back) * 6.0f;
  ringLink(w->payout, r);
}

void ringEmit(GM_RING_WORK* w) {
  GM_RING_PAYOUT& e = w->emitter;
  if (e.count == 0) return;
  // A delay of 4 set after an emission reaches 0 on the fourth call after it, so rings come out
  // every fourth call.
  if (e.delay > 0) --e.delay;
  if (e.delay > 0) return;
  GM_OBJ_WORK* target = gmObjGet(e.target);
  const int32_t n = e.count == 1 ? 1 : 2;
  if (target) {
    ringSpawnPayout(w, target, e.angle);
    // 0x7800 is 168.75 degrees, so the second ring comes from nearly the opposite side. With the
    // step of 0x800 below, the pair turns 11.25 degrees per emission.
    if (n == 2) ringSpawnPayout(w, target, uint16_t(e.angle + 0x7800));
  }
  // The count falls even when the target is gone or the pool is full, so the payout still runs
  // out. A count of 5 goes 2, 2, 1.
  e.count -= n;
  e.angle = uint16_t(e.angle - 0x800);
  e.delay = 4;
}

void ringUpdatePlaced(GM_RING_WORK* w, const RingBox boxes[2]) {
  for (GM_RING* r = w->placed.first; r;) {
    // Read before the ring can be given back, because ringGive clears its links.
    GM_RING* next = r->newer;
    if (gmViewIsOutside(r->pos.x, r->pos.y, gmRingKillMargin, 0, 0, 0, 0)) {
      // A ring that leaves the view hands its byte back and can be placed again. A collected one
      // does not, so its byte stays at 255.
      ringRestoreEntry(r);
      ringGive(w->placed, r);
    } else {
      w->draw(r);
      for (int32_t slot = 0; slot < 2; ++slot) {
        if (!ringSlotCounts(slot, r) || !ringOverlap(boxes[slot], r)) continue;
        ringAddRings(1);
        gmEffSpawn53AtXYZ(r->pos.x, r->pos.y, gmDepthStandard());
        ringGive(w->placed, r);
        // Stopping here keeps the ring from being credited to both players or given back twice;
        // slot 0 wins when both touch it.
        break;
      }
    }
    r = next;
  }
}

void ringUpdateLost(GM_RING_WORK* w, const RingBox boxes[2], bool ownGravity) {
  for (GM_RING* r = w->lost.first; r;) {
    GM_RING* next = r->newer;
    // The lambda returns null once the ring has gone back to the pool, which keeps the draw below
    // from touching it.
    r = [&](GM_RING* ring) -> GM_RING* {
      if (gmViewIsOutside(ring->pos.x, ring->pos.y, 196, 0, 0, 0, 0)) {
        ringGive(w->lost, ring);
        return nullptr;
      }
      ring->pos.x += ring->speed[0];
      ring->pos.y += (ring->flags & kGmRingYReversed) ? -ring->speed[1] : ring->speed[1];
      if (ownGravity) {
        // The angle is the player's at the time of the scatter, so rings keep falling the way that
        // was down then. Angle 0 gives (0, 0.0703125).
        gmRingGravity[0] = -qxSinAngle(ring->gravityAngle) * kRingGravity;
        gmRingGravity[1] = qxCosAngle(ring->gravityAngle) * kRingGravity;
      }
      ring->speed[0] += gmRingGravity[0];
      ring->speed[1] += gmRingGravity[1];
      if (!(ring->flags & kGmRingNoMap)) w->bounce(ring);
      if (--ring->timer == 0) {
        ringGive(w->lost, ring);
        return nullptr;
      }
      // Timers start at 256 to 287, so a lost ring can be caught from its 40th to 71st frame on,
      // not at the moment it is dropped.
      if (ring->timer < 217) {
        for (int32_t slot = 0; slot < 2; ++slot) {
          if (!ringSlotCounts(slot, ring) || !ringOverlap(boxes[slot], ring)) continue;
          // Read before ringAddRings, which can change the total this test depends on.
          const bool belowMax = gmMainState.ringTotal < 999;
          ringAddRings(1);
          // A caught lost ring was counted in the total once already.
          if (belowMax) --gmMainState.ringTotal;
          gmEffSpawn53AtXYZ(ring->pos.x, ring->pos.y, ringEffectDepth(ring));
          w->flags &= ~(kGmRingSlotLost << slot);
          ringGive(w->lost, ring);
          return nullptr;
        }
      }
      return ring;
    }(r);
    // For the last 32 frames bit 1 of the timer decides, giving two frames shown and two hidden.
    if (r && ringLostVisible(r)) {
      // The flags belong to the shared model, so the bits removed for lost rings are restored
      // right after the draw for the other lists.
      const uint32_t keep = gmRingModel.flags;
      if (gmStageNo < 28) gmRingModel.flags &= ~0xF0000u;
      w->draw(r);
      gmRingModel.flags = keep;
    }
    r = next;
  }
}

void ringUpdatePayout(GM_RING_WORK* w) {
  for (GM_RING* r = w->payout.first; r;) {
    GM_RING* next = r->newer;
    // The margin is wider than the 256 units at which payout rings start, which leaves room for
    // those that begin beyond the view's edge.
    if (gmViewIsOutside(r->pos.x, r->pos.y, 512, 0, 0, 0, 0)) {
      ringGive(w->payout, r);
      r = next;
      continue;
    }
    r->pos.x += r->speed[0];
    r->pos.y += r->speed[1];
    w->draw(r);
    bool caught = false;
    for (int32_t slot = 0; slot < 2; ++slot) {
      GM_OBJ_WORK* p = ringPlayer(slot);
      if (!p || (ringPlayerFlags(p) & kRingPlayerNoPayout)) continue;
      RingBox b = ringPlayerBox(slot);
      if (!ringOverlap(b, r)) continue;
      ringAddRings(1);
      gmEffSpawn53AtXYZ(r->pos.x, r->pos.y, gmDepthStandard());
      caught = true;
    }
    // Given back after the loop, so the ring returns to the pool once even if both slots touched
    // it.
    if (caught) ringGive(w->payout, r);
    r = next;
  }
}

void ringMain(GS_TASK_HEAD*) {
  GM_RING_WORK* w = gmRingWork;
  if (!w) return;
  if (w->flags & kGmRingFrozen) {
    // Reset on the early returns as well, since gmRingCollectCue refuses further sounds once the
    // count reaches 2.
    w->cuesThisFrame = 0;
    return;
  }
  if (gmObjSys.camIndex >= 0) gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, 0);
  if (gmObjSys.sysFlags & kGmSysPaused) {
    ringDrawAll(w);
    w->cuesThisFrame = 0;
    return;
  }
  // The boxes are taken once, before the lists run, so placed and lost rings are tested against
  // the same player positions.
  const RingBox boxes[2] = {ringPlayerBox(0), ringPlayerBox(1)};
  // 0x2d8 is 728 of 65536, a full turn in about 90 frames.
  w->spin = uint16_t(w->spin + 0x2d8);
  GM_OBJ_WORK* p1 = ringPlayer(0);
  const bool playerGravity = p1 && (ringPlayerFlags(p1) & kRingPlayerGravity);
  if (playerGravity) {
    gmRingGravity[0] = -qxSinAngle(p1->moveAngle) * kRingGravity;
    gmRingGravity[1] = qxCosAngle(p1->moveAngle) * kRingGravity;
  }
  // The emitter runs before the payout pass, so a new payout ring moves and is drawn in the same
  // frame.
  ringEmit(w);
  ringUpdatePlaced(w, boxes);
  ringUpdateLost(w, boxes, !playerGravity);
  ringUpdatePayout(w);
  w->cuesThisFrame = 0;
}

void ringTaskEnd(GS_TASK_HEAD*) {
  GM_RING_WORK* w = gmRingWork;
  if (w) {
    // Rings still placed when the task ends give their bytes back, so the layer data is not left
    // marked with 255.
    for (GM_RING* r = w->placed.first; r; r = r->newer) ringRestoreEntry(r);
    for (GS_SND_CUE* c : w->cue) {
      if (!c) continue;
      gsSndStopCue(c, 0);
      gsSndCueFree(c);
    }
  }
  gmRingWork = nullptr;
  gRingTask = nullptr;
}

bool ringStageFlat(int32_t stage) {
  return stage == 3 || stage == 7 || stage == 11 || stage == 12 || stage == 15 || stage == 16 ||
         (stage >= 28 && stage <= 31);
}

}  // namespace

// Gives 3, 4 or 5; a placement level outside 0 to 2 counts as the nearest end.
int32_t gmRingLossLimit() { return 3 + std::clamp<int32_t>(gmEvtPlacementLevel, 0, 2); }

GS_TASK_HEAD* gmRingInit() {
  gRingTask = gsTaskCreate("GM RING MAIN", 0, ringMain, ringTaskEnd, 0, 0, 0x1e00, sizeof(GM_RING_WORK));
  if (!gRingTask) return nullptr;
  GM_RING_WORK* w = static_cast<GM_RING_WORK*>(gRingTask->extra);
  gmRingWork = w;
  *w = GM_RING_WORK{};
  w->cue[0] = gsSndCueAlloc();
  w->cue[1] = gsSndCueAlloc();
  for (GS_SND_CUE* c : w->cue) {
    // A new pick-up plays over the previous one instead of cutting it.
    if (c) c->flags |= kGsSndCuePersistent;
  }
  w->playerCount = uint8_t((gmCampaignValue[0] != -1) + (gmCampaignValue[1] != -1));
  // The free stack points into the work's own pool and must be filled before a ring can be taken.
  for (int32_t i = 0; i < kGmRingPool; ++i) w->freeStack[i] = &w->pool[i];
  gmRingGravity[0] = 0.0f;
  gmRingGravity[1] = kRingGravity;
  // The margins are globals that outlive the task, so they are reset before the extra is added;
  // otherwise it would pile up from stage to stage.
  gmRingSpawnMargin = 20;
  gmRingKillMargin = 72;
  if (gmStageNo >= 18 && gmStageNo <= 24) {
    // A view 100 units wider than it is high adds 140, giving margins of 160 and 212.
    const int16_t extra = int16_t(1.4f * float(gmObjSys.viewW - gmObjSys.viewH));
    gmRingSpawnMargin = int16_t(gmRingSpawnMargin + extra);
    gmRingKillMargin = int16_t(gmRingKillMargin + extra);
  }
  w->depth = ringStageFlat(gmStageNo) ? 0.0f : gmDepthStandard();
  w->bounce = ringBounce;
  if (gmStageNo == 7 || gmStageNo == 11) w->bounce = ringBounceSolidsA;
  if (gmStageNo == 17) w->bounce = ringBounceSolidsB;
  w->bounceCapUnit = 2.0f;
  w->draw = gmStageNo > 27 ? ringDrawPlain : ringDrawShaded;
  if (gmStageNo < 28) w->flags |= kGmRingShaded;
  return gRingTask;
}

GS_TASK_HEAD* gmRingTask() { return gRingTask; }

void gmRingEnd() {
  if (gRingTask) kyTaskEnd(gRingTask->task);
}

GM_RING* gmRingAdd(uint8_t* entry, float x, float y, float z) {
  GM_RING* r = ringTake();
  // A full pool leaves the entry byte as it was, so the layer can try the same ring again.
  if (!r) return nullptr;
  r->pos = GM_VEC3{x, y, z};
  r->entry = entry;
  // Without an entry there is no layer byte to mark.
  if (entry) *entry = 255;
  ringLink(gmRingWork->placed, r);
  return r;
}

float gmRingPlaneDepth() { return gmRingWork ? gmRingWork->depth : 0.0f; }

void gmRingScatter(GM_OBJ_WORK* player, int32_t count, float speedX, float speedY) {
  GM_RING_WORK* w = gmRingWork;
  if (!w || !player || count < 0) return;
  int32_t n = std::min<int32_t>(count, gmMainState.rings);
  // The whole loss is deducted, but at most 32 rings appear: losing 50 scatters 32.
  gmMainState.rings = int16_t(gmMainState.rings - n);
  n = std::min(n, 32);
  GM_OBJ_WORK* p2 = gmPlayerObjects[1];
  const int32_t slot = player == p2 ? 1 : 0;
  w->flags |= kGmRingSlotLost << slot;
  uint16_t flags = uint16_t(kGmRingLost | (kGmRingLostSlot1 * (slot & 1)));
  if (player->flags & 0x1) flags |= kGmRingLane;
  float z = 0.0f;
  if (w->flags & kGmRingTwoLanes) z = (flags & kGmRingLane) ? gmDepthStandard() : gmDepthSecondPlay();
  const int32_t m = w->losses[slot];
  // The high byte of c picks the speed and the low byte the direction. With no earlier loss c is
  // 0x488: f is 4, the factor 0.0625 and the speed 16 * 0.0625 * 0.75 = 0.75.
  int32_t c = 256 * m + 1160;
  float sx = 0.0f, sy = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    if (c >= 0) {
      int32_t f = c >> 8;
      // Later losses fold back to faster bands: 6 becomes 3, for a speed of 1.5, and 7 becomes 2,
      // for a speed of 3.
      if (f >= 6) f = 9 - f;
      const float factor = kRingSpeedTable[std::clamp(5 + f, 0, 10)];
      const uint16_t d = uint16_t(256 * ((c + player->moveAngle) & 0xff));
      sx = qxSinAngle(d) * 16.0f * factor * 0.75f;
      sy = qxCosAngle(d) * 16.0f * factor * 0.75f;
      // From the third loss on the flag flips with each new direction, so pairs of rings alternate
      // between bouncing once and bouncing on.
      if (m >= 2) flags ^= kGmRingOneBounce;
      // The direction steps by 16 and stays in the upper half: 0x88, 0x98 up to 0xf8. The next
      // step carries into the high byte and restarts at 0x88, so eight directions, or 16 rings,
      // share a speed.
      c = (c + 16) | 0x80;
    }
    GM_RING* r = ringTake();
    if (!r) break;
    r->pos = GM_VEC3{player->pos.x, player->pos.y, z};
    r->speed[0] = sx + speedX;
    r->speed[1] = sy + speedY;
    r->gravityAngle = player->moveAngle;
    r->flags = flags;
    // The random part spreads the end of life over 32 frames, so the rings do not all vanish
    // together.
    r->timer = uint16_t(256 + (gmRand() & 31));
    ringLink(w->lost, r);
    sx = -sx;
    // A negative c makes the next ring skip the computation and use the mirrored sx; the negation
    // after that ring makes c positive for a new direction. The caller's speedX is added
    // afterwards and is not mirrored.
    c = -c;
  }
  // Counted after the scatter, so this loss used the old count while the bounce cap of its rings
  // sees the new one.
  if (w->losses[slot] < gmRingLossLimit()) ++w->losses[slot];
}

void gmRingClearAll() {
  // Clears just the placed list and restores no entry bytes, so these rings keep their 255 marks;
  // lost and payout rings stay.
  GM_RING_WORK* w = gmRingWork;
  while (w && w->placed.first) ringGive(w->placed, w->placed.first);
}

void gmRingCollectCue() {
  GM_RING_WORK* w = gmRingWork;
  if (!w || w->cuesThisFrame >= 2) return;
  // Sounds alternate between the two cues, starting with Ring1L while the toggle is clear, so
  // quick pick-ups do not share one cue.
  const bool wasClear = !(w->flags & kGmRingCueToggle);
  w->flags ^= kGmRingCueToggle;
  gsSndPlayCue(w->cue[wasClear ? 0 : 1], wasClear ? "Ring1L" : "Ring1R", 0);
  ++w->cuesThisFrame;
}

bool gmPlayerCanCollect() {
  if (gmStageNo < 28 && gmIsOnlinePlay()) return true;
  GM_OBJ_WORK* p1 = gmPlayerObjects[0];
  return p1 && !(ringPlayerFlags(p1) & kRingPlayerOff);
}

// --- model ---

void gmRingModelLoad() {
  GM_RES_SLOT* modelSlot = gmResSlot(2);
  GM_RES_SLOT* texSlot = gmResSlot(3);
  auto* archive = modelSlot ? static_cast<KY_ARCHIVE*>(modelSlot->data) : nullptr;
  auto* textures = texSlot ? static_cast<KY_ARCHIVE*>(texSlot->data) : nullptr;
  // Reset before the archive test, so a failed load leaves no built flag: ringDrawPlain then
  // returns early and gmRingModelReady reports ready.
  gmRingModel = GM_MODEL{};
  if (!archive) return;
  // The slots lend the whole archives: the model file is member 0, which
  // gmModelInit finds (relocating the archive) and keeps no slot for. The
  // flags handed in are the system's build flags, so the ring is drawn with
  // the stage's light counts, the very flags it is built with.
  gmModelInit(&gmRingModel, nullptr, 0, archive, textures, gmModelDefaults.buildFlagsA, gmModelDefaults.buildFlagsB,
              0);
  // The outline pass (flag 8) draws with the outline flags: its shaders are
  // the extra request's.
  gmRingModel.flags |= kGmModelOutlinePass;
  if (gmRingModel.modelObj) {
    gmRingModel.buildHandle = kyModelRequest(gmRingModel.modelObj, kGmOutlineDrawA, kGmOutlineDrawB);
  }
}

int gmRingModelReady() {
  // A model whose build never started (no archive, a refused file) holds
  // nothing up: the rings are not drawn.
  if (!(gmRingModel.flags & (kGmModelBuilding | kGmModelBuilt))) return 1;
  return gmModelPoll(&gmRingModel);
}

void gmRingModelRelease() {
  // Without a model object nothing is requested and kGmModelReleasing stays unset.
  if (!gmRingModel.modelObj) return;
  if (gmRingModel.texList) {
    gmRingModel.buildHandle = kyModelRelease(gmRingModel.modelObj, gmRingModel.texList);
  } else {
    gmRingModel.buildHandle = kyModelReleaseRequest(gmRingModel.modelObj);
  }
  gmRingModel.flags |= kGmModelReleasing;
}

int gmRingModelReleased() {
  return gmModelReleaseData(&gmRingModel);
}

void gmRingStageClientInstall() {
  gmStageClientSet(kGmClientRing,
                   GM_STAGE_CLIENT{gmRingModelLoad, gmRingModelReady, gmRingModelRelease, gmRingModelReleased});
}

void gmRingStageHooksFill(GM_STAGE_HOOKS* h) {
  h->ringAdd = [](uint8_t* entry, float x, float y, float z) { return gmRingAdd(entry, x, y, z) ? 1 : 0; };
  h->ringPlaneDepth = gmRingPlaneDepth;
  h->ringSpawnMargin = [] { return int32_t(gmRingSpawnMargin); };
  // -1 means no ring task, as distinct from 0 for a running task with no rings.
  h->ringCount = [] { return gmRingWork ? gmRingWork->used : -1; };
}
