/*
 * Builds the base part of placed objects, reacts to hits on them and gives their placement records
 * back. gmStageObjCreate installs the callbacks that drive the rest: a main step for shakes and
 * links, a body box reaction that counts hits down and turns the last one into a defeat, and a
 * destroy callback. The defeat and the destroy callback meet in stageFlags, which decides whether
 * the record may be placed again. The work is reached by a plain cast from GM_OBJ_WORK, so obj
 * must stay the first member of GM_STAGE_OBJ_WORK.
 */
#include "game/objects/gmStageObj.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmStageHooks.h"

namespace {
void gmStageObjDefeatByObject(GM_OBJ_WORK* hitter, GM_OBJ_WORK* obj);

constexpr uint32_t kStageObjTornadoType = 583;
constexpr int32_t kPlyStateSpinFirst = 77;  // states 77..97: the player's attacking spins
constexpr int32_t kPlyStateSpinLast = 97;
constexpr int32_t kPlyStateNoRebound = 154;

// Box flag bits a new box starts without: hit now, has hit, was hit, active.
constexpr uint32_t kStageObjBoxClear = kGmHitHitNow | kGmHitHasHit | kGmHitWasHit | kGmHitActive;

struct StageObjBoxDefault {
  uint16_t attackMask;
  uint16_t guardMask;
  uint32_t flagsSet;
};
// Row i is applied to box[i], so the rows must keep the order body, attack, third.
constexpr StageObjBoxDefault kStageObjBoxes[3] = {
    {0, 0xFFFD, kGmHitNoDefenceMark},
    {2, 0xFFFF, 0},
    {1, 0xFFFE, 0x1000e0},
};

// Both ends count: 77 and 97 are spins, 76 and 98 are not.
bool stageObjSpinState(int32_t state) { return state >= kPlyStateSpinFirst && state <= kPlyStateSpinLast; }

void stageObjVibrate(int32_t slot) {
  if (const auto fn = gmStageHooks().defeatVibration) fn(slot);
}

void stageObjAddScore(GM_OBJ_WORK* player, GM_OBJ_WORK* obj) {
  if (const auto fn = gmStageHooks().plyAddDefeatScore) fn(player, obj->pos.x, obj->pos.y - 16.0f);
}

// The last hit: the object leaves the hit pass and is killed next frame; an
// enemy explodes, frees an animal and scores.
void stageObjDefeat(GM_STAGE_OBJ_WORK* so, GM_HIT_BOX* own, GM_OBJ_WORK* hitter, GM_OBJ_WORK* player,
                    bool spin) {
  GM_OBJ_WORK* o = &so->obj;
  const GM_STAGE_HOOKS& h = gmStageHooks();
  // An enemy with the respawn bit keeps its record reusable, because gmStageObjRelease then
  // restores the x byte. For kGmObjKindOther the bit makes no difference and the record stays
  // marked.
  if (!(o->moveFlags & kGmMoveRespawn) || o->kind == kGmObjKindOther) so->stageFlags |= kGmStageObjGone;
  // The copies in box2 need no change here: gmStageObjRegSecondBoxes skips them once
  // kGmObjDefeated is set.
  for (GM_HIT_BOX& b : so->box) b.flags |= kGmHitDisabled;
  o->flags |= kGmObjDefeated;
  if (o->kind == kGmObjKindEnemy) {
    gsSndPlayCue(nullptr, "Enemy", 0);
    const float cx = float(own->xMin + own->xMax) * 0.5f;
    const float cy = float(own->yMin + own->yMax) * 0.5f;
    gmEffSpawn41On(o, cx, cy);
    gmEffSpawnDefeat(o, cx, cy);
    GM_OBJ_WORK* animal = h.gmkSpawnAnimal ? h.gmkSpawnAnimal(o, 0.0f, 0.0f, 0.0f, 0) : nullptr;
    if (animal && player && spin) animal->pauseLevel = 2;
    if (player) {
      stageObjAddScore(player, o);
      const uint32_t slots = h.plyVibSlots ? h.plyVibSlots(player) : 0;
      for (int32_t s = 0; s < 2; ++s) {
        // Bit s selects slot s, so a value of 3 vibrates both slots and 2 only slot 1.
        if (slots & (1u << s)) stageObjVibrate(s);
      }
    } else {
      gmStageObjDefeatByObject(hitter, o);
    }
  }
  o->flags |= kGmObjKillNext;
}

void stageObjShake(GM_STAGE_OBJ_WORK* so) {
  GM_STAGE_SHAKE& k = so->shake;
  // The timer runs down before the target is looked up, so a shake still ends when its target is
  // gone.
  k.frames = gmTimerDec(k.frames);
  GM_OBJ_WORK* target = gmObjGet(k.target);
  if (!target) return;
  float x = 0.0f, y = 0.0f;
  gmObjShakePattern(float(k.count++ & 0xFFFF), &x, &y);
  // Strength 512 gives 1/128, so an offset of 256 doubles the pattern and an offset of 128 leaves
  // it plain.
  const float scale = float(k.strength) / 65536.0f;
  target->drawOffset.x += x * float(k.offset[0]) * scale;
  target->drawOffset.y += y * float(k.offset[1]) * scale;
}

}  // namespace

