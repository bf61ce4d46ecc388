// The zone 3 boss's sand blocks (778): dropped into a column of the drop
// grid, they wait, warn, fall and rest on the block below (or the floor).
// A block shatters when the boss's body strikes it or when it comes down on
// a player; a bomb block explodes 600 frames after it lands unless it has
// shattered first.
#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmRand.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// Runs one falling block as a chain of per-frame hooks kept in main2: z3bWaiting, z3bWarning,
// z3bFalling and, for a bomb, z3bExploded. The resting height is worked out afresh each frame from
// the block's place in the column held by its parent's grid, so taking a block out of the column
// makes those above it drop. The hit callback only raises status bits, and z3bFalling acts on them
// later. gmBossZone3BlockStart must set the wait while the block is still in its first hook.
constexpr uint16_t kZ3bPriority = 0x1500;
constexpr uint32_t kZ3bFall = 0x80;
constexpr uint32_t kZ3bStruck = 0x1;
// This bit and kZ3bHeavy have the same values as the body's first-swing and third-swing bits.
// z3bStruckCb tests the body and marks the block with one constant, so the values must change
// together.
constexpr uint32_t kZ3bNarrow = 0x20000000;
constexpr uint32_t kZ3bHeavy = 0x40000000;
constexpr int32_t kZ3bWarning = 130;
constexpr int32_t kZ3bBombFrames = 600;
constexpr float kZ3bCell = 48.0f;

struct Z3_BLOCK_WORK {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
  int32_t kind;  // 0 plain, 1 spike, 2 bomb
  // Shared by the hooks in turn: frames of waiting, of warning, of the bomb's fuse, then of the
  // blast.
  int32_t counter;
  // Keeps the fuse from being armed again when a bomb that has landed drops further.
  int32_t landed;
  GS_SND_CUE* cue;
};
// The cast holds because so is the first member and the create function allocates
// sizeof(Z3_BLOCK_WORK).
Z3_BLOCK_WORK* z3bWork(GM_OBJ_WORK* o) { return reinterpret_cast<Z3_BLOCK_WORK*>(o); }
uint32_t& z3bStatus(GM_OBJ_WORK* o) { return gmBossPartStatus(o); }

struct Z3_BLOCK_SHARD_ROW {
  int32_t model;
  float vx, vy, vz;
  float ox, oy, oz;
};
// Three rows for each kind, thrown left, straight and right: kind 2 starts at row 6 and uses
// models 12, 13 and 13.
constexpr Z3_BLOCK_SHARD_ROW kZ3bShards[9] = {
    {8, -2, -3, 2, -10, -24, 0},  {9, 0, -3, 2, 0, -24, 0},  {9, 2, -3, 2, 10, -24, 0},
    {10, -2, -3, 2, -10, -24, 0}, {11, 0, -3, 2, 0, -24, 0}, {11, 2, -3, 2, 10, -24, 0},
    {12, -2, -3, 2, -10, -24, 0}, {13, 0, -3, 2, 0, -24, 0}, {13, 2, -3, 2, 10, -24, 0},
};

void z3bPlay(const char* name) { gsSndPlayCue(gsSndDefaultCue(), name, 0); }

// The column and index of the block among the live blocks of its grid.
bool z3bFind(GM_OBJ_WORK* o, GM_BOSS_ZONE3_GRID_WORK** grid, int32_t* column, int32_t* index) {
  // The outputs are written only on success; a parent that no longer resolves gives false.
  GM_OBJ_WORK* g = gmObjGet(o->parent);
  if (!g) return false;
  GM_BOSS_ZONE3_GRID_WORK* w = gmBossZone3Grid(g);
  for (int32_t c = 0; c < kGmBossZone3Columns; ++c) {
    int32_t live = 0;
    for (int32_t i = 0; i < w->columns[c].count; ++i) {
      GM_OBJ_WORK* b = gmObjGet(w->columns[c].blocks[i]);
      if (b == o) {
        *grid = w;
        *column = c;
        *index = live;
        return true;
      }
      // Dead handles are not counted, so the result is a height in blocks and not a slot number: a
      // block in slot 3 with one dead handle below it gets index 2.
      if (b) ++live;
    }
  }
  return false;
}

