/*
 * Runs the script commands that place, pose, animate and show the stage's tornado and let it carry
 * players. The tornado is looked up again on every use through gmGmkTornado, so no pointer to it
 * is kept between calls. Object fields such as position, speed and display bits are reached
 * through tornado(), and motion, node and matrix data through body(); both point into the same
 * record, so one is null exactly when the other is. Vector setters pass their words through the
 * checked readers, and a refused value still lets the script continue. The scroll pair works on
 * flag words of the stage and needs no tornado.
 */
#include "script/game/gmScriptCmdTornado.h"

#include <cstring>

#include "framework/kyMotion.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjHandle.h"
#include "game/player/react/gmPlyReactTornado.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "script/game/gmScriptCmdEvent.h"
#include "script/game/gmScriptObjWords.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

namespace {

constexpr uint32_t kTornadoHidden = kGmDispHidden;
constexpr uint32_t kTornadoHeld = kGmDispHeld;
constexpr uint32_t kTornadoLoop = kGmDispLoop;
constexpr uint32_t kTornadoMotionEnd = 0xC;  // hold and ended, cleared before a new motion
constexpr int32_t kNodeSelf = -1;

GM_OBJ_WORK* tornado() {
  GM_GMK_TORNADO* w = gmGmkTornado();
  return w ? &w->so.obj : nullptr;
}

// The tornado's body model (its own record; the object's model link stays
// empty, the tornado draws its models itself).
GM_MODEL* body() {
  GM_GMK_TORNADO* w = gmGmkTornado();
  return w ? &w->model : nullptr;
}

// The node the arguments name: node 0 for a name, else the index.
int32_t nodeOf(const ER_VM_ARGS& args, uint32_t nameWord, uint32_t indexWord) {
  // A name is not compared with the model's nodes: an address that maps to words gives node 0,
  // whatever it spells. The index word, and with it -1 for the tornado itself, counts only when
  // the name is null.
  return gmScriptArgAddress(args.machine, args.U(nameWord)).words ? 0 : args.I(indexWord);
}

// The model file's node records and their number (none before the build).
const QX_NODE* fileNode(const GM_MODEL* m, int32_t node) {
  const QX_OBJECT* obj = m ? m->modelObj : nullptr;
  // Index -1 is refused here too, so callers must handle kNodeSelf before they ask for a node
  // record.
  if (!obj || node < 0 || node >= obj->nodeCount) return nullptr;
  return &obj->nodes.get()[node];
}

// The posed node, when the model has been posed.
const QX_NODE_TRS* posedNode(const GM_MODEL* m, int32_t node, bool* posed) {
  // The posed flag lets the caller tell two kinds of null apart: a model not posed yet, where the
  // file's node may stand in, and a posed model without such a node, where it may not.
  const KY_MOTION* motion = m ? m->motion : nullptr;
  *posed = motion && motion->finalPose;
  // The order of the tests matters: posed being true already proves that motion is not null, so
  // its nodeCount can be read.
  if (!*posed || node < 0 || node >= motion->nodeCount) return nullptr;
  return &motion->finalPose[node];
}

void putQuat(const ER_VM_ARGS& args, uint32_t first, const QX_QUATERNION& q) {
  args.SetF(first, q.x);
  args.SetF(first + 1, q.y);
  args.SetF(first + 2, q.z);
  args.SetF(first + 3, q.w);
}

void setDisp(uint32_t bit, bool on) {
  if (GM_OBJ_WORK* o = tornado()) gmScriptSetBits(o->dispFlags, bit, on);
}

// Answers false without a tornado as well as for a clear bit. A getter that reports a clear bit as
// 1 must therefore test tornado() itself, or a missing tornado would count as shown or running.
bool dispSet(uint32_t bit) {
  const GM_OBJ_WORK* o = tornado();
  return o && (o->dispFlags & bit);
}

}  // namespace