void gmNop(GM_HIT_BOX*, GM_HIT_BOX*) {}
void gmObjNop(GM_OBJ_WORK*) {}

// 433 and 434 lie inside 380..439 and 760 ends the last range, so the exclusions must be tested
// before the ranges. 59 gives 1, 60 gives 0.
int gmStageObjIsEnemyType(uint32_t type) {
  // The final zone's race and fight controllers and the rival's machine sit
  // among the boss ids but are no enemies: a co-op hold must not freeze them,
  // nor may a thrown snowball or a defeat burst take them as one.
  if (type == 433 || type == 434 || type == 760) return 0;
  return type <= 59 || (type >= 330 && type <= 356) || (type >= 380 && type <= 439) || (type >= 730 && type <= 760);
}

// Callers may pass the size of a larger derived work; anything smaller is raised to the base size.
// On failure null is returned and the record is still unmarked.
GM_STAGE_OBJ_WORK* gmStageObjCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, uint16_t priority) {
  size = std::max<uint32_t>(size, sizeof(GM_STAGE_OBJ_WORK));
  GM_OBJ_WORK* o = gmObjCreate(priority, 2, 0, size);
  if (!o) return nullptr;
  auto* so = gmStageObj(o);
  o->task->destroy = gmStageObjRelease;
  if (rec) {
    // Made outside its row's create function: still counted under the row.
    if (!o->kindName) o->kindName = gmObjTypeName(rec->type);
    so->rec = rec;
    // The x byte must be saved before 255 overwrites it, or gmStageObjRelease would put the mark
    // back instead of the real value.
    so->savedX = rec->x;
    rec->x = 255;
    o->kind = gmStageObjIsEnemyType(rec->type) ? kGmObjKindEnemy : kGmObjKindOther;
    o->viewMargin = int16_t(192 + gmObjTypeViewSize(rec->type));
    if (rec->flags & 0x800) {
      o->flags |= kGmObjNoCull;
    } else {
      o->killTest = gmObjOutOfView;
    }
  } else {
    // Without a record the object counts as an enemy, so its defeat brings the effects and the
    // score unless the caller changes kind.
    o->kind = kGmObjKindEnemy;
  }
  o->flags |= kGmObjLayer1;
  o->moveFlags |= kGmMoveBoundsWall;
  so->initX = x;
  so->initY = y;
  o->pos.x = x;
  o->pos.y = y;
  o->draw = gmObjDraw;
  o->draw2 = nullptr;
  o->main = gmStageObjMain;
  o->move = gmObjMove;
  o->collide = nullptr;
  o->post = nullptr;
  o->main2 = nullptr;
  o->gravity = 0.1640625f;
  o->fallSpeedMax = 15.0f;
  o->scale = GM_VEC3{1.0f, 1.0f, 1.0f};
  gmObjSetHitBoxes(o, so->box, 3);
  for (int32_t i = 0; i < 3; ++i) {
    GM_HIT_BOX& b = so->box[i];
    b.group = 2;
    b.hitGroups = 3;
    b.strength = 2;
    b.resistance = 1;
    b.owner = o;
    // Clearing comes first, so a bit named in flagsSet ends up set whatever the box held before.
    b.flags = (b.flags & ~kStageObjBoxClear) | kStageObjBoxes[i].flagsSet;
    b.attackMask = kStageObjBoxes[i].attackMask;
    b.guardMask = kStageObjBoxes[i].guardMask;
  }
  so->box[0].onDefence = gmStageObjHit;
  so->box[1].onAttack = gmNop;
  for (GM_HIT_BOX& b : so->box2) b.flags &= ~kGmHitActive;
  o->mapColl = &so->solid;
  return so;
}

void gmStageObjRelease(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  if (o) {
    GM_STAGE_OBJ_WORK* so = gmStageObj(o);
    // Run-time records are known by their address: a layer entry at y = 255
    // with its x byte marked looks the same as one by its bytes.
    if (gmEvtRecIsPooled(so->rec)) {
      gmEvtRecFree(so->rec);
    } else if (so->rec && !(so->stageFlags & kGmStageObjGone)) {
      // This undoes the 255 written at creation. An object marked kGmStageObjGone skips it, and
      // its layer entry keeps the mark.
      so->rec->x = so->savedX;
    }
  }
  // Must come last, since the record pointer, savedX and stageFlags are read from the work that is
  // being destroyed.
  gmObjDestroy(head);
}

