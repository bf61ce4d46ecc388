/*
 * Runs a three-reel slot machine whose result is settled before the reels move. An idle machine
 * stirs the shared random state until gmSlotRequest holds its id; gmGmkSlotStart then draws the
 * outcome and a stop position for each reel. After that slotSpin moves the reels while slotAct
 * walks the step numbers that brake them one at a time, and the payout or bomb states follow. Each
 * path ends in slotEnd, which frees the request. The reels are drawn by objects of their own that
 * read their position from the machine through a handle.
 */
#include "game/gimmicks/casino/gmGmkSlot.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/casino/gmGmkCasino.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSlots.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/base/gmPlyState.h"

int32_t gmSlotRequest = 0;
GM_PLY_WORK* gmSlotPlayer = nullptr;
uint32_t gmSlotRandom = 0;

namespace {

constexpr int32_t kSlotMatSlot = kGmSlotGmkSlot + 2;
constexpr int16_t kSlotWeights[5] = {10, 10, 15, 15, 20};
// Indexed by outcome: 0 to 4 are three of that symbol, 5 is a single 4 on the reels and 6 is two
// of them.
constexpr int32_t kSlotRings[7] = {150, 0, 30, 10, 20, 2, 4};
constexpr int32_t kSlotPoints[7] = {50000, 0, 30000, 10000, 20000, 2000, 4000};
constexpr int8_t kSlotStrips[kGmGmkSlotReels][kGmGmkSlotSymbols] = {
    {2, 3, 4, 2, 1, 4, 0, 3, 2, 4, 3, 2, 1, 0, 4, 3},
    {2, 1, 4, 2, 3, 4, 2, 3, 0, 3, 2, 4, 3, 1, 0, 4},
    {2, 4, 2, 3, 4, 0, 1, 2, 3, 4, 0, 3, 2, 4, 3, 1},
};
constexpr int8_t kSlotTexColumn[16] = {2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 3};
constexpr int8_t kSlotTexRow[16] = {2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 6};
constexpr int8_t kSlotShake[8][2] = {{1, 0}, {0, 0}, {0, 1}, {0, 0}, {0, -1}, {0, 0}, {0, 1}, {0, 0}};
// Models of the reels 0, 1, 2 and their x offsets from the cabinet.
constexpr int32_t kSlotReelModel[kGmGmkSlotReels] = {1, 0, 2};
constexpr float kSlotReelX[kGmGmkSlotReels] = {-48.0f, 0.0f, 48.0f};
constexpr float kSlotTopSpeed = 0.14285715f;
constexpr float kSlotCrawl = 1.0f / 12.0f;
constexpr float kSlotCrawlMargin = 0.083333336f;
constexpr float kSlotSpinUp = 0.015625f;
constexpr float kSlotBrake = -0.001953125f;
constexpr float kSlotSoftBrake = -0.0009765625f;
constexpr int kSlotRedraws = 16;

void slotIdle(GM_GMK_SLOT* w);
void slotSpin(GM_GMK_SLOT* w);
void slotPayScore(GM_GMK_SLOT* w);
void slotBombWait(GM_GMK_SLOT* w);
void slotBombShake(GM_GMK_SLOT* w);

int32_t slotWhole(float pos) { return int32_t(pos) & (kGmGmkSlotSymbols - 1); }

void slotEnd(GM_GMK_SLOT* w) {
  gmSlotRequest = -1;
  w->state = slotIdle;
}

}  // namespace

void gmGmkSlotStart(GM_GMK_SLOT* w) {
  w->step = 0;
  w->current = 0;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  const bool super = lead && (lead->status & kGmPlyStSuper);
  // The draw works on a local copy of the random state, which goes back to gmSlotRandom once the
  // stops are picked too.
  uint32_t s = gmSlotRandom;
  int32_t targets[kGmGmkSlotReels] = {};
  w->outcome = gmGmkSlotDraw(&s, super, targets);
  for (int i = 0; i < kGmGmkSlotReels; ++i) {
    s = gmGmkSlotStep(s);
    w->reel[i].symbol = targets[i];
    w->reel[i].stop = gmGmkSlotStopFor(i, targets[i], s);
  }
  gmSlotRandom = s;
  w->stopStarted = 0;
  w->state = slotSpin;
  slotSpin(w);
}

