// Boss2's smaller objects: the attached part (339) with its reactions, the
// bombs (340) with their fuse and fragments, the effects that follow the
// body's nodes (move effect, flames, jets, dash-end burst, smokes), the
// defeat debris and the defeat explosions.
#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyRand.h"
#include "game/bosses/boss2/gmBoss2.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossPinChild.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "graphics/qxMath.h"

namespace {

// Creates the objects that ride on the body or are thrown off it, and runs them through main2
// callbacks. The body's status word works as a mailbox: the body sets a bit, and the part or the
// bomb acts on it and clears it, while flames, jets and the move effect watch a bit and end once
// it is gone. The part and the bomb stay inert until their owner carries the linked bit, then swap
// main2 and advance through a step pointer. Parents and bodies are held as handles and looked up
// again on use, so a vanished body shows up as null.
constexpr uint16_t kB2pPriority = 0x1500;
constexpr uint32_t kB2pDisp = 0x400005;
constexpr uint32_t kB2pDispFollow = 0x8000000;
constexpr uint32_t kB2pNoTarget = 0x8000;
constexpr uint32_t kB2pHeld = 0x10;
constexpr uint32_t kB2pDashLook = 0x20;
constexpr uint32_t kB2pBurnt = 0x10000000;
constexpr int32_t kB2pFuseFrames = 120;
constexpr float kB2pBombFlash = 16.0f;
constexpr int32_t kB2pDebrisLife = 100;
constexpr uint32_t kB2pInstRotation = 0x20;
constexpr int32_t kB2pFollowOptions = 18;
constexpr int32_t kB2pDashOptions = 19;

GM_BOSS2_PART_WORK* b2pPart(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS2_PART_WORK*>(o); }
GM_BOSS2_BOMB_WORK* b2pBomb(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS2_BOMB_WORK*>(o); }
GM_BOSS2_EFF_WORK* b2pEff(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS2_EFF_WORK*>(o); }
// Looks the owner up through its handle, so an object without a live owner counts as not linked
// and its start callback simply tries again on the next call.
bool b2pLinked(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* stage = gmObjGet(o->owner);
  return stage && (gmBossEvents(stage) & kGmBoss2Linked);
}
void b2pBurntLook(GM_OBJ_WORK* o) {
  if (GM_MODEL* m = o->model) {
    m->flags |= kB2pBurnt;
    m->layerBlendOn = 1;
    m->layerBlend[0] = GM_MODEL_LAYER{2, 0.5f};
  }
}
// Places a model object at a node of the body with the node's rotation.
void b2pFollowModel(GM_OBJ_WORK* o, GM_OBJ_WORK* body, int32_t node) {
  // A negative entry means there is no body or no usable node; the object then keeps the place it
  // already has.
  const int32_t i = body ? gmBoss2NodeEntry(body, node) : -1;
  if (i >= 0) gmBossPlaceAtNodeModel(o, &gmBoss2Body(body)->nodeTable, i, 1, nullptr);
}
// Works like b2pFollowModel but for effects. The object must really be a GM_EFF_WORK, because the
// last line casts it to reach the instance flags.
void b2pFollowEffect(GM_OBJ_WORK* o, GM_OBJ_WORK* body, int32_t node) {
  const int32_t i = body ? gmBoss2NodeEntry(body, node) : -1;
  if (i < 0) return;
  gmBossPlaceAtNodeEffect(o, &gmBoss2Body(body)->nodeTable, i, 1, nullptr);
  reinterpret_cast<GM_EFF_WORK*>(o)->inst.flags |= kB2pInstRotation;
}
// An entry marked keep leaves the running motion alone and can only add looping to it. Speed and
// blend step are applied in both cases, so a keep entry can still change the pace.
void b2pPlayEntry(GM_OBJ_WORK* o, const GM_BOSS2_MOTION& e) {
  if (!e.keep) {
    gmBossSetMotion(e.motion, o, e.loop, e.blend);
  } else if (e.loop) {
    o->dispFlags |= kGmDispLoop;
  }
  if (GM_MODEL* m = o->model) {
    m->motionSpeed[0] = e.speed;
    m->blendStep = e.blendStep;
  }
}

// --- the attached part ---
void b2pPartIdle(GM_OBJ_WORK* o);
void b2pPartReactWait(GM_OBJ_WORK* o) {
  if (!gmBossIsMotionDone(o)) return;
  gmBoss2PartResume(o);
  b2pPart(o)->step = b2pPartIdle;
}
// Like b2pPartReactWait, but also drops the smoke bit, which b2pPartMain tests before it makes
// smoke for a lost body.
void b2pPartHurtWait(GM_OBJ_WORK* o) {
  if (!gmBossIsMotionDone(o)) return;
  gmBossEvents(o) &= ~kGmBoss2PartSmoke;
  gmBoss2PartResume(o);
  b2pPart(o)->step = b2pPartIdle;
}
void b2pPartIdle(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  if (!body || !(gmBossStatus(body) & kGmBoss2Touched)) return;
  // Clearing the bit makes one touch give one reaction. A touch that comes during a reaction is
  // not read until the part is idle again.
  gmBossStatus(body) &= ~kGmBoss2Touched;
  gmBoss2PartReact(o, (body->dispFlags & kGmDispMirrorX) ? 0 : 1);
  b2pPart(o)->step = b2pPartReactWait;
}
// Places the part first, then runs its step, then handles the body's requests. Requests come last
// so that the step they choose replaces whatever the running step has just set.
void b2pPartMain(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  b2pFollowModel(o, body, 2);
  GM_BOSS2_PART_WORK* w = b2pPart(o);
  if (w->step) w->step(o);
  if (!body) return;
  uint32_t& st = gmBossStatus(body);
  if (st & kGmBoss2Lost) {
    st &= ~kGmBoss2Lost;
    if (!(gmBossEvents(o) & kGmBoss2PartSmoke)) gmBossPartSmoke(o);
    // The empty step ends touch reactions, while the part goes on following node 2 because the
    // placement above is outside the step.
    w->step = gmObjNop;
  }
  if (st & kGmBoss2Hurt) {
    st &= ~kGmBoss2Hurt;
    // Row 2 is the hurt reaction. It may cut into a touch reaction, since gmBoss2PartReact refuses
    // only the row that is already playing.
    gmBoss2PartReact(o, 2);
    gmBossPartSmoke(o);
    w->step = b2pPartHurtWait;
  }
  if (st & kGmBoss2Burnt) {
    st &= ~kGmBoss2Burnt;
    b2pBurntLook(o);
  }
  // Both display bits are rewritten on each call, cleared as well as set, so the part never keeps
  // a look that the body has dropped.
  o->dispFlags = (body->dispFlags & kB2pHeld) ? (o->dispFlags | kB2pHeld) : (o->dispFlags & ~kB2pHeld);
  o->dispFlags = (st & kGmBoss2Dashing) ? (o->dispFlags | kB2pDashLook) : (o->dispFlags & ~kB2pDashLook);
}
void b2pPartStart(GM_OBJ_WORK* o) {
  if (!b2pLinked(o)) return;
  o->main2 = b2pPartMain;
  b2pPart(o)->step = b2pPartIdle;
}

// --- bombs and fragments ---
void b2pFragmentMain(GM_OBJ_WORK* o) {
  if ((o->dispFlags & kGmDispEnded) || gmViewIsOutside(o->pos.x, o->pos.y, 64, 0, 0, 0, 0)) o->flags |= kGmObjKill;
}
// Throws one piece upward from the bomb, with dir as its horizontal speed. The effect is created
// without a parent, so it gets neither position nor parent from gmBoss2EffCreate and both are
// filled in here.
void b2pFragment(GM_OBJ_WORK* bomb, GM_OBJ_WORK* body, GM_OBJ_WORK* stage, float dir) {
  GM_BOSS2_EFF_WORK* e = gmBoss2EffCreate(kGmBoss2FragmentSlot, 2, nullptr, 0, 0.0f, 0.0f, 0.0f);
  if (!e) return;
  GM_OBJ_WORK* o = &e->eff.obj;
  o->flags &= ~0x12u;
  o->moveFlags |= 0x100u;
  o->viewMargin = 64;
  const uint16_t attack[2] = {0, 6};
  const uint16_t guard[2] = {0xFFFB, 0xFFFB};
  gmObjSetHitMasks(o, attack, guard, 3);
  // Box 1 is touched only after checking that at least two boxes exist.
  if (o->boxes && o->boxCount >= 2) {
    GM_HIT_BOX& hit = o->boxes[1];
    gmHitBoxSet(&hit, -8, -8, 8, 8, hit.zMin, hit.zMax);
    hit.flags |= 0x404u;
    hit.onAttack = gmBossPartOnTouch;
    o->boxes[0].flags |= 0xC00u;
  }
  o->pos = bomb->pos;
  o->moveFlags |= 0x8090u;
  o->flags |= kGmObjNoCull;
  // The parent is the body and not the bomb, because the bomb is marked for removal in the same
  // call that throws the fragments.
  o->parent = gmObjHandle(body);
  o->speed.x = dir;
  o->speed.y = -4.0f;
  o->main2 = b2pFragmentMain;
  gmBoss2Count(o, stage);
}
// Waits until the flash reports its end, then replaces the bomb with two fragments flying apart at
// speeds 1 and -1 and an explosion effect at the same spot.
void b2pBombBlink(GM_OBJ_WORK* o) {
  GM_BOSS2_BOMB_WORK* w = b2pBomb(o);
  if (!gmObjFlashUpdate(&w->flash, o)) return;
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  GM_OBJ_WORK* stage = gmObjGet(o->owner);
  b2pFragment(o, body, stage, 1.0f);
  b2pFragment(o, body, stage, -1.0f);
  if (GM_EFF_WORK* e = gmEffSpawn(11, nullptr)) e->obj.pos = o->pos;
  o->flags |= kGmObjKill;
  gsSndPlayCue(nullptr, "Boss2_03", 0);
  // With no step left, b2pBombRun does nothing should the bomb be run again before it is removed.
  w->step = nullptr;
}
void b2pBombFuse(GM_OBJ_WORK* o) {
  GM_BOSS2_BOMB_WORK* w = b2pBomb(o);
  // Counting from 0, calls 1 to 119 return here and call 120 starts the flash.
  if (++w->counter < kB2pFuseFrames) return;
  w->counter = 0;
  w->step = b2pBombBlink;
  gmObjFlashStart(&w->flash, o, kB2pBombFlash);
  // The fuse effect is optional: if it cannot be made, the bomb still flashes and bursts. It has
  // no parent, so the position is copied once, 32 further along z.
  if (GM_BOSS2_EFF_WORK* e = gmBoss2EffCreate(kGmBoss2FuseSlot, 1, nullptr, 0, 0.0f, 0.0f, 0.0f)) {
    GM_OBJ_WORK* f = &e->eff.obj;
    f->pos = o->pos;
    f->pos.z = o->pos.z + 32.0f;
    f->main2 = gmObjKillAfterMotion;
    gmBoss2Count(f, gmObjGet(o->owner));
  }
}
// The fuse does not burn in the air; it starts when the map collision reports ground.
void b2pBombFall(GM_OBJ_WORK* o) {
  if (o->moveFlags & kGmMoveGround) b2pBomb(o)->step = b2pBombFuse;
}
void b2pBombCarried(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  b2pFollowModel(o, body, 20);
  // A bomb whose body has gone falls as if released.
  if (body && !(gmBossStatus(body) & kGmBoss2BombGo)) return;
  // The release is used up here, otherwise the next bomb would find the bit still set and fall at
  // once.
  if (body) gmBossStatus(body) &= ~kGmBoss2BombGo;
  // Gravity is added only now, because until release the position comes from node 20.
  o->moveFlags |= kGmMoveGravity;
  b2pBomb(o)->step = b2pBombFall;
}
// Spends one call on placement alone, so the release bit is first looked at on the following call.
void b2pBombAttach(GM_OBJ_WORK* o) {
  b2pFollowModel(o, gmObjGet(o->parent), 20);
  b2pBomb(o)->step = b2pBombCarried;
}
void b2pBombRun(GM_OBJ_WORK* o) {
  if (GM_OBJ_FUNC step = b2pBomb(o)->step) step(o);
}
void b2pBombStart(GM_OBJ_WORK* o) {
  if (!b2pLinked(o)) return;
  o->main2 = b2pBombRun;
  b2pBomb(o)->step = b2pBombAttach;
}

// --- effects on the body ---
void b2pMoveFxMain(GM_OBJ_WORK* o) {
  if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  // Stopping does not skip the placement below, so the effect stays on the node for as long as it
  // still exists.
  if (!body || !(gmBossStatus(body) & kGmBoss2MoveFxMade)) gmObjEffectStop(o);
  b2pFollowEffect(o, body, 2);
}
void b2pSmokeMain(GM_OBJ_WORK* o) { b2pFollowEffect(o, gmObjGet(o->parent), 2); }
// Ends a flame when its mask bit leaves the body's status or the body is gone. Until then it
// copies the body's roll, which the spin dash changes, and stays on its own node.
void b2pFlameMain(GM_OBJ_WORK* o) {
  GM_BOSS2_EFF_WORK* e = b2pEff(o);
  if (e->killAtEnd && (o->dispFlags & kGmDispEnded)) o->flags |= kGmObjKill;
  GM_OBJ_WORK* body = gmObjGet(e->body);
  if (!body || !(gmBossStatus(body) & e->mask)) gmObjEffectStop(o);
  if (body) o->angle[2] = body->angle[2];
  b2pFollowEffect(o, body, e->node);
  // Counting from 0, the 64th call shifts this flame by -4 in y. The count then becomes -1, which
  // fails the first test and keeps the shift from happening twice.
  if (e->flame3 && e->frames >= 0 && ++e->frames >= 64) {
    gmEffAddOffset(&e->eff, 0.0f, -4.0f, 0.0f);
    e->frames = -1;
  }
}
// Replaces the self-ending callback set by b2pDashEffect, so a jet lasts as long as the jets bit
// and not as long as its motion.
void b2pJetMain(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = gmObjGet(b2pEff(o)->body);
  if (!body || !(gmBossStatus(body) & kGmBoss2Jets)) o->flags |= kGmObjKill;
}

struct B2pFlame {
  int32_t slot;
  uint16_t zAngle;
  float x, y;
  int32_t node;
  int32_t killAtEnd;
};
// Nodes 8 and 11 as well as 7 and 10 form left and right pairs with mirrored offsets. 0xC001 is
// 0x3FFF negated in 16 bits, so the paired side flames turn by equal amounts in opposite
// directions.
constexpr B2pFlame kB2pFlames[7] = {
    {kGmBoss2FlameSlot, 0, 24.0f, 0.0f, 8, 1},        {kGmBoss2FlameSlot, 0, -24.0f, 0.0f, 11, 0},
    {kGmBoss2FlameSlot + 1, 0x3FFF, 0.0f, -30.0f, 3, 1}, {kGmBoss2FlameSlot + 2, 0xC001, -4.0f, 4.0f, 8, 1},
    {kGmBoss2FlameSlot + 2, 0x3FFF, 4.0f, 4.0f, 11, 0}, {kGmBoss2FlameSlot + 2, 0xC001, -4.0f, 4.0f, 7, 0},
    {kGmBoss2FlameSlot + 2, 0x3FFF, 4.0f, 4.0f, 10, 1},
};

// A dash effect of the body: descriptor entry, scale, with the bank model
// or without.
GM_EFF_WORK* b2pDashEffect(GM_OBJ_WORK* body, int32_t entry, int32_t dataSlot, float scale, bool model) {
  // The yaw follows the heading at creation, with opposite signs for the two sides.
  const uint16_t y = (body->dispFlags & kGmDispMirrorX) ? 0xC001 : 0x3FFF;
  GM_EFF_DESC row{};
  row.entry = entry;
  row.mode = 0;
  row.options = kB2pDashOptions;
  row.offset[2] = 64.0f;
  row.angle[1] = y;
  row.scale = scale;
  // This is the default ending; gmBoss2Jets overrides it afterwards, while gmBoss2DashBurst keeps
  // it.
  row.main2 = gmObjKillAfterMotion;
  row.modelEntry = model ? 5 : -1;
  row.textureEntry = -1;
  KY_ARCHIVE* archive = gmBossRowArchive();
  GM_EFF_WORK* e =
      model ? gmEffBuild(sizeof(GM_BOSS2_EFF_WORK), body, &row, archive, dataSlot, kGmBoss2BankTexBundleSlot,
                         kGmBoss2BankTexListSlot, kGmBoss2BankModelFileSlot, kGmBoss2BankModelSlot)
            : gmEffBuild(sizeof(GM_BOSS2_EFF_WORK), body, &row, archive, dataSlot, kGmBoss2TexBundleSlot,
                         kGmBoss2TexListSlot, 0, 0);
  if (!e) return nullptr;
  b2pEff(&e->obj)->body = gmObjHandle(body);
  gmBoss2Count(&e->obj, gmBoss2StageOf(body));
  return e;
}

// A debris piece: the pinned child and its frame count.
struct B2pDebris {
  // This must stay the first member, because b2pDebrisMatrix casts the object pointer straight to
  // B2pDebris.
  GM_BOSS_PIN_CHILD_WORK pin;
  int32_t frames;
};
// Wraps the normal matrix build to count the piece's life: the 100th build marks it for removal.
void b2pDebrisMatrix(GM_OBJ_WORK* o) {
  gmBossPinChildBuildMatrix(o);
  if (++reinterpret_cast<B2pDebris*>(o)->frames >= kB2pDebrisLife) o->flags |= kGmObjKill;
}

}  // namespace

