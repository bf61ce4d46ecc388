/*
 * Ten kinds of bounce block share one hit handler, and kBlockKindTable gives each its box, models
 * and effect. gmGmkBumperBlockHit drops a player outside the face edges, has
 * gmGmkBumperBlockBounce work out the speeds and hold time from the toucher's place and speed, and
 * hands them to the player. Sound, effects and rumble come last and depend on the block's own cue,
 * so the bounce still works while they are held back. That cue is taken at creation and given back
 * by blockDestroy.
 */
#include "game/gimmicks/casino/gmGmkBumperBlock.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/casino/gmGmkCasino.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelSlots.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kBlockMatSlot = kGmSlotGmkBumper + 3;
constexpr int32_t kBlockKinds = 10;
constexpr uint16_t kBlockRumble = 0x2000;

struct BlockKind {
  uint16_t angle;
  int16_t box[4];
  int32_t shape, base, matAnim, effect;
  float effX, effY;
};
// Each facing has its own box and effect offset beside its angle, so a changed facing needs all
// three changed together. An effect of -1 means the kind has none.
constexpr BlockKind kBlockKindTable[kBlockKinds] = {
    {0x8000, {-48, 0, 48, 28}, 0, 4, 0, 20, 0, 7},      {0x0000, {-48, -28, 48, 0}, 0, 4, 0, 20, 0, -7},
    {0x4000, {0, -48, 28, 48}, 0, 4, 0, 20, 7, 0},      {0xC000, {-28, -48, 0, 48}, 0, 4, 0, 20, -7, 0},
    {0x4000, {0, 0, 64, 64}, 2, 6, 2, 21, 28, 28},      {0x0000, {0, -64, 64, 0}, 2, 6, 2, 21, 28, -28},
    {0x8000, {-64, 0, 0, 64}, 2, 6, 2, 21, -28, 28},    {0xC000, {-64, -64, 0, 0}, 2, 6, 2, 21, -28, -28},
    {0x0000, {-24, -8, 24, 8}, 1, 5, 1, -1, 0, 0},      {0x4000, {-8, -24, 8, 24}, 1, 5, 1, -1, 0, 0},
};

struct Edge {
  float ax, ay, bx, by;
};
// Kind 0's wings lie at 14, the other long bars' at 11.2; 12.8 is 64 x 0.2.
constexpr Edge kBlockEdges[8][2] = {
    {{0, 28, 48, 14}, {-48, 14, 0, 28}},
    {{0, -28, -48, -11.2f}, {48, -11.2f, 0, -28}},
    {{28, 0, 11.2f, -48}, {11.2f, 48, 28, 0}},
    {{-28, 0, -11.2f, 48}, {-11.2f, -48, -28, 0}},
    {{12.8f, 64, 64, 12.8f}, {}},
    {{64, -12.8f, 12.8f, -64}, {}},
    {{-64, 12.8f, -12.8f, 64}, {}},
    {{-12.8f, -64, -64, -12.8f}, {}},
};

// The sign of a cross product tells the side, so swapping an edge's two ends would swap inside and
// outside. For kind 0's first edge, (0, 28) to (48, 14), the block's centre gives 672 + 672 = 1344
// and is inside; a point on the edge gives 0 and is outside.
bool edgeInside(const Edge& e, float px, float py) {
  return (e.ax - e.bx) * (py - e.by) - (e.ay - e.by) * (px - e.bx) > 0.0f;
}

int32_t blockKind(const GM_OBJ_WORK* o) {
  const int32_t k = gmGmkType(o) - int32_t(kGmGmkBumperBlockType);
  // An unknown type falls back to kind 0, which keeps the index into the kind table in range.
  return k >= 0 && k < kBlockKinds ? k : 0;
}

// A block without a cue or a cue player counts as busy: it still bounces but gives no sound,
// effect or rumble.
bool blockCueIdle(const GM_GMK_BUMPER_BLOCK* w) { return w->cue && w->cue->player && !gmGmkCueBusy(w->cue); }

void blockDestroy(GS_TASK_HEAD* head) {
  // The cue goes first, while the work that holds its pointer is still there.
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) gmGmkCueRelease(&gmGmkWork<GM_GMK_BUMPER_BLOCK>(o)->cue);
  gmStageObjRelease(head);
}

void blockDraw(GM_OBJ_WORK* obj) { gmGmkCasinoDraw(obj, &gmGmkWork<GM_GMK_BUMPER_BLOCK>(obj)->base, 16.0f); }

// Side rule of the long and short bars: beyond the ends pushed along, on
// the face pushed off it with the along-speed nudged by 3.
int32_t barAlong(float d, float limit, float* v, float push) {
  if (d > limit) {
    *v = push;
    return 1;
  }
  if (d < -limit) {
    *v = -push;
    return 1;
  }
  return 0;
}

}  // namespace

int gmGmkBumperBlockFaceTest(float px, float py, int32_t kind, float bx, float by) {
  if (kind < 0 || kind >= 8) return 1;
  const float x = px - bx, y = py - by;
  if (!edgeInside(kBlockEdges[kind][0], x, y)) return 0;
  // Corner pieces have a single edge. Their second table entry is all zeros and would give 0 for
  // every point, which edgeInside takes as outside.
  if (kind >= 4) return 1;
  return edgeInside(kBlockEdges[kind][1], x, y) ? 1 : 0;
}