void z3bUnlink(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_GRID_WORK* w = nullptr;
  int32_t c = 0, i = 0;
  if (!z3bFind(o, &w, &c, &i)) return;
  GM_BOSS_ZONE3_COLUMN& col = w->columns[c];
  // Searches the raw slots again, because the index from z3bFind skips dead handles.
  for (int32_t k = 0; k < col.count; ++k) {
    if (gmObjGet(col.blocks[k]) == o) {
      // Closing the gap lowers the index of the blocks above by one, which lowers their landing
      // height by one cell.
      for (int32_t j = k + 1; j < col.count; ++j) col.blocks[j - 1] = col.blocks[j];
      col.blocks[--col.count] = GM_OBJ_HANDLE{};
      return;
    }
  }
}

void z3bShards(GM_OBJ_WORK* o, bool explosion) {
  Z3_BLOCK_WORK* b = z3bWork(o);
  const bool narrow = (z3bStatus(o) & kZ3bNarrow) != 0;
  for (int32_t k = 0; k < 3; ++k) {
    const Z3_BLOCK_SHARD_ROW& row = kZ3bShards[3 * (b->kind >= 0 && b->kind <= 2 ? b->kind : 0) + k];
    const uint32_t r1 = gmRand(), r2 = gmRand();
    GM_EFF_WORK* e = gmBossZone3PieceCreate(row.model);
    if (!e) continue;
    GM_OBJ_WORK* s = &e->obj;
    s->pos = GM_VEC3{o->pos.x + row.ox, o->pos.y + row.oy, o->pos.z + row.oz};
    s->flags &= ~kGmObjNoCull;
    float vx = row.vx, vy = row.vy, vz = row.vz;
    // Adds 0.0 to 0.9 outward, so side shards spread further and the middle one, with vx 0, stays
    // in line.
    const float away = float(r1 % 10) / 10.0f;
    if (vx > 0.0f) vx += away;
    if (vx < 0.0f) vx -= away;
    // Y grows downward, so this gives an upward speed of 3.0 to 4.9.
    vy -= float(r2 % 20) / 10.0f;
    // A narrow strike takes precedence over the explosion case. A vx of 2.5 becomes 0.5 and a vz
    // of 2 becomes 6, sending the shards mostly along z.
    if (narrow) {
      vx /= 5.0f;
      vz *= 3.0f;
    } else if (!explosion) {
      vx *= 0.5f;
      vz *= 2.0f;
    }
    s->speed = GM_VEC3{vx, vy, vz};
  }
}

// Clearing the pointer makes repeated calls harmless: landing, shattering, exploding and the
// destroy hook can each reach this for the same block.
void z3bFreeCue(Z3_BLOCK_WORK* b) {
  if (b->cue) {
    gsSndStopCue(b->cue, 0);
    gsSndCueFree(b->cue);
    b->cue = nullptr;
  }
}

void z3bShatter(GM_OBJ_WORK* o) {
  z3bUnlink(o);
  o->flags |= kGmObjKill;
  const GM_VEC3 at{0.0f, 0.0f, 0.0f};
  const bool heavy = (z3bStatus(o) & kZ3bHeavy) != 0;
  // The heavy bit only picks the effect, while the narrow bit must survive until z3bShards has
  // read it.
  z3bStatus(o) &= ~kZ3bHeavy;
  gmBossSpawnEffectAt(heavy ? 136 : 135, o, &at);
  z3bShards(o, false);
  z3bPlay("k2_Boss3_08");
  z3bFreeCue(z3bWork(o));
}

bool z3bMeetsPlayer(const GM_OBJ_WORK* o) {
  const int n = gmStageNo < 28 && gmIsOnlinePlay() ? 2 : 1;
  for (int slot = 0; slot < n; ++slot) {
    const GM_PLY_WORK* p = gmPlyOfSlot(slot);
    if (!p || gmPlyIsCarried(p) || p->state == 31 || p->state == 33 || p->state == 73) continue;
    const float dx = p->obj.pos.x - o->pos.x, dy = p->obj.pos.y - o->pos.y;
    // The block's position is at its bottom centre, so this tests a band around the lower edge; a
    // player position one block height above gives dy -48 and does not count.
    if (dx <= 28.0f && dx >= -28.0f && dy <= 16.0f && dy >= -16.0f) return true;
  }
  return false;
}

