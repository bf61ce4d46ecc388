/*
 * Runs a branch that swings between two resting poses, and a plain vine, from both of which
 * players can hang. Touching the branch's switch box starts a swing; the end of a swing's frame
 * range leads into the other pose, where the box is active again on the opposite side. Node
 * matrices captured while the models are drawn feed the next update, which derives the branch's
 * tilt and two moving grab boxes from them. Hits on these boxes hang airborne players from the
 * branch, while grounded players are made to slide along it. The pose is kept in the event record
 * so that a recreated branch takes it up again.
 */
#include "game/gimmicks/zone/gmGmkSandBranch.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSecondModel.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelNode.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// One stretch of animation: motion0 is for the main model and motion1 for the second, over the
// same frame range.
struct BranchRow {
  int32_t motion0, motion1;
  float start, end;
};
// The order matters to branchRest and branchSwing: 0 rests in pose A, 1 swings from A to B, 2
// rests in B and 3 swings from B to A.
constexpr BranchRow kBranchRows[4] = {{0, 4, 0.0f, 29.0f}, {1, 5, 30.0f, 88.0f}, {2, 6, 90.0f, 119.0f},
                                      {3, 7, 120.0f, 178.0f}};
constexpr int32_t kBranchHangState = 161;
constexpr uint32_t kBranchLinked = 0x400, kBranchLinkedTouch = 0x40000;
constexpr uint32_t kBranchSprayStop = 0x1300400;
constexpr uint32_t kBranchSolidBorrowed = 0x8000000;
constexpr float kBranchSlideExact = 1.1920929e-7f;

GM_GMK_SAND_BRANCH* branchOf(GM_OBJ_WORK* o) { return gmGmkWork<GM_GMK_SAND_BRANCH>(o); }

bool branchHasMotion(const GM_GMK_SAND_BRANCH* w) { return w->so.obj.model && w->so.obj.model->motion; }

// Writes the frame to both models and to the branch's own counter, so the two stay in step and the
// counter is right when no motion is bound.
void branchSetFrame(GM_GMK_SAND_BRANCH* w, float f) {
  w->frame = f;
  if (GM_MODEL* m = w->so.obj.model) m->motionFrame[0] = f;
  w->second.motionFrame[0] = f;
}

void branchSetRow(GM_GMK_SAND_BRANCH* w, int row) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const BranchRow& r = kBranchRows[row];
  gmGmkSetMotion(o, r.motion0, true);
  if (gmGmkSecondModelLive(&w->second)) {
    w->second.motionId[0] = uint32_t(kyMotionId(0, r.motion1));
  }
  // The end test in branchMain compares with these, so the range and the frame must change
  // together; a frame left from another row could end the new one at once.
  w->start = r.start;
  w->end = r.end;
  branchSetFrame(w, r.start);
}

void branchSwitchAt(GM_GMK_SAND_BRANCH* w, bool poseB) {
  GM_HIT_BOX& b = w->switchBox;
  // The side also stores the pose: the box covers x 66 to 84 in pose A and -84 to -66 in pose B,
  // and gmGmkSandBranchSwitchHit tells them apart by the sign of xMax.
  gmHitBoxSet(&b, poseB ? -84 : 66, 18, poseB ? -66 : 84, 32, -500, 500);
  b.flags |= kGmHitActive;
}

// The high byte holds 1 for pose A and 2 for pose B, with 0 meaning that the branch has not swung
// yet. The low byte is kept.
void branchRecordPose(GM_GMK_SAND_BRANCH* w, uint8_t pose) {
  if (GM_EVT_REC* rec = w->so.rec) rec->last = uint16_t((rec->last & 0xFF) | (uint16_t(pose) << 8));
}

void branchRest(GM_GMK_SAND_BRANCH* w, bool poseB) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  branchSetRow(w, poseB ? 2 : 0);
  branchSwitchAt(w, poseB);
  w->onEnd = gmGmkSandBranchLoop;
  // Set only by a swing, so the landing sound is played after a movement and not when a branch is
  // created in pose B.
  if (o->word[0].i) {
    o->word[0].i = 0;
    gsSndPlayCue(nullptr, "SandBranch03", 0);
  }
}