int32_t gmGmkBumperBlockBounce(int32_t kind, float dx, float dy, float* vx, float* vy) {
  // A sideways push holds the player for 15 frames; vertical pushes and the corner pieces keep the
  // 5.
  int32_t n = 5;
  // Within 8 of the middle the speed along the bar is kept. Further out it grows towards the
  // nearer end and is clamped below: on kind 1, dx 20 and a speed of 2 give 2 + 3 = 5, cut to 4,
  // with vy at -6.
  auto nudge = [](float d, float* v) {
    if (d < -8.0f) *v -= 3.0f;
    if (d > 8.0f) *v += 3.0f;
  };
  switch (kind) {
    case 0:
    case 1: {
      const float end = kind == 0 ? 56.0f : 48.0f;
      if (barAlong(dx, end, vx, 4.0f)) {
        n = 15;
      } else {
        *vy = kind == 0 ? 6.0f : -6.0f;
        nudge(dx, vx);
      }
      break;
    }
    case 2:
    case 3:
      if (barAlong(dy, 48.0f, vy, 6.0f)) {
        n = 5;
      } else {
        *vx = kind == 2 ? 4.0f : -4.0f;
        nudge(dy, vy);
        n = 15;
      }
      break;
    case 8:
      // Beyond its ends at 24 the bar pushes sideways. Over its length the box top at -8 decides:
      // a toucher above it goes up, one level with the bar or below it goes down.
      if (barAlong(dx, 24.0f, vx, 4.0f)) {
        n = 15;
      } else {
        *vy = dy >= -8.0f ? 6.0f : -6.0f;
        nudge(dx, vx);
      }
      break;
    case 9:
      if (barAlong(dy, 24.0f, vy, 6.0f)) {
        n = 5;
      } else {
        *vx = dx >= -8.0f ? 4.0f : -4.0f;
        nudge(dy, vy);
        n = 15;
      }
      break;
    default: {
      *vx = (kind == 4 || kind == 5) ? 4.0f : -4.0f;
      *vy = (kind == 4 || kind == 6) ? 5.0f : -5.0f;
      break;
    }
  }
  *vx = std::clamp(*vx, -4.0f, 4.0f);
  *vy = std::clamp(*vy, -6.0f, 6.0f);
  return n;
}

void gmGmkBumperBlockHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* b = own->owner;
  GM_OBJ_WORK* o = other->owner;
  if (!b || !o) return;
  GM_GMK_BUMPER_BLOCK* w = gmGmkWork<GM_GMK_BUMPER_BLOCK>(b);
  const int32_t kind = blockKind(b);
  const bool player = o->kind == kGmObjKindPlayer;
  // This comes before the angle is reset, so a player in state 112 is left entirely unchanged.
  if (player && gmPlyWork(o)->state == 112) return;
  if (player && !gmGmkBumperBlockFaceTest(o->pos.x, o->pos.y, kind, b->pos.x, b->pos.y)) return;
  float vx = o->speed.x, vy = o->speed.y;
  o->angle[2] = 0;
  const int32_t n = gmGmkBumperBlockBounce(kind, o->pos.x - b->pos.x, (o->pos.y - 3.0f) - b->pos.y, &vx, &vy);
  if (player) {
    const uint16_t flags = w->so.rec ? w->so.rec->flags : 0;
    gmGmkPly().catchBounce(gmPlyWork(o), vx, vy, n, flags & 0x1, 0.0f);
  } else if (o->kind == kGmObjKindEnemy && (gmGmkType(o) != kGmGmkPinballEnemyType || !(o->word[0].u & 1u))) {
    return;
  }
  // The player's bounce is already done here, so a playing cue holds back only the sound, effects
  // and rumble.
  if (!blockCueIdle(w)) return;
  gsSndPlayCue(w->cue, "Casino6", 0);
  const BlockKind& k = kBlockKindTable[kind];
  if (k.effect >= 0) {
    gmGmkEffectAt(k.effect, b, b->pos.x + k.effX, b->pos.y + k.effY, gmDepthEntry(24), b->angle[2]);
  }
  gmGmkEffectAt(19, b, o->pos.x, o->pos.y, gmDepthEntry(3), uint16_t(0xC000 + gmGmkAtan2Angle(vy, vx)));
  gmGmkRumble(0, kBlockRumble, 30.0f);
}

GM_OBJ_WORK* gmGmkBumperBlockCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_BUMPER_BLOCK* w = gmGmkCreate<GM_GMK_BUMPER_BLOCK>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  const int32_t kind = blockKind(o);
  const BlockKind& k = kBlockKindTable[kind];
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  int32_t count = 0;
  const GM_MODEL* set = gmGmkCasinoSet(kGmGmkCasinoSetSlot, &count);
  gmGmkAttachModel(o, &w->model, set, count, k.shape, -1);
  gmGmkBindSlotMatAnims(o->model, kBlockMatSlot, k.matAnim);
  // The base is copied only if the set reaches that index and the model is built or being built.
  if (set && k.base < count && (set[k.base].flags & (kGmModelBuilt | kGmModelBuilding))) gmModelCopy(&set[k.base], &w->base);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, k.box[0], k.box[1], k.box[2], k.box[3], -500, 500);
  b.resistance = 1;
  b.guardMask = 0xFFFE;
  b.flags = (b.flags & ~kGmHitWasHit) | kGmHitActive;
  b.onDefence = gmGmkBumperBlockHit;
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  o->angle[2] = k.angle;
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmGmkSelectMatAnim(o->model, 0);
  o->dispFlags |= kGmDispNoFacing | kGmDispHeld | kGmDispLoop;
  o->pos.z = -30.0f;
  w->cue = gsSndCueAlloc();
  o->move = nullptr;
  o->draw = blockDraw;
  o->task->destroy = blockDestroy;
  return o;
}