// The landing test; true once resting.
bool z3bLand(GM_OBJ_WORK* o) {
  GM_BOSS_ZONE3_GRID_WORK* w = nullptr;
  int32_t c = 0, i = 0;
  if (!z3bFind(o, &w, &c, &i)) return false;
  // Index 0 rests on the floor line and index 2 rests 96 units above it.
  const float landing = w->floorLine - kZ3bCell * float(i);
  if (o->pos.y < landing) {
    // Also restarts the fall of a resting block once its landing height has moved down.
    o->moveFlags |= kZ3bFall;
    return false;
  }
  // The fall bit is still set only on the frame of arrival, so the landing sound plays once for
  // each fall.
  if (o->moveFlags & kZ3bFall) {
    z3bFreeCue(z3bWork(o));
    z3bPlay("k2_Boss3_05");
  }
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  so->box[1].flags &= ~kGmHitActive;
  so->box2[1].flags &= ~kGmHitActive;
  o->moveFlags &= ~kZ3bFall;
  // Snaps back any overshoot so that stacked blocks stay exactly one cell apart.
  o->pos.y = landing;
  o->speed.y = 0.0f;
  return true;
}

void z3bExploded(GM_OBJ_WORK* o) {
  if (--z3bWork(o)->counter <= 0) o->flags |= kGmObjKill;
}

void z3bExplode(GM_OBJ_WORK* o) {
  Z3_BLOCK_WORK* b = z3bWork(o);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // Reuses the box that landing switched off, widened to 80 by 80 units. It stays active for the
  // 25 frames that z3bExploded counts before the kill.
  gmHitBoxSet(&so->box[1], -40, -64, 40, 16, -40, 40);
  so->box[1].flags |= kGmHitActive;
  z3bPlay("k2_Boss3_11");
  o->dispFlags |= kGmDispHidden;
  b->counter = 25;
  z3bUnlink(o);
  if (GM_EFF_WORK* e = gmEffSpawnExt(143, nullptr)) gmEffSetOffset(e, o->pos.x, o->pos.y, o->pos.z);
  z3bShards(o, true);
  so->solid.owner = nullptr;
  z3bFreeCue(b);
  o->main2 = z3bExploded;
}

void z3bFalling(GM_OBJ_WORK* o) {
  Z3_BLOCK_WORK* b = z3bWork(o);
  // Tested before landing and on every frame of rest too, because this hook stays installed once
  // the block is down.
  if ((z3bStatus(o) & kZ3bStruck) || z3bMeetsPlayer(o)) {
    z3bShatter(o);
    return;
  }
  // The fuse code below runs only at rest, so the fuse pauses while a bomb drops to a lower place.
  if (!z3bLand(o)) return;
  if (b->kind != 2) return;
  if (!b->landed) {
    b->landed = 1;
    b->counter = kZ3bBombFrames;
  }
  // The motion is driven by the fuse, from frame 0 on landing to frame 599 on the last count.
  if (o->model) o->model->motionFrame[0] = float(kZ3bBombFrames - b->counter);
  // Sounds at 230, 170, 110 and 50 frames left.
  if (b->counter <= 230 && b->counter % 60 == 50) z3bPlay("Countdown2");
  if (--b->counter <= 0) z3bExplode(o);
}

void z3bWarning(GM_OBJ_WORK* o) {
  Z3_BLOCK_WORK* b = z3bWork(o);
  if (--b->counter > 0) return;
  o->moveFlags |= kZ3bFall;
  b->counter = 0;
  // The sound is optional: if no cue can be had, the block falls without it.
  if (!b->cue) b->cue = gsSndCueAlloc();
  if (b->cue) gsSndPlayCue(b->cue, "k2_Boss3_04", 0);
  if (b->kind == 1) {
    const uint8_t none[4] = {0, 0, 0, 0};
    if (GM_OBJ_WORK* s = gmEvtSpawnObj(kGmBossZone3SpikeType, o->pos.x, o->pos.y, 0, none, 0))
      s->parent = gmObjHandle(o);
  } else if (b->kind == 2) {
    o->dispFlags |= 0x10;
    if (o->model) o->model->motionFrame[0] = 10.0f;
  }
  o->main2 = z3bFalling;
}