void gmStageObjMain(GM_OBJ_WORK* obj) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(obj);
  if (so->shake.frames > 0.0f) stageObjShake(so);
  if (!so->linked) return;
  const GM_OBJ_WORK* linked = gmObjGet(so->linked);
  // The link is dropped both when the handle no longer resolves and when its object is already
  // flagged to be killed.
  if (!linked || (linked->flags & kGmObjKill)) so->linked = GM_OBJ_HANDLE{};
}

void gmStageObjHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  if (!o) return;
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  const GM_STAGE_HOOKS& h = gmStageHooks();
  GM_OBJ_WORK* hitter = other ? other->owner : nullptr;
  GM_OBJ_WORK* player = hitter && hitter->kind == kGmObjKindPlayer ? hitter : nullptr;
  // -1 stands for no player or no state hook. It matches none of the states tested below, so a
  // player without a known state counts as not spinning.
  const int32_t state = player && h.plyStateNo ? h.plyStateNo(player) : -1;
  const bool spin = player && stageObjSpinState(state);
  if (spin) o->pauseLevel = 2;
  // These two spin states skip the remaining hit points and go straight to the defeat branch.
  if (player && (state == 85 || state == 96)) so->hitPoints = 0;
  // Zero is tested before counting, so an object with 2 hit points survives two hits and is
  // defeated by the third.
  if (so->hitPoints > 0) {
    --so->hitPoints;
    // Byte 11 of the record counts the hits survived. It lies in the record, so on a layer entry
    // it outlasts this object.
    if (so->rec) ++reinterpret_cast<uint8_t*>(so->rec)[11];
    so->hitTimer = 60.0f;
    so->box[1].strength = 0;
  } else {
    stageObjDefeat(so, own, hitter, player, spin);
  }
  if (player && !spin && state != kPlyStateNoRebound && h.plyRebound) h.plyRebound(player);
}

namespace {
void gmStageObjDefeatByObject(GM_OBJ_WORK* hitter, GM_OBJ_WORK* obj) {
  const GM_STAGE_HOOKS& h = gmStageHooks();
  // The kind must be tested before rec is read, because gmStageObj is an unchecked cast and a
  // player's work has no such field.
  const bool tornado = hitter && hitter->kind == kGmObjKindOther && gmStageObj(hitter)->rec &&
                       gmStageObj(hitter)->rec->type == kStageObjTornadoType;
  if (!tornado) {
    stageObjVibrate(0);
    return;
  }
  if (GM_OBJ_WORK* p2 = h.player ? h.player(1) : nullptr) {
    // The score counts as part of player 1's chain while that chain runs.
    const uint32_t saved = p2->moveFlags;
    const int32_t chain = h.plyDefeatChain ? h.plyDefeatChain(0) : 0;
    // The ground bit is changed only for the score call and put back right after it, so the
    // player's movement does not see it.
    p2->moveFlags = chain != 0 ? (saved & ~kGmMoveGround) : (saved | kGmMoveGround);
    stageObjAddScore(p2, obj);
    p2->moveFlags = saved;
  }
  stageObjVibrate(1);
}
}  // namespace

// Mode 0 gives box the values 6 and 1 and box2 the values 7 and 2; mode 1 keeps only the first
// pair and mode 2 only the second, both on box. Other modes change nothing.
void gmStageObjSetHitSide(GM_STAGE_OBJ_WORK* so, int32_t mode) {
  if (mode < 0 || mode > 2) return;
  for (GM_HIT_BOX& b : so->box) {
    b.group = mode == 2 ? 7 : 6;
    b.hitGroups = mode == 2 ? 2 : 1;
  }
  if (mode == 0) {
    for (int32_t i = 0; i < 3; ++i) {
      // The copy is taken once, so rectangles, masks and callbacks of box should be final before
      // mode 0 is chosen.
      so->box2[i] = so->box[i];
      so->box2[i].group = 7;
      so->box2[i].hitGroups = 2;
    }
    so->obj.collide = gmStageObjRegSecondBoxes;
  } else {
    for (GM_HIT_BOX& b : so->box2) b.flags &= ~kGmHitActive;
    so->obj.collide = nullptr;
  }
}

void gmStageObjRegSecondBoxes(GM_OBJ_WORK* obj) {
  GM_STAGE_OBJ_WORK* so = gmStageObj(obj);
  for (GM_HIT_BOX& b : so->box2) {
    if ((obj->flags & (kGmObjKill | kGmObjKillNext | kGmObjDefeated)) || !(gmObjSys.sysFlags & kGmSysHitPass)) {
      continue;
    }
    b.flags &= ~(kGmHitMirrorX | kGmHitMirrorY);
    b.owner = obj;
    gmHitBoxRegister(&b);
  }
}