void branchSwing(GM_GMK_SAND_BRANCH* w, bool toB) {
  branchSetRow(w, toB ? 1 : 3);
  // With the switch box off, a swing cannot be started again or reversed until branchRest puts the
  // box back.
  w->switchBox.flags &= ~kGmHitActive;
  w->onEnd = toB ? gmGmkSandBranchRestB : gmGmkSandBranchRestA;
  // The target pose is stored as soon as the swing begins, so a branch removed halfway comes back
  // in the pose it was heading for.
  branchRecordPose(w, toB ? 2 : 1);
  gmGmkObj(w)->word[0].i = 1;
}

// Common settings for a box that takes hits but deals none. It does not touch the active flag or
// the extents; callers set these, and may override masks afterwards.
void branchHitBox(GM_HIT_BOX* b, GM_OBJ_WORK* owner, GM_HIT_FUNC onDefence) {
  b->owner = owner;
  b->attackMask = 0;
  b->strength = 0;
  b->guardMask = 0xFFFE;
  b->resistance = 0;
  b->group = 2;
  b->hitGroups = 3;
  b->onAttack = nullptr;
  b->onDefence = onDefence;
}

// A drop box below node matrix m, d - lo .. d + hi wide, when the node lies
// below the branch's origin; off otherwise.
void branchDropBox(GM_GMK_SAND_BRANCH* w, GM_HIT_BOX* b, const KY_MATRIX& m, float lo, float hi) {
  const GM_OBJ_WORK* o = gmGmkObj(w);
  const float d = m.m[12] - o->pos.x;
  // The matrix has y pointing up and the game has y pointing down, hence the minus sign. For
  // dropA, a node 40 right of the origin and 50 below it gives a box of x 36 to 52 and y 0 to 50.
  const float h = -m.m[13] - o->pos.y;
  if (h > 0.0f) {
    gmHitBoxSet(b, int16_t(d - lo), 0, int16_t(d + hi), int16_t(h), -500, 500);
    b->flags |= kGmHitActive;
  } else {
    b->flags &= ~kGmHitActive;
  }
}

void branchMain(GM_OBJ_WORK* o) {
  GM_GMK_SAND_BRANCH* w = branchOf(o);
  // The callback may choose another row, so it runs before anything else. Rest rows jump back to
  // their start here, and swings enter the next rest.
  if (gmGmkSandBranchFrame(w) >= w->end && w->onEnd) w->onEnd(w);
  // The tilt from the tip's x axis.
  const float m00 = w->node[0].m[0], m01 = w->node[0].m[1];
  const float len = std::sqrt(m00 * m00 + m01 * m01);
  // Dividing by the length removes the scale, and a zero axis gives no tilt instead of a division
  // by zero. Tilts to one side wrap to 0x8000 and above, which gmGmkSandBranchSlideHit reads as
  // the backward direction.
  w->tilt = len > 0.0f ? uint16_t(gmGmkAsinAngle(-m01 / len)) : 0;
  branchDropBox(w, &w->dropA, w->node[1], 4.0f, 12.0f);
  branchDropBox(w, &w->dropB, w->node[2], 12.0f, 4.0f);
  // Without a motion the branch counts its rows' frames itself.
  if (!branchHasMotion(w)) w->frame += gmObjSys.timeStep;
}

void branchCollide(GM_OBJ_WORK* o) {
  if ((o->flags & (kGmObjKill | kGmObjKillNext | kGmObjDefeated)) || !(gmObjSys.sysFlags & kGmSysHitPass)) return;
  GM_GMK_SAND_BRANCH* w = branchOf(o);
  // These three boxes lie outside the stage object's own box array, so they are registered here by
  // hand.
  for (GM_HIT_BOX* b : {&w->switchBox, &w->dropA, &w->dropB}) {
    if (!(b->flags & kGmHitActive)) continue;
    // Their coordinates already carry the side they are on, so a mirror flag would move them to
    // the wrong one.
    b->flags &= ~(kGmHitMirrorX | kGmHitMirrorY);
    b->owner = o;
    gmHitBoxRegister(b);
  }
}

// The models' node hooks (game thread, every posed draw).
void branchTipHook(KY_MOTION* motion, QX_OBJECT* obj, void* arg) {
  auto* w = static_cast<GM_GMK_SAND_BRANCH*>(arg);
  // The tip's matrix is what branchMain turns into the tilt.
  gmModelNodePosed(&w->node[0], motion, obj, kGmGmkSandBranchTipNode);
}