void z3bWaiting(GM_OBJ_WORK* o) {
  Z3_BLOCK_WORK* b = z3bWork(o);
  // The create function sets no counter; the length of this wait comes from gmBossZone3BlockStart.
  if (--b->counter > 0) return;
  b->counter = kZ3bWarning;
  gmBossSpawnEffectAt(141, o, nullptr);
  o->main2 = z3bWarning;
}

void z3bStruckCb(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* by = other ? other->owner : nullptr;
  // The owner's kind and record type are checked first, because only the boss's body may break a
  // block.
  if (!o || !by || by->kind != 2) return;
  const GM_STAGE_OBJ_WORK* so = gmStageObj(by);
  if (!so->rec || so->rec->type != kGmBossZone3BodyType) return;
  const uint32_t s = gmBossPartStatus(by);
  if (s & kZ3bNarrow) {
    z3bStatus(o) |= kZ3bNarrow;
  } else if (s & kZ3bHeavy) {
    z3bStatus(o) |= kZ3bHeavy;
  }
  // Only a mark: a block struck while waiting or warning keeps it and shatters on its first
  // z3bFalling frame.
  z3bStatus(o) |= kZ3bStruck;
}

void z3bDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  // The cue has to go before gmStageObjRelease, since the pointer to it lives in the block's own
  // work.
  z3bFreeCue(z3bWork(o));
  gmStageObjRelease(head);
}

}  // namespace

GM_OBJ_WORK* gmBossZone3BlockCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(Z3_BLOCK_WORK), kZ3bPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  Z3_BLOCK_WORK* b = z3bWork(o);
  // Only the low byte counts, and a value above 2 falls back to plain: 0x102 gives a bomb, 3 a
  // plain block.
  b->kind = (extra & 0xFF) <= 2 ? (extra & 0xFF) : 0;
  o->flags |= kGmObjNoCull;
  o->dispFlags |= 0x400000;
  o->moveFlags |= 0x100;
  so->stageFlags |= 0x8000;
  o->gravity = 0.0984375f;
  o->fallSpeedMax = 10.5f;
  int32_t n = 0;
  GM_MODEL* set = gmBossModelSet(&n);
  const int32_t model = 4 + b->kind;
  if (set && model < n) gmObjAttachModel(&b->model, o, &set[model]);
  if (b->kind == 2) gmBossAttachMatMotion(2, o);
  so->box[0].flags |= kGmHitActive;
  so->box[0].group = 0;
  so->box[0].hitGroups = 4;
  so->box[0].onDefence = z3bStruckCb;
  so->solid.owner = o;
  so->solid.width = 48;
  so->solid.height = 48;
  // With left -24 and top -48, the 48-unit square stands on the object's position.
  so->solid.boxLeft = -24;
  so->solid.boxTop = -48;
  gmGmkSolidBlock(&so->solid);
  gmHitBoxSet(&so->box[1], -23, -24, 23, 32, -24, 24);
  so->box[1].flags |= kGmHitActive;
  if (o->model) o->model->drawParam = 37;
  o->draw = gmGmkDrawWithCamera;
  o->main2 = z3bWaiting;
  if (o->task) o->task->destroy = z3bDestroy;
  return o;
}

bool gmBossZone3BlockCovered(GM_OBJ_WORK* block) {
  GM_BOSS_ZONE3_GRID_WORK* w = nullptr;
  int32_t c = 0, i = 0;
  if (!block || !z3bFind(block, &w, &c, &i)) return false;
  // Compares heights: in a column of length 3, index 1 is covered and index 2 is not.
  return i + 1 < gmBossZone3ColumnLength(gmObjGet(block->parent), c);
}

void gmBossZone3BlockStart(GM_OBJ_WORK* block, int32_t delay) {
  if (!block) return;
  // The counter later serves the warning and the fuse, so a call after the wait would change those
  // instead. A delay of 0 or less becomes 1, which starts the warning on the next update.
  z3bWork(block)->counter = delay > 0 ? delay : 1;
}