namespace {

void slotIdle(GM_GMK_SLOT* w) {
  gmRand();
  // The old low half moves up and seed bits fill the low half, so the state depends on how many
  // idle frames have passed.
  gmSlotRandom = (gmSlotRandom << 16) + (gmRandSeed >> 16);
  if (gmSlotRequest == w->id) gmGmkSlotStart(w);
}

// The stop of reel R at the current speed: true once it stands on its stop
// position (it is put there exactly).
bool slotAtStop(GM_GMK_SLOT_REEL& r) {
  if (slotWhole(r.pos) != r.stop) return false;
  r.pos = float(r.stop);
  return true;
}

// The crawl that the brakes end in: true once reached.
bool slotBraked(GM_GMK_SLOT_REEL& r) {
  // accel is negative here, so the reel slows until it is just under the crawl and is then set to
  // it. With kSlotBrake the limit is about 0.0814, reached from top speed after 32 frames; with
  // kSlotSoftBrake it takes 62.
  if (r.speed > r.accel + kSlotCrawlMargin) return false;
  r.speed = kSlotCrawl;
  r.accel = 0.0f;
  return true;
}

void slotPay(GM_GMK_SLOT* w);

void slotReelStopped(GM_GMK_SLOT* w) {
  GM_GMK_SLOT_REEL& r = w->reel[w->current];
  r.pos = float(r.stop);
  r.speed = 0.0f;
  if (w->current == 0 || w->current == 1) {
    w->timer = w->gap;
    w->step = w->current == 0 ? 20 : 30;
    gmRand();
    return;
  }
  if (w->outcome >= 0)
    slotPay(w);
  else
    slotEnd(w);
}

// One call carries out one step. Reels 0 and 1 go through 40, 41, 70, 69 and 72. Reel 2 does the
// same on a loss or with one or two 4s, takes 50 and 51 in place of 40 and 41 for three of a kind,
// and 60, 61, 62, 69 and 72 for the low bombs. Since r is bound before the switch, steps 10, 20
// and 30 only choose the reel and braking begins in a later call.
void slotAct(GM_GMK_SLOT* w) {
  GM_GMK_SLOT_REEL& r = w->reel[w->current];
  switch (w->step) {
    case 0:
      for (int i = 0; i < kGmGmkSlotReels; ++i) {
        w->reel[i].accel = kSlotSpinUp;
        w->reel[i].delay = 15 * i;
      }
      w->timer = 10;
      gmRand();
      w->step = 10;
      break;
    case 10:
    case 20:
      w->current = w->step == 10 ? 0 : 1;
      w->stopStarted = 1;
      w->gap = 0;
      w->timer = 0;
      w->step = 40;
      break;
    case 30:
      w->current = 2;
      if (w->outcome >= 0 && w->outcome <= 4) {
        w->timer = 60;
        w->step = 50;
      } else if (w->outcome == kGmGmkSlotLowBombs) {
        w->timer = 60;
        w->step = 60;
      } else {
        w->timer = 0;
        w->step = 40;
      }
      break;
    case 40:
      r.accel = kSlotBrake;
      w->step = 41;
      break;
    case 50:
    case 60:
      r.accel = kSlotSoftBrake;
      w->step += 1;
      break;
    case 41:
    case 51:
      if (slotBraked(r)) {
        w->timer = w->step == 51 ? 30 : 0;
        w->step = 70;
      }
      break;
    case 61:
      if (slotBraked(r)) {
        w->timer = 0;
        w->step = 62;
      }
      break;
    case 62:
      if (slotAtStop(r)) {
        // From here the low bombs count as the ordinary bomb, the only bomb value slotPay tests
        // for.
        w->outcome = kGmGmkSlotBomb;
        w->step = 69;
      }
      break;
    case 70: {
      // The reel may stop only in the frame it enters a symbol, or it would jump back from the
      // middle of one. Just past the wrap, pos 0.05 less 1/12 is negative; adding 16 gives 15.97,
      // so 15 against 0 shows the entry that 0 against 0 would hide.
      float before = r.pos - r.speed;
      if (before < 0.0f) before += 16.0f;
      if (int32_t(before) != int32_t(r.pos) && slotAtStop(r)) w->step = 69;
      break;
    }
    case 69:
      r.wobble = 8;
      gsSndPlayCue(nullptr, "Casino5", 0);
      w->step = 72;
      break;
    case 72:
      // The speed turns round at wobble 8, 6, 4 and 2 and is halved at 4, so the reel rocks with
      // smaller strokes in the second half. slotReelStopped then puts it exactly on its stop.
      if ((r.wobble & 1) == 0) {
        if (r.wobble == 4) r.speed *= 0.5f;
        r.speed = -r.speed;
      }
      if (--r.wobble <= 0) slotReelStopped(w);
      break;
    default:
      break;
  }
}

void slotReelStep(GM_GMK_SLOT_REEL& r) {
  if (r.delay > 0) {
    --r.delay;
  } else if (r.accel != 0.0f) {
    // Reaching a limit drops the acceleration and the reel cruises. The wobble runs with accel 0,
    // so it skips the lower limit, which would cut its backward strokes to 0.
    r.speed += r.accel;
    if (r.speed > kSlotTopSpeed) {
      r.speed = kSlotTopSpeed;
      r.accel = 0.0f;
    } else if (r.speed < 0.0f) {
      r.speed = 0.0f;
      r.accel = 0.0f;
    }
  }
  r.pos = std::fmod(r.pos + r.speed, 16.0f);
  if (r.pos < 0.0f) r.pos += 16.0f;
}

void slotSpin(GM_GMK_SLOT* w) {
  if (w->timer > 0)
    --w->timer;
  else
    slotAct(w);
  // slotAct may have ended the spin, and then the reels must stay where they were put.
  if (w->state != slotSpin) return;
  for (GM_GMK_SLOT_REEL& r : w->reel) {
    if (r.speed == 0.0f) {
      slotReelStep(r);
      continue;
    }
    // One tick per symbol passed; the whole part is taken modulo 16 so the
    // wrap from 15 to 0 is one symbol, not two.
    const float g = r.pos + r.speed;
    const int32_t whole = int32_t(g) & (kGmGmkSlotSymbols - 1);
    if (std::fabs(g - r.pos) > 1.1920929e-7f && whole != r.lastWhole) gsSndPlayCue(nullptr, "Casino4", 0);
    r.lastWhole = whole;
    slotReelStep(r);
  }
}

void slotPay(GM_GMK_SLOT* w) {
  if (w->outcome == kGmGmkSlotBomb) {
    if (gmSlotPlayer) gmEffSpawn(102, &gmSlotPlayer->obj);
    w->timer = 30;
    w->state = slotBombWait;
    return;
  }
  const int32_t rings = gmGmkSlotRings(w->outcome);
  if (gmRingWork && rings > 0) {
    GM_RING_PAYOUT& e = gmRingWork->emitter;
    e.count = rings;
    e.delay = 0;
    e.target = gmObjHandle(gmSlotPlayer ? &gmSlotPlayer->obj : nullptr);
  }
  w->state = slotPayScore;
}

void slotPayScore(GM_GMK_SLOT* w) {
  // The score waits until the emitter has no rings left to give and the payout list is empty.
  if (gmRingWork && (gmRingWork->emitter.count != 0 || gmRingWork->payout.first)) return;
  if (gmSlotPlayer) {
    gmGmkPly().addScore(gmGmkSlotPoints(w->outcome), gmSlotPlayer, gmSlotPlayer->obj.pos.x,
                        gmSlotPlayer->obj.pos.y);
  }
  slotEnd(w);
}

void slotBombWait(GM_GMK_SLOT* w) {
  if (--w->timer > 0) return;
  if (gmSlotPlayer) {
    // Taken once before the shake, so that each offset is added to this place and the player does
    // not drift. It is put back before the request is freed.
    w->savedX = gmSlotPlayer->obj.pos.x;
    w->savedY = gmSlotPlayer->obj.pos.y;
  }
  w->timer = 100;
  w->state = slotBombShake;
}

void slotBombShake(GM_GMK_SLOT* w) {
  GM_PLY_WORK* p = gmSlotPlayer;
  if (w->timer <= 0) {
    if (p) {
      p->obj.pos.x = w->savedX;
      p->obj.pos.y = w->savedY;
    }
    slotEnd(w);
    return;
  }
  if (p) {
    const int8_t* d = kSlotShake[w->timer % 8];
    p->obj.pos.x = w->savedX + float(d[0]);
    p->obj.pos.y = w->savedY + float(d[1]);
  }
  // One ring a frame, never below none.
  if (gmRingCount > 0) gmGmkPly().addRings(-1);
  if (w->timer % 6 == 0) gsSndPlayCue(nullptr, "Damage2", 0);
  --w->timer;
}

void slotReelDraw(GM_OBJ_WORK* obj) {
  auto* r = reinterpret_cast<GM_GMK_SLOT_REEL_OBJ*>(obj);
  GM_OBJ_WORK* m = gmObjGet(r->machine);
  if (!m) return;
  gmGmkSlotTexOffset(gmGmkWork<GM_GMK_SLOT>(m)->reel[r->index].pos, &r->texU, &r->texV);
}

void slotReelsCreate(GM_GMK_SLOT* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmGmkCasinoSet(kGmGmkSlotSetSlot, &count);
  for (int i = 0; i < kGmGmkSlotReels; ++i) {
    GM_OBJ_WORK* ro = gmObjCreate(0x1A00, 3, 0, sizeof(GM_GMK_SLOT_REEL_OBJ), "gimmick Slot reel");
    // A full task pool leaves the reel out: the machine runs without it.
    if (!ro) continue;
    auto* r = reinterpret_cast<GM_GMK_SLOT_REEL_OBJ*>(ro);
    ro->kind = 5;
    gmGmkAttachModel(ro, &r->model, set, count, kSlotReelModel[i], -1);
    ro->pos = GM_VEC3{o->pos.x + kSlotReelX[i], o->pos.y, o->pos.z};
    ro->parent = gmObjHandle(o);
    ro->flags = (ro->flags & ~kGmObjFollowParent) | 0x13 | kGmObjDefeated;
    ro->moveFlags |= kGmMoveNoMap;
    ro->dispFlags = (ro->dispFlags & ~0x100u) | 0x8400000u;
    if (ro->model) ro->model->flags |= 0x10000000u;
    ro->gravity = 0.1640625f;
    ro->fallSpeedMax = 15.0f;
    ro->draw = gmObjDraw;
    ro->move = gmObjMove;
    ro->collide = gmObjNop;
    ro->task->destroy = gmGmkEffectDestroy;
    ro->main2 = slotReelDraw;
    r->machine = gmObjHandle(o);
    r->index = i;
    w->reelObj[i] = gmObjHandle(ro);
  }
}

}  // namespace