void branchEndHook(KY_MOTION* motion, QX_OBJECT* obj, void* arg) {
  auto* w = static_cast<GM_GMK_SAND_BRANCH*>(arg);
  // These two nodes carry the drop boxes A and B.
  gmModelNodePosed(&w->node[1], motion, obj, kGmGmkSandBranchNodeA);
  gmModelNodePosed(&w->node[2], motion, obj, kGmGmkSandBranchNodeB);
}

void branchDraw(GM_OBJ_WORK* o) {
  GM_GMK_SAND_BRANCH* w = branchOf(o);
  gmObjDraw(o);
  // The extra models take over just these two display bits from the object; their other flags are
  // fixed.
  const uint32_t carried = o->dispFlags & 0x30u;
  if (gmGmkSecondModelLive(&w->second)) {
    uint32_t flags = 0x400000u | carried;
    gmModelDraw(&o->pos, &w->second, o->angle, &o->scale, &flags);
  }
  if (gmGmkSecondModelLive(&w->third)) {
    uint32_t flags = 0x400004u | carried;
    gmModelDraw(&o->pos, &w->third, o->angle, &o->scale, &flags);
  }
}

void branchDestroy(GS_TASK_HEAD* head) {
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  if (!o) {
    gmStageObjRelease(head);
    return;
  }
  GM_GMK_SAND_BRANCH* w = branchOf(o);
  gmGmkSandBranchDestroy(head, w->second, w->third);
}

void branchMarkOther(GM_PLY_WORK* p) {
  // Called when a player who is linked to the other touches the branch: the linked player is not
  // hung, and the partner gets the touch bit instead.
  if (GM_PLY_WORK* other = gmPlyOtherPlayer(p)) other->mode |= kBranchLinkedTouch;
}

// The spray ends when its player stops, goes or is taken up otherwise.
void branchSprayMain(GM_OBJ_WORK* e) {
  GM_OBJ_WORK* po = gmObjGet(e->parent);
  // The spray lives on while its parent is a player with none of the stop bits set and is still
  // moving sideways.
  if (po && po->kind == kGmObjKindPlayer && !(gmPlyWork(po)->status & kBranchSprayStop) && po->speed.x != 0.0f) {
    return;
  }
  gmObjEffectStop(e);
  e->flags &= ~kGmObjFollowParent;
  // Clearing main makes the ending run once; the object then stays in place while its effect
  // fades.
  e->main = nullptr;
  gmGmkCueRelease(&e->cue);
  // A bare carrier (no effect data) has nothing left to show.
  if (!e->effect) e->flags |= kGmObjKill;
}

void branchSpray(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffSpawnZone(28, &p->obj, 2);
  // Without its effect data the spray is a bare carrier: its cue still has
  // to end with the slide.
  if (!e) {
    e = gmEffCreate(sizeof(GM_EFF_WORK), &p->obj);
    if (e) e->obj.flags |= kGmObjFollowParent;
  }
  if (!e) return;
  e->obj.main = branchSprayMain;
  gmGmkCuePlay(&e->obj, "SandBranch04");
}

}  // namespace

float gmGmkSandBranchFrame(const GM_GMK_SAND_BRANCH* w) {
  return branchHasMotion(w) ? w->so.obj.model->motionFrame[0] : w->frame;
}

// Serves as the end callback of both rest rows, which makes them repeat.
void gmGmkSandBranchLoop(GM_GMK_SAND_BRANCH* w) { branchSetFrame(w, w->start); }
void gmGmkSandBranchRestA(GM_GMK_SAND_BRANCH* w) { branchRest(w, false); }
void gmGmkSandBranchRestB(GM_GMK_SAND_BRANCH* w) { branchRest(w, true); }
void gmGmkSandBranchSwingAB(GM_GMK_SAND_BRANCH* w) { branchSwing(w, true); }
void gmGmkSandBranchSwingBA(GM_GMK_SAND_BRANCH* w) { branchSwing(w, false); }