// Builds the part without a model if the models are not loaded, which is why later code tests
// o->model. Gravity is taken off because the body's node decides the position.
GM_OBJ_WORK* gmBoss2PartCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS2_PART_WORK), kB2pPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_BOSS2_PART_WORK* w = b2pPart(o);
  if (gmBoss2Models) {
    gmObjAttachModel(&w->modelBuf, o, &gmBoss2Models[2]);
    gmModelLoadMotion(nullptr, o->model, 0, 1, gmResSlot(kGmBoss2PartMotionSlot), nullptr, 0, 64, 16);
    o->model->blendStep = 0.125f;
  }
  o->dispFlags |= kB2pDisp;
  o->flags |= kGmObjNoCull;
  for (GM_HIT_BOX& b : so->box) b.flags |= 0xC00u;
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | 0x1100u;
  o->dispFlags |= kB2pDispFollow;
  so->stageFlags |= kB2pNoTarget;
  // No reaction has this row, so the first one asked for cannot be mistaken for one already
  // playing.
  w->row = -1;
  o->main2 = b2pPartStart;
  return o;
}

// Starts reaction row 0, 1 or 2 and marks the motion as the part's own. The same row is ignored
// while it plays, but a different row interrupts it; once gmBoss2PartResume has cleared the mark,
// the same row can play again.
void gmBoss2PartReact(GM_OBJ_WORK* part, int32_t row) {
  if (!part || row < 0 || row > 2) return;
  GM_BOSS2_PART_WORK* w = b2pPart(part);
  if (w->row == row && (gmBossEvents(part) & kGmBoss2PartOwn)) return;
  gmBossEvents(part) |= kGmBoss2PartOwn;
  w->row = row;
  b2pPlayEntry(part, gmBoss2PartMotions[row]);
}