uint32_t gmGmkSlotStep(uint32_t s) { return s * 330382099u + 10u * (s / 13u); }

int32_t gmGmkSlotSymbolAt(int32_t reel, int32_t p) {
  // Position 0 reads entry 0 and position 1 entry 15, so the strip runs backwards; the outer mask
  // turns 16 into 0.
  return kSlotStrips[reel][(kGmGmkSlotSymbols - (p & 15)) & 15];
}

// r, from 0 to 99, picks the class: below 15 a loss, or the low bombs if three 1s come up; 15 to
// 24 the low bombs; the rest goes through the weights. The super form gets three 0s without
// stepping the state.
int16_t gmGmkSlotDraw(uint32_t* random, bool super, int32_t t[kGmGmkSlotReels]) {
  if (super) {
    t[0] = t[1] = t[2] = 0;
    return 0;
  }
  uint32_t& s = *random;
  const uint32_t r = s % 100u;
  if (r < 15) {
    // The mask leaves only 0 to 3, as even a single 4 would be a win.
    for (int i = 0; i < kGmGmkSlotReels; ++i) t[i] = int32_t((s = gmGmkSlotStep(s)) & 3u);
    if (t[0] == t[1] && t[1] == t[2]) {
      if (t[0] == kGmGmkSlotBomb) return kGmGmkSlotLowBombs;
      // The step has fixed points (0 steps to 0): a redraw that never
      // differs would spin forever, so after 16 tries the next symbol is
      // taken.
      for (int tries = 0; t[2] == t[0]; ++tries) {
        if (tries == kSlotRedraws) {
          t[2] = (t[0] + 1) & 3;
          break;
        }
        t[2] = int32_t((s = gmGmkSlotStep(s)) & 3u);
      }
    }
    return kGmGmkSlotLoss;
  }
  if (r < 25) {
    t[0] = t[1] = t[2] = kGmGmkSlotBomb;
    return kGmGmkSlotLowBombs;
  }
  // Spreads 25 to 99 over 0 to 98. For r 60 this is 35 * 100 / 75 = 46, which is above the sums
  // 10, 20 and 35 but not 50, so three 3s come up, worth 10 rings and 10000 points.
  const int32_t n = int32_t(r - 25) * 100 / 75;
  int32_t sum = 0;
  for (int16_t i = 0; i < 5; ++i) {
    sum += kSlotWeights[i];
    if (n - sum <= 0) {
      t[0] = t[1] = t[2] = i;
      return i;
    }
  }
  int fours = 0;
  for (int i = 0; i < kGmGmkSlotReels; ++i) {
    t[i] = int32_t((s = gmGmkSlotStep(s)) % 5u);
    fours += t[i] == 4;
  }
  const int32_t k = int32_t((s = gmGmkSlotStep(s)) % 3u);
  if (fours == 0) {
    t[k] = 4;
    return 5;
  }
  if (fours == 1) return 5;
  // Three 4s would be outcome 4, so one is replaced by 0 to 3 and two remain.
  if (fours == 3) t[k] = int32_t((s = gmGmkSlotStep(s)) & 3u);
  return 6;
}