GM_OBJ_WORK* gmGmkSandBranchCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_SAND_BRANCH* w = gmGmkCreate<GM_GMK_SAND_BRANCH>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->task->destroy = branchDestroy;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSandBranchModelSlot, &count);
  // The update can run before the first draw has filled these matrices; identity gives it a tilt
  // of 0.
  for (KY_MATRIX& m : w->node) qxMatrixIdentity(&m);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 0, -1)) {
    gmGmkBindSlotMotions(m, kGmGmkSandBranchMotionSlot);
    gmGmkBindSlotMatAnims(m, kGmGmkSandBranchMatSlot);
    gmGmkSelectMatAnim(m, 0);
    m->preDrawCb = branchTipHook;
    m->preDrawArg = w;
  }
  o->pos.z = gmDepthEntry(4);
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  o->dispFlags |= 0x400000u;
  // Box 0 hangs players from the middle of the branch, box 2 catches those sliding along its full
  // width, and box 1 is not used.
  branchHitBox(&w->so.box[0], o, gmGmkSandBranchHangHit);
  gmHitBoxSet(&w->so.box[0], -16, -64, 16, -16, -500, 500);
  w->so.box[0].flags |= kGmHitActive;
  gmGmkBoxOff(o, 1);
  branchHitBox(&w->so.box[2], o, gmGmkSandBranchSlideHit);
  gmHitBoxSet(&w->so.box[2], -96, -42, 96, 24, -500, 500);
  w->so.box[2].flags |= kGmHitActive;
  w->switchBox = GM_HIT_BOX{};
  branchHitBox(&w->switchBox, o, gmGmkSandBranchSwitchHit);
  // Overrides the mask and resistance that branchHitBox has just set, so it must follow that call.
  w->switchBox.guardMask = 0xFFFD;
  w->switchBox.resistance = 1;
  for (GM_HIT_BOX* b : {&w->dropA, &w->dropB}) {
    *b = GM_HIT_BOX{};
    branchHitBox(b, o, gmGmkSandBranchHangHit);
    // The drop boxes share the hang callback, but the accept test first decides whether a player
    // may grab them during a swing.
    b->accept = gmGmkSandBranchDropAccept;
  }
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.flags |= kBranchSolidBorrowed;
  s.boxLeft = -96;
  s.boxTop = -9;
  s.width = 192;
  s.height = 8;
  gmGmkSolidBlock(&s);
  o->collide = branchCollide;
  o->main2 = branchMain;
  o->draw = branchDraw;
  if (gmGmkSecondModel(&w->second, set, count, 1, kGmGmkSandBranchMatSlot, 1, kGmGmkSandBranchMotionSlot, 0)) {
    w->second.preDrawCb = branchEndHook;
    w->second.preDrawArg = w;
  }
  // Starting from the stage frame keeps this animation in phase with others that do the same,
  // whenever the branch is created.
  if (gmGmkSecondModel(&w->third, set, count, 3, kGmGmkSandBranchMatSlot, 3)) gmGmkMatAnimAt(&w->third, float(uint32_t(gmStageFrame)));
  const uint8_t pose = rec ? uint8_t(rec->last >> 8) : 0;
  // A stored pose wins over the record's flag: 2 gives B, 1 gives A, and 0 falls back to bit 0 of
  // the flags. Without a record the branch starts in A.
  if (pose == 2 || (pose == 0 && rec && (rec->flags & 0x1))) {
    gmGmkSandBranchRestB(w);
  } else {
    branchSetRow(w, 0);
    branchSwitchAt(w, false);
    w->onEnd = gmGmkSandBranchLoop;
  }
  gmGmkCuePlay(o, "SandBranch01");
  return o;
}

// The vine uses model 2 of the branch's set and one box, 16 wide and reaching 64 down from its
// origin. It has no update of its own; everything happens in the shared hang callback.
GM_OBJ_WORK* gmGmkSandVineCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_SAND_VINE* w = gmGmkCreate<GM_GMK_SAND_VINE>(rec, x, y);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkSandBranchModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, 2, -1)) {
    gmGmkBindSlotMatAnims(m, kGmGmkSandBranchMatSlot);
    gmGmkSelectMatAnim(m, 2);
    gmGmkMatAnimAt(m, float(uint32_t(gmStageFrame)));
  }
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  o->dispFlags |= 0x400000u | kGmDispLoop;
  o->pos.z = gmDepthEntry(4);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  GM_HIT_BOX& b = w->so.box[2];
  branchHitBox(&b, o, gmGmkSandBranchHangHit);
  gmHitBoxSet(&b, -8, 0, 8, 64, -500, 500);
  b.flags = (b.flags & ~0x10300u) | kGmHitActive;
  o->main2 = nullptr;
  return o;
}

void gmGmkSandBranchSwitchHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_SAND_BRANCH* w = branchOf(o);
  // If both players touch the box in the same pass, the first hit starts the swing and clears the
  // flag, and the second is ignored here.
  if (!(w->switchBox.flags & kGmHitActive)) return;
  if (w->switchBox.xMax <= 0) {
    gmGmkSandBranchSwingBA(w);
  } else {
    gmGmkSandBranchSwingAB(w);
  }
  gsSndPlayCue(nullptr, "SandBranch02", 0);
}

int gmGmkSandBranchDropAccept(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return 0;
  // An active switch box means that the branch is at rest. During a swing only players who are
  // already hanging are accepted, so nobody can newly grab a moving end.
  return (branchOf(o)->switchBox.flags & kGmHitActive) || gmPlyWork(po)->state == kBranchHangState ? 1 : 0;
}

void gmGmkSandBranchHangHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  // Grounded players are left to gmGmkSandBranchSlideHit, which in turn hangs only those on the
  // ground.
  if (gmPlyOnGround(p)) return;
  if (p->mode & kBranchLinked) {
    branchMarkOther(p);
    return;
  }
  if (gmGmkType(o) == kGmGmkSandVineType && p->state != kBranchHangState) {
    const float centre = 0.5f * float(own->xMin + own->xMax);
    // Eases the player toward the vine's centre by half the distance: one standing 6 units to the
    // right is moved by -3. Once hanging, the player is no longer pulled.
    po->rideDisp.x += (centre + o->pos.x - po->pos.x) * 0.5f;
  }
  // The height at which the top of the player's box lies one unit below the bottom of this box.
  // With the branch at y 500, yMax -16 and yMin -20 it is 505, which puts the player's top at 485.
  const float barY = o->pos.y + float(own->yMax) - float(other->yMin) + 1.0f;
  gmGmkPly().barHang(p, o, kGmGmkSandBranchBarSpeed, int16_t(-0x8000), barY, o->pos.x + float(own->xMin),
                     o->pos.x + float(own->xMax));
}

void gmGmkSandBranchSlideHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_GMK_SAND_BRANCH* w = branchOf(o);
  GM_PLY_WORK* p = gmPlyWork(po);
  const GM_HIT_BOX& hang = w->so.box[0];
  const bool forward = w->tilt < 0x8000;
  // Uses the middle hang box as the limit. On a forward tilt the player's right edge must have
  // reached that box's left side; on a backward tilt the left edge must still be short of its
  // right side.
  const bool on = forward ? po->pos.x + float(other->xMax) >= o->pos.x + float(hang.xMin)
                          : po->pos.x + float(other->xMin) < o->pos.x + float(hang.xMax);
  const float barY = o->pos.y + float(own->yMax);
  const bool hangsHere = p->state == kBranchHangState && gmObjGet(p->holder) == o;
  if (!on) {
    // Besides holding this branch, the player must be on the slide's bar height; someone hanging
    // from another of its boxes has a different height and is left alone.
    if (!hangsHere || p->reaction[0] != barY) return;
    if (gmPlyOnGround(p)) {
      gmGmkPly().land(p);
      gmGmkPly().changeState(p, 0);
    } else {
      gmGmkPly().changeState(p, 16);
    }
    return;
  }
  if (!gmPlyOnGround(p)) return;
  if (p->mode & kBranchLinked) {
    branchMarkOther(p);
    return;
  }
  // The callback runs again while the contact lasts, so this keeps the spray from being spawned
  // more than once for a slide.
  const bool sliding = p->state == kBranchHangState && std::fabs(p->reaction[0] - barY) <= kBranchSlideExact;
  if (!sliding) branchSpray(p);
  // The two directions mirror each other: a tilt of 0x0800 gives 0x4900, and 0xF800 gives 0xB700,
  // which is -0x4900 as a signed angle.
  const int16_t angle = int16_t(forward ? uint16_t(w->tilt + 0x4100) : uint16_t(w->tilt - 0x4100));
  gmGmkPly().barHang(p, o, kGmGmkSandBranchBarSpeed, angle, barY, o->pos.x + float(own->xMin),
                     o->pos.x + float(own->xMax));
}