// Hands the motion back to the body: the part takes the second column of the body's current motion
// row. The ownership bit is cleared first, so that happens even when the body is gone or its row
// is out of range.
void gmBoss2PartResume(GM_OBJ_WORK* part) {
  gmBossEvents(part) &= ~kGmBoss2PartOwn;
  GM_OBJ_WORK* body = gmObjGet(part->parent);
  if (!body) return;
  const int32_t row = gmBoss2Body(body)->motionRow;
  if (row < 0 || row >= kGmBoss2MotionRows) return;
  const GM_BOSS2_MOTION& e = gmBoss2Motions[row][1];
  part->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmBossSetMotion(e.motion, part, e.loop, 1);
  // Copying the frame puts the part at the same point of the motion as the body instead of at its
  // start.
  if (part->model && body->model) part->model->motionFrame[0] = body->model->motionFrame[0];
}

GM_OBJ_WORK* gmBoss2BombCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS2_BOMB_WORK), kB2pPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_BOSS2_BOMB_WORK* w = b2pBomb(o);
  if (gmBoss2Models) {
    gmObjAttachModel(&w->modelBuf, o, &gmBoss2Models[0]);
    o->model->blendStep = 0.125f;
  }
  GM_HIT_BOX& hit = so->box[1];
  // Only box 1, 16 by 16 around the centre, deals the hit; boxes 0 and 2 are disabled below.
  gmHitBoxSet(&hit, -8, -8, 8, 8, hit.zMin, hit.zMax);
  hit.flags |= kGmHitActive | kGmHitOnce;
  hit.onAttack = gmBossPartOnTouch;
  o->dispFlags |= 0x400000u;
  so->stageFlags |= kB2pNoTarget;
  so->box[0].flags |= kGmHitDisabled;
  so->box[2].flags |= kGmHitDisabled;
  o->dispFlags |= kB2pDispFollow;
  o->moveFlags &= ~0x100u;
  // The map box is 8 wide and 14 high, narrower than the hit box, and it is what lets the falling
  // bomb find ground.
  o->mapBox[0] = -4;
  o->mapBox[1] = -8;
  o->mapBox[2] = 4;
  o->mapBox[3] = 6;
  o->main2 = b2pBombStart;
  return o;
}