int32_t gmGmkSlotStopFor(int32_t reel, int32_t target, uint32_t v) {
  // The search starts at a random place and goes upwards, so a symbol that occurs several times
  // can get different stops. For reel 0, target 0 and v 1 it starts at 2, which shows a 4, and
  // ends at 3. Each strip holds all symbols 0 to 4, so a drawn target is found.
  int32_t p = int32_t(((v & 0xFFFFu) + 1u) & 15u);
  for (int i = 0; i < kGmGmkSlotSymbols && gmGmkSlotSymbolAt(reel, p) != target; ++i) p = (p + 1) & 15;
  return p;
}

int32_t gmGmkSlotRings(int32_t outcome) { return outcome >= 0 && outcome <= 6 ? kSlotRings[outcome] : 0; }
int32_t gmGmkSlotPoints(int32_t outcome) { return outcome >= 0 && outcome <= 6 ? kSlotPoints[outcome] : 0; }

void gmGmkSlotTexOffset(float pos, float* u, float* v) {
  const int32_t b = slotWhole(pos);
  const float f = pos - std::floor(pos);
  *u = float(kSlotTexColumn[b]) * 0.25f;
  *v = -(float(kSlotTexRow[b]) + f) * 0.125f;
}

GM_OBJ_WORK* gmGmkSlotCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_SLOT* w = gmGmkCreate<GM_GMK_SLOT>(
      rec, x, y, GM_GMK_CREATE{.moveSet = kGmMoveNoMap, .moveClear = 0, .dispSet = kGmDispNoFacing | kGmDispLoop});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmGmkCasinoSet(kGmGmkSlotSetSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, 3, 4);
  // Must follow the attach, which sets z from the depth entry, and precede slotReelsCreate, which
  // copies z to the reels.
  o->pos.z -= 1.0f;
  gmGmkBindSlotMatAnims(o->model, kSlotMatSlot);
  gmGmkSelectMatAnim(o->model, 0);
  w->id = int8_t(gmStageObj(o)->rec ? gmStageObj(o)->rec->param[0] : 0);
  // 0 is the start value and would otherwise be taken as a call for machine 0.
  if (gmSlotRequest == 0) gmSlotRequest = -1;
  slotReelsCreate(w);
  w->reel[0].pos = 15.0f;
  // No reel moves while idle. In the first spin this one passes a symbol a frame until its delay
  // of 15 frames is over, then drops to the top speed.
  w->reel[1].speed = 1.0f;
  for (int i = 0; i < 5; ++i) w->weights[i] = kSlotWeights[i];
  w->state = slotIdle;
  o->main2 = gmGmkRunState<GM_GMK_SLOT>;
  return o;
}