ER_VM_RESULT gmScriptCmdTorNodePos(CServiceGameMain&, ER_VM_ARGS& args) {
  GM_OBJ_WORK* o = tornado();
  if (!o) return ER_VM_CONTINUE;
  // The node words follow directly after the three result words 0-2, so writing the answer does
  // not overwrite the arguments.
  const int32_t node = nodeOf(args, 3, 4);
  GM_VEC3 at{};
  if (node == kNodeSelf) {
    at = o->pos;
  } else {
    bool posed;
    if (const QX_NODE_TRS* trs = posedNode(body(), node, &posed)) {
      // The node's translation is copied as it stands in the pose; the tornado's own position is
      // not added to it.
      at = GM_VEC3{trs->translation.x, trs->translation.y, trs->translation.z};
    } else if (!posed) {
      // Reached only while the model has no pose. A bad index on a posed model skips this and
      // leaves the vector at zero.
      if (const QX_NODE* n = fileNode(body(), node))
        at = GM_VEC3{n->translation[0], n->translation[1], n->translation[2]};
    }
  }
  gmScriptPutVec(args, 0, &at);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorPosSet(CServiceGameMain&, ER_VM_ARGS& args) {
  // A word that is no finite number leaves the old position whole, since the three words are
  // checked before any of them is stored.
  if (GM_OBJ_WORK* o = tornado()) gmScriptTakeVec(args, 0, kErFloatWorld, "0x0D1 tornado position", &o->pos);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorSpeedGet(CServiceGameMain&, ER_VM_ARGS& args) {
  if (GM_OBJ_WORK* o = tornado()) gmScriptPutVec(args, 0, &o->speed);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorSpeedSet(CServiceGameMain&, ER_VM_ARGS& args) {
  if (GM_OBJ_WORK* o = tornado()) gmScriptTakeVec(args, 0, kErFloatSpeed, "0x0D3 tornado speed", &o->speed);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorShownGet(CServiceGameMain&, ER_VM_ARGS& args) {
  // The bit means hidden, so the answer is its inverse, and the separate tornado() test makes a
  // missing tornado answer 0.
  args.Set(0, tornado() && !dispSet(kTornadoHidden) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorShow(CServiceGameMain&, ER_VM_ARGS& args) {
  // Word 0 not 0 means show, which clears the hidden bit; 0 sets it.
  setDisp(kTornadoHidden, args.U(0) == 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorScaleGet(CServiceGameMain&, ER_VM_ARGS& args) {
  if (GM_OBJ_WORK* o = tornado()) gmScriptPutVec(args, 0, &o->scale);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorScaleSet(CServiceGameMain&, ER_VM_ARGS& args) {
  if (GM_OBJ_WORK* o = tornado()) gmScriptTakeVec(args, 0, kErFloatScale, "0x0D7 tornado scale", &o->scale);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorNodeRotation(CServiceGameMain&, ER_VM_ARGS& args) {
  GM_OBJ_WORK* o = tornado();
  if (!o) return ER_VM_CONTINUE;
  // A quaternion takes result words 0-3, so the node words sit one place further on than in the
  // position query.
  const int32_t node = nodeOf(args, 4, 5);
  // Starts as four zeros, not as the identity rotation, so a node that is not found can be told
  // from one that is not turned.
  QX_QUATERNION q{0.0f, 0.0f, 0.0f, 0.0f};
  if (node == kNodeSelf) {
    QX_MATRIX m;
    // The bytes are copied into a QX_MATRIX of its own for the conversion; postMatrix must hold at
    // least that many. body() needs no null test, because the tornado was found above and the
    // model is part of it.
    std::memcpy(&m, &body()->postMatrix, sizeof m);
    qxQuatFromMatrix(&q, &m);
  } else {
    bool posed;
    if (const QX_NODE_TRS* trs = posedNode(body(), node, &posed)) {
      q = trs->rotation;
    } else if (!posed) {
      // The file stores three angles, which are turned into a quaternion in ZXY order; the posed
      // node above already holds a quaternion.
      if (const QX_NODE* n = fileNode(body(), node))
        qxQuatRotationZXY(&q, n->rotation[0], n->rotation[1], n->rotation[2]);
    }
  }
  putQuat(args, 0, q);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorRotationSet(CServiceGameMain&, ER_VM_ARGS& args) {
  // Both parts are handed over because the rotation is kept in the model's extra matrix, while the
  // display bits belong to the object.
  if (GM_OBJ_WORK* o = tornado()) gmScriptRotationSet(o, body(), args, 0, "0x0D9 tornado rotation");
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdScrollOnGet(CServiceGameMain&, ER_VM_ARGS& args) {
  // Reads the bounds-moving bit inverted: 1 while it is clear, 0 while it is set.
  args.Set(0, (gmStageFlags & kGmStBoundsMoving) ? 0 : 1);
  return ER_VM_CONTINUE;
}

// One word drives two flags in opposite directions: not 0 sets the stage's bounds-moving bit and
// clears the tornado's scroll stop, 0 does the reverse. The camera limit is spawned only for 0,
// after both flags are written, and each such call asks for another spawn.
ER_VM_RESULT gmScriptCmdScrollOn(CServiceGameMain&, ER_VM_ARGS& args) {
  const bool on = args.U(0) != 0;
  gmScriptSetBits(gmStageFlags, kGmStBoundsMoving, on);
  gmScriptSetBits(gmGmkTornadoFlags, kGmTornadoFlagScrollStop, !on);
  if (!on) gmGmkSpawnCameraLimit(kScriptTornadoCameraLimit);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorMotionGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const GM_MODEL* m = body();
  // Answers the motion code where the table has one, else the plain number: motion 15 is entry 1
  // and gives -1 - 1 = -2, while motion 4 stays 4. The loop must stop at the first match, since
  // the value it compares has just been replaced by the code.
  int32_t motion = m ? int32_t(m->motionId[0]) : 0;
  for (int32_t i = 0; i < 3; ++i)
    if (m && motion == gmScriptTornadoMotions[i]) {
      motion = -1 - i;
      break;
    }
  args.SetI(0, motion);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorMotion(CServiceGameMain&, ER_VM_ARGS& args) {
  GM_OBJ_WORK* o = tornado();
  if (!o) return ER_VM_CONTINUE;
  int32_t motion = args.I(0);
  // Codes -1 to -3 index the table, so -2 reads entry 1 and plays motion 15. Lower codes use the
  // same formula without the table, so -5 plays motion 4; numbers from 0 up are used directly.
  if (motion < 0) motion = motion >= -3 ? gmScriptTornadoMotions[-motion - 1] : -motion - 1;
  o->dispFlags &= ~kTornadoMotionEnd;
  gmModelBlendMotion(body(), uint32_t(motion));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorHeldGet(CServiceGameMain&, ER_VM_ARGS& args) {
  // Despite the name, 1 means not held, in line with the setter, where a word that is not 0 clears
  // the held bit.
  args.Set(0, tornado() && !dispSet(kTornadoHeld) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorHeld(CServiceGameMain&, ER_VM_ARGS& args) {
  setDisp(kTornadoHeld, args.U(0) == 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorLoopGet(CServiceGameMain&, ER_VM_ARGS& args) {
  args.Set(0, dispSet(kTornadoLoop) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorLoop(CServiceGameMain&, ER_VM_ARGS& args) {
  setDisp(kTornadoLoop, args.U(0) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorCarry(CServiceGameMain& service, ER_VM_ARGS&) {
  GM_OBJ_WORK* o = tornado();
  if (!o) return ER_VM_CONTINUE;
  // The player held in the service's entry 1 comes first. When its handle no longer names an
  // object, the player of slot 1 is taken instead, and with neither nothing is carried.
  GM_OBJ_WORK* held = gmObjGet(service.Held(1).player);
  GM_PLY_WORK* p = held ? gmPlyWork(held) : gmPlyOfSlot(1);
  if (p) gmPlyTornadoCarry(p, o);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorFloatGet(CServiceGameMain&, ER_VM_ARGS& args) {
  const GM_MODEL* m = body();
  args.SetF(0, m ? m->blendStep : 0.0f);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorFloatSet(CServiceGameMain&, ER_VM_ARGS& args) {
  if (GM_MODEL* m = body()) erArgFloat(args, 0, kErFloatFactor, "0x0E4 tornado blend step", &m->blendStep);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdTorCarryPair(CServiceGameMain&, ER_VM_ARGS&) {
  GM_OBJ_WORK* o = tornado();
  GM_PLY_WORK* second = gmPlyOfSlot(1);
  // A stage without a second player has nobody to carry.
  if (!o || !second) return ER_VM_CONTINUE;
  gmPlyTornadoCarry(second, o);
  // The holder is read after the carry call, so a holder set by that call is the one used. With no
  // holder, the second player has been handed to the tornado but the first is not moved.
  const GM_OBJ_WORK* holding = gmObjGet(second->holder);
  GM_PLY_WORK* first = gmPlyOfSlot(0);
  if (holding && first) {
    // Only the position changes, and z is taken over unshifted: a holder at (100, 50, 7) puts the
    // first player at (142, 18, 7).
    first->obj.pos = GM_VEC3{holding->pos.x + kScriptTornadoRiderOffset[0],
                             holding->pos.y + kScriptTornadoRiderOffset[1], holding->pos.z};
  }
  return ER_VM_CONTINUE;
}

}  // namespace gm::script