// With a parent the effect takes its handle, position and the follow options; without one the
// caller must set the position. The body handle and mask stay unset, so callers that use
// b2pFlameMain must fill them in. Returns null if the build fails.
GM_BOSS2_EFF_WORK* gmBoss2EffCreate(int32_t slot, int32_t blend, GM_OBJ_WORK* parent, uint16_t zAngle, float x,
                                    float y, float z) {
  GM_EFF_DESC row{};
  row.mode = blend;
  row.scale = 1.0f;
  row.modelEntry = -1;
  row.textureEntry = -1;
  GM_EFF_WORK* made = gmEffBuild(sizeof(GM_BOSS2_EFF_WORK), parent, &row, nullptr, slot, kGmBoss2TexBundleSlot,
                                 kGmBoss2TexListSlot, 0, 0);
  if (!made) return nullptr;
  GM_BOSS2_EFF_WORK* e = b2pEff(&made->obj);
  e->node = -1;
  int32_t options = 0;
  if (parent) {
    made->obj.parent = gmObjHandle(parent);
    made->obj.pos = parent->pos;
    options = kB2pFollowOptions;
  }
  made->inst.angle[0] = 0;
  made->inst.angle[1] = 0;
  made->inst.angle[2] = zAngle;
  gmEffAddOffset(made, x, y, z);
  gmEffSetMode(made, blend, options | 1);
  return e;
}

// The body's MoveFxMade bit must be set by the time the effect first runs, or b2pMoveFxMain stops
// it at once.
void gmBoss2MoveEffect(GM_OBJ_WORK* body) {
  GM_EFF_WORK* e = gmEffSpawnBoss(4, body);
  if (!e) return;
  gmEffAddOffset(e, 0.0f, 0.0f, -30.0f);
  e->obj.main2 = b2pMoveFxMain;
}

void gmBoss2Flames(GM_OBJ_WORK* body) {
  GM_OBJ_WORK* stage = gmBoss2StageOf(body);
  for (const B2pFlame& f : kB2pFlames) {
    GM_BOSS2_EFF_WORK* e = gmBoss2EffCreate(f.slot, 2, body, f.zAngle, f.x, f.y, 0.0f);
    // A flame that cannot be made is skipped and the others still appear.
    if (!e) continue;
    e->body = gmObjHandle(body);
    e->node = f.node;
    e->mask = kGmBoss2Flames;
    e->killAtEnd = f.killAtEnd;
    e->flame3 = f.node == 3;
    e->eff.obj.main2 = b2pFlameMain;
    gmBoss2Count(&e->eff.obj, stage);
  }
  // Must be set in this same call: the flames test this bit whenever they run and would stop
  // themselves without it.
  gmBossStatus(body) |= kGmBoss2Flames;
}

void gmBoss2Jets(GM_OBJ_WORK* body) {
  uint32_t& st = gmBossStatus(body);
  // The bit doubles as a guard against a second pair of jets while the first is still burning.
  if (st & kGmBoss2Jets) return;
  st |= kGmBoss2Jets;
  if (GM_EFF_WORK* a = b2pDashEffect(body, 11, kGmBoss2DashSlot, 3.2f, true)) a->obj.main2 = b2pJetMain;
  if (GM_EFF_WORK* b = b2pDashEffect(body, 12, kGmBoss2DashSlot + 1, 1.0f, false)) b->obj.main2 = b2pJetMain;
}

void gmBoss2DashBurst(GM_OBJ_WORK* body) { b2pDashEffect(body, 13, kGmBoss2DashSlot + 2, 3.2f, true); }

void gmBoss2Smokes(GM_OBJ_WORK* body) {
  for (int32_t id : {5, 3}) {
    GM_EFF_WORK* e = gmEffSpawnBoss(id, body);
    if (!e) continue;
    gmEffAddOffset(e, 0.0f, 0.0f, -32.0f);
    e->obj.main2 = b2pSmokeMain;
  }
}

// Turns nodes 6 to 15 into falling pieces. Each piece is pinned to an override entry, so the
// body's own node is drawn where the piece goes.
void gmBoss2Debris(GM_OBJ_WORK* body) {
  GM_BOSS2_WORK* b = gmBoss2Body(body);
  GM_VEC3 speed{};
  for (int32_t n = 6; n <= 15; ++n) {
    const int32_t src = gmBoss2NodeEntry(body, n);
    const int32_t dst = b->overrides.capacity ? b->overrideEntry[n - 3] : -1;
    // Nodes 7, 8, 10 and 11 keep the speed drawn before them, so 6 to 8 fly as one group and 9 to
    // 11 as another, while 12 to 15 each get their own.
    if (n != 7 && n != 8 && n != 10 && n != 11) {
      int32_t a = int32_t(gmRand() % 30u) + 45;
      // The angle a is 45 to 74 degrees. With a = 45 the direction is 135 degrees, a speed of
      // about (-0.71, -0.71), up and left; negated, it is 45 degrees, up and right.
      if (n == 6 || n == 12 || n == 14) a = -a;
      const QX_ANGLE angle = qxTruncInt(float(a + 90) * kGmBoss2Degree);
      speed = GM_VEC3{qxCosAngle(angle), -qxSinAngle(angle), 0.0f};
    }
    // Tested after the speed is drawn, so a missing node 6 or 9 still gives its group a direction.
    if (src < 0 || dst < 0) continue;
    GM_BOSS_PIN_CHILD_WORK* pin =
        gmBossPinChildCreate(body, &b->overrides, dst, &b->nodeTable, src, sizeof(B2pDebris));
    if (!pin) continue;
    GM_OBJ_WORK* o = &pin->eff.obj;
    GM_BOSS_NODE_OVERRIDE_ENTRY& t = b->overrides.entries[dst];
    t.mode = kGmBossOverrideReplace;
    t.flags &= ~kGmBossOverrideRelative;
    gmBossPinChildFollowNode(o);
    o->moveFlags |= kGmMoveGravity;
    pin->enabled = 1;
    // Replaces the matrix callback with the one that also counts down the piece's life.
    pin->matrixCb = b2pDebrisMatrix;
    o->speed = speed;
  }
}

