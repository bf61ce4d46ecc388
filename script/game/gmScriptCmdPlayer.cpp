/*
 * Carries out the script commands that read and steer players. Most find their player with
 * gmScriptPlayer from a slot and a held flag, then read or write its work directly; argument words
 * serve as both input and output. A held record keeps a player's handle and its two main
 * callbacks: creating or taking a player fills it, gmScriptCmdPlyCallbacks switches the callbacks
 * off and on from it, and giving the player back restores them before the record is cleared.
 * Motions supplied by the script go into a bank of their own, so they can be dropped without
 * touching the player's other banks.
 */
#include "script/game/gmScriptCmdPlayer.h"

#include <cmath>

#include "framework/kyArchive.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageEnv.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/wiring/gmPlyCreate.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceFile.h"
#include "script/engine/erServiceNames.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "script/game/gmScriptObjWords.h"

namespace gm::script {

namespace {

// Flag bits of the player the commands address.
constexpr uint32_t kDispFacing = kGmDispMirrorX;
// A blend clears this bit together with 0x8, so the script has to ask for the hold again with each
// blended motion.
constexpr uint32_t kDispHoldMotion = 0x4;
constexpr uint32_t kDispHidden = kGmDispHidden;
constexpr uint32_t kMoveGravity = kGmMoveGravity;
constexpr uint32_t kMoveFree = 0x300;           // no map collision and its companion bit
constexpr uint32_t kStatusSpring = 0x20;
constexpr uint32_t kStatusAirClear = 0xE;
constexpr uint32_t kStatusAirSet = 0xA1;
constexpr uint32_t kStatusStartRun = kGmPlyStStartRun;
constexpr uint32_t kStatusLocked = kGmPlyStInputLocked;
constexpr uint32_t kModeScriptHeld = 0x400000;
constexpr uint32_t kActionScriptRotation = kGmPlyAcPose;
// Set on players the script creates; a stage player taken over keeps the object flags it had.
constexpr uint32_t kHeldObjFlags = kGmObjDefeated | kGmObjNoCull;
// Motions: the script's turn code and its other-facing form, the one that
// keeps the state, and the first number past the motion table.
constexpr int32_t kMotionTurn = 26;
constexpr int32_t kMotionTurnOther = 39;
constexpr int32_t kMotionKeepState = 164;
constexpr int32_t kMotionScriptLimit = 211;  // scripts set motions below this
constexpr int32_t kStateTurn = 10;
constexpr int32_t kStateStand = 0;
constexpr int32_t kStateFall = 16;
constexpr uint32_t kScriptBankMotions = uint32_t(kScriptMotionBank) << 16;  // motion ids of the script's bank
constexpr uint16_t kTurnRateDefault = 4096;

// Guards the index into the held records. A negative slot turns into a large unsigned number and
// fails the test.
bool heldSlot(uint32_t s) { return s < uint32_t(kScriptHeldPlayers); }

// The node's world matrix from the model's current pose; false for a player
// without a model or a node outside it.
bool nodeMatrix(const GM_PLY_WORK* p, int32_t node, QX_MATRIX* out) {
  const GM_MODEL* model = p->obj.model;
  const QX_OBJECT* obj = model ? model->modelObj : nullptr;
  // On failure the output is left unwritten, so each caller supplies its own fallback: zeros for a
  // position, ones for a scale, identity for a rotation.
  if (!obj || node < 0 || node >= obj->nodeCount) return false;
  // The final pose is what the motion code has worked out for the model; without one the matrix
  // comes from the object alone.
  if (model->motion && model->motion->finalPose) {
    qxObjectCalcNodeMatrixTRS(out, obj, node, model->motion->finalPose, nullptr);
  } else {
    qxObjectCalcNodeMatrix(out, obj, node, nullptr);
  }
  return true;
}

// A node query asks for a node when no node name is given and the index is
// not -1; otherwise it asks for the player's own value.
bool asksNode(const ER_VM_ARGS& args, uint32_t nameWord, uint32_t indexWord) {
  return args.U(nameWord) == 0 && args.I(indexWord) != -1;
}

void setVec(const ER_VM_ARGS& args, uint32_t first, float x, float y, float z) {
  args.SetF(first, x);
  args.SetF(first + 1, y);
  args.SetF(first + 2, z);
}


void bindMotions(CServiceGameMain& service, GM_SCRIPT_HELD& held, GM_PLY_WORK* p, uint32_t handle) {
  // A handle of 0 means "no new file": motions bound earlier stay bound and stay recorded.
  if (!handle) return;
  // Recorded even if the player has no model, in which case the bind below does nothing.
  held.motionArchive = handle;
  gmScriptBindMotionFile(service, p->obj.model ? p->obj.model->motion : nullptr, handle);
}

// Saves the player's two main callbacks in the record and stops them: the
// service steers the player from now on.
void takeCallbacks(GM_SCRIPT_HELD& held, GM_OBJ_WORK* obj) {
  // Call this once per take. A second call on the same player would save the null callbacks over
  // the real ones, which is why both callers do it only when the record has no living player.
  held.player = obj->handle;
  held.savedMain2 = obj->main2;
  held.savedMain = obj->main;
  obj->main2 = nullptr;
  obj->main = nullptr;
}

}  // namespace

void gmScriptBindMotionFile(CServiceGameMain& service, KY_MOTION* motion, uint32_t handle) {
  auto* file = er::script::CServiceFile::Of(service.Player());
  // A missing service, a handle of 0 and a file that is not there all end up as null data and
  // leave by the same return.
  void* data = file && handle ? file->PeekData(handle) : nullptr;
  if (!data || !motion) return;
  const uint32_t size = file->DataSize(handle);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The size is 0 for data the service was handed rather than loaded; such
  // data is an archive or a motion file, both longer than four bytes.
  if ((size == 0 || size >= 4) && bytes[1] == 'K' && bytes[2] == 'Y' && bytes[3] == 'B') {
    kyMotionBindFiles(motion, kScriptMotionBank, static_cast<const KY_ARCHIVE*>(data));
  } else {
    kyMotionBindFile(motion, kScriptMotionBank, data, size);
  }
}

GM_PLY_WORK* gmScriptPlayer(CServiceGameMain& service, uint32_t slot, uint32_t held) {
  if (held && heldSlot(slot)) {
    // A held record whose player has gone does not end the search. Slot 1 then falls back to stage
    // player 1, while slot 2 has no stage player and gives null.
    if (GM_OBJ_WORK* obj = gmObjGet(service.Held(int(slot)).player)) return gmPlyWork(obj);
  }
  return slot < 2 ? gmPlyOfSlot(int(slot)) : nullptr;
}

void gmScriptMotionUnbind(KY_MOTION* motion) {
  // Accepts null, so callers can pass a model's motion without testing it.
  if (!motion) return;
  KY_MOTION_BANK& bank = motion->banks[kScriptMotionBank];
  // Only the bank's link and count are reset; the file's data is not released here.
  bank.file = nullptr;
  bank.count = 0;
}

ER_VM_RESULT gmScriptCmdPlyNodePos(CServiceGameMain& service, ER_VM_ARGS& args) {
  // Word 0 is the slot, word 4 the held flag, words 5 and 6 the node's name and index. The result
  // goes into words 1 to 3, which stay as they were if there is no player.
  const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(4));
  if (!p) return ER_VM_CONTINUE;
  if (asksNode(args, 5, 6)) {
    QX_MATRIX m;
    if (nodeMatrix(p, args.I(6), &m)) {
      // Elements 12 to 14 of the matrix are its translation, that is, the node's place in the
      // world.
      setVec(args, 1, m.m[12], m.m[13], m.m[14]);
    } else {
      setVec(args, 1, 0.0f, 0.0f, 0.0f);
    }
  } else {
    setVec(args, 1, p->obj.pos.x, p->obj.pos.y, p->obj.pos.z);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyPosSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  // Overwrites the position in place; speed, state and flags are not adjusted to the new spot.
  if (GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(4)))
    gmScriptTakeVec(args, 1, kErFloatWorld, "0x051 player position", &p->obj.pos);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlySpeedGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(4)))
    setVec(args, 1, p->obj.speed.x, p->obj.speed.y, p->obj.speed.z);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlySpeedSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(4)))
    gmScriptTakeVec(args, 1, kErFloatSpeed, "0x053 player speed", &p->obj.speed);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyGroundGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  // The held flag sits in word 2 here, not word 4, because a ground speed takes one word where a
  // vector takes three.
  if (const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(2))) args.SetF(1, p->obj.groundSpeed);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyGroundSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(2)))
    erArgFloat(args, 1, kErFloatSpeed, "0x055 player ground speed", &p->obj.groundSpeed);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyHeldGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const uint32_t s = args.U(0);
  // The range test must come first, since it protects the record lookup. A record whose player has
  // gone gives 0 even while it still stores the old handle.
  args.Set(1, heldSlot(s) && gmObjGet(service.Held(int(s)).player) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyCreate(CServiceGameMain& service, ER_VM_ARGS& args) {
  const uint32_t s = args.U(0);
  if (!heldSlot(s)) return ER_VM_CONTINUE;
  GM_SCRIPT_HELD& held = service.Held(int(s));
  GM_OBJ_WORK* current = gmObjGet(held.player);
  // Word 1 chooses the direction: 0 lets the player go, anything else makes sure one exists.
  if (!args.U(1)) {
    // Let go: the player is hidden and goes next frame; the script waits
    // until its end hook has cleared the record. A record whose player has
    // gone some other way is cleared here, so the wait always ends.
    if (!held.player) return ER_VM_CONTINUE;
    if (!current) {
      held = GM_SCRIPT_HELD{};
      return ER_VM_CONTINUE;
    }
    current->dispFlags |= kDispHidden;
    current->flags |= kGmObjKillNext;
    return ER_VM_RETRY;
  }
  // With a living player in the record nothing is created, so a repeated command only binds the
  // motion file of word 2.
  if (!current) {
    const uint32_t kind = args.U(3);
    // A kind past 2, which includes -1 read as unsigned, falls back to the slot's own number: slot
    // 2 with kind 7 creates kind 2.
    GM_OBJ_WORK* obj = gmPlyCreate(int32_t(kind < 3 ? kind : s % 3), 0, int32_t(s));
    if (!obj) return ER_VM_CONTINUE;
    GM_PLY_WORK* p = gmPlyWork(obj);
    // From stage 28 the player's creation has set it up for its stage set.
    if (gmStageNo < 28 && s == 2) gmEnvApplyBoss(obj, p->models);
    // Reset first because takeCallbacks fills just three fields; a motion handle of the previous
    // player would otherwise remain.
    held = GM_SCRIPT_HELD{};
    takeCallbacks(held, obj);
    obj->flags |= kHeldObjFlags;
    obj->moveFlags &= ~kMoveGravity;
    p->mode |= kModeScriptHeld;
    // Ties the record to the player's task: the release branch above keeps retrying until the
    // record no longer names this player.
    obj->task->destroy = gmScriptHeldEndHook;
    current = obj;
  }
  // Reached by new and existing players alike, so a script can change the motion file of a player
  // it already holds.
  bindMotions(service, held, gmPlyWork(current), args.U(2));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyMotion(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(4));
  if (!p) return ER_VM_CONTINUE;
  int32_t motion = args.I(1);
  GM_OBJ_WORK& o = p->obj;
  // Two routes: with the held flag and word 2 set, the number names a motion in the script's bank;
  // otherwise it names one of the player's own motions or a negative code.
  if (args.U(4) && args.U(2)) {
    GM_MODEL* model = o.model;
    if (model && model->motion) {
      o.dispFlags &= ~0xCu;
      // The bank number sits in the upper 16 bits: bank 3 and motion 5 give 0x30005.
      gmModelBlendMotion(model, uint32_t(motion) | kScriptBankMotions);
    }
  } else {
    if (motion < 0) {
      if (motion < -10) return ER_VM_CONTINUE;
      // Codes start at -1, hence the shift: -7 reads entry 6, which is 26, the turn, and so takes
      // the turn path below. A code under -10 ends the command before the hold bit is touched.
      motion = gmScriptMotionMap[-motion - 1];
    }
    // Read once before any state switch, so the choices below rest on the facing the player had
    // when the command began.
    const bool facing = (o.dispFlags & kDispFacing) != 0;
    // The turn plays in the turn state; facing the other way it is a
    // different motion.
    const bool turn = motion == kMotionTurn;
    if (turn) {
      gmPlySwitchState(p, kStateTurn);
      if (!facing) motion = kMotionTurnOther;
    }
    // A number of 211 or more changes no motion, but unlike a code under -10 it still lets the
    // hold bit be set below.
    if (motion >= 0 && motion < kMotionScriptLimit) {
      gmPlySetMotion(p, motion);
      if (!turn && motion != kMotionKeepState) gmPlySwitchState(p, facing ? kStateStand : kStateFall);
    }
  }
  // Sets the bit but does not clear it when word 3 is 0; within this command only the blend route
  // takes it off.
  if (args.U(3)) o.dispFlags |= kDispHoldMotion;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdOne(CServiceGameMain&, ER_VM_ARGS& args) {
  // Answers 1 whatever the arguments are, without looking for a player.
  args.Set(1, 1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyCallbacks(CServiceGameMain& service, ER_VM_ARGS& args) {
  const uint32_t s = args.U(0);
  if (!heldSlot(s)) return ER_VM_CONTINUE;
  const GM_SCRIPT_HELD& held = service.Held(int(s));
  // Works on held records alone. There is no fallback to a stage player, since only a record has
  // saved callbacks to put back.
  GM_OBJ_WORK* obj = gmObjGet(held.player);
  if (!obj) return ER_VM_CONTINUE;
  // For each callback -1 means "leave as it is", 0 stops it and any other value restores the saved
  // one. Words 1 and 2 of -1 and 1 thus restart main alone. The saved copies stay in the record,
  // so the script can switch back and forth.
  if (args.I(1) != -1) obj->main2 = args.U(1) ? held.savedMain2 : nullptr;
  if (args.I(2) != -1) obj->main = args.U(2) ? held.savedMain : nullptr;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyShownGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  // Word 1 is the held flag and word 2 the answer. Without a player the answer word keeps its old
  // value, unlike in gmScriptCmdPlyFacingGet, which writes 0.
  if (const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1)))
    args.Set(2, (p->obj.dispFlags & kDispHidden) ? 0 : 1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyShow(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1))) gmScriptSetBits(p->obj.dispFlags, kDispHidden, !args.U(2));
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyGravityGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1)))
    args.Set(2, (p->obj.moveFlags & kMoveGravity) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyGravity(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1))) {
    const bool on = args.U(2) != 0;
    // The two groups move in opposite directions: switching gravity off also frees the player from
    // map collision, and switching it on brings the collision back.
    gmScriptSetBits(p->obj.moveFlags, kMoveFree, !on);
    gmScriptSetBits(p->obj.moveFlags, kMoveGravity, on);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyNodeScale(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(4));
  if (!p) return ER_VM_CONTINUE;
  if (!asksNode(args, 5, 6)) {
    setVec(args, 1, p->obj.scale.x, p->obj.scale.y, p->obj.scale.z);
    return ER_VM_CONTINUE;
  }
  QX_MATRIX m;
  if (!nodeMatrix(p, args.I(6), &m)) {
    // An unusable node reads as unscaled.
    setVec(args, 1, 1.0f, 1.0f, 1.0f);
    return ER_VM_CONTINUE;
  }
  float len[3];
  for (int c = 0; c < 3; ++c) len[c] = std::sqrt(m.m[c] * m.m[c] + m.m[c + 4] * m.m[c + 4] + m.m[c + 8] * m.m[c + 8]);
  setVec(args, 1, len[0], len[1], len[2]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyScaleSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(4)))
    gmScriptTakeVec(args, 1, kErFloatScale, "0x060 player scale", &p->obj.scale);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyNodeRotation(CServiceGameMain& service, ER_VM_ARGS& args) {
  // The quaternion fills words 1 to 4, which pushes the held flag to word 5 and the node's name
  // and index to words 6 and 7.
  const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(5));
  if (!p) return ER_VM_CONTINUE;
  // Starts as the identity, which is what the script gets when the node cannot be resolved.
  QX_QUATERNION q{0.0f, 0.0f, 0.0f, 1.0f};
  if (!asksNode(args, 6, 7)) {
    // The player's own value is the stored pose matrix, read whether or not the script's rotation
    // is switched on.
    qxQuatFromMatrix(&q, &p->poseMatrix);
  } else if (QX_MATRIX m; nodeMatrix(p, args.I(7), &m)) {
    // The rotation alone: each axis normalised, no translation.
    for (int c = 0; c < 3; ++c) {
      float* axis = &m.m[4 * c];
      const float len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
      // Dividing by the length takes the scale out: an axis of 0, 2, 0 becomes 0, 1, 0. An axis
      // scaled to nothing is left alone to avoid a division by zero.
      if (len > 0.0f)
        for (int r = 0; r < 3; ++r) axis[r] /= len;
    }
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
    qxQuatFromMatrix(&q, &m);
  }
  args.SetF(1, q.x);
  args.SetF(2, q.y);
  args.SetF(3, q.z);
  args.SetF(4, q.w);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyRotationSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(5));
  if (!p) return ER_VM_CONTINUE;
  QX_QUATERNION q;
  if (!gmScriptTakeQuat(args, 1, "0x062 player rotation", &q)) return ER_VM_CONTINUE;
  // Compared word by word: the identity quaternion hands the rotation back
  // to the player's own code.
  const uint32_t one = 0x3F800000u;
  // Since bits are compared, a negative zero, 0x80000000, does not count as 0: such a quaternion
  // sets a pose instead of handing the rotation back.
  if (args.U(1) == 0 && args.U(2) == 0 && args.U(3) == 0 && args.U(4) == one) {
    // Only the bit is dropped; the pose matrix keeps its last contents.
    p->action &= ~kActionScriptRotation;
  } else {
    qxMatrixRotationQuat(&p->poseMatrix, &q);
    p->action |= kActionScriptRotation;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyState(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(2));
  if (!p) return ER_VM_CONTINUE;
  int32_t state = args.I(1);
  if (state < 0) {
    if (state < -9) return ER_VM_CONTINUE;
    // Codes -1 to -9 read entries 0 to 8: -3 gives 10, the turn state. From -10 down the command
    // does nothing.
    state = gmScriptStateMap[-state - 1];
  }
  // Word 3 chooses which of the two state functions makes the change; the state number is the same
  // for both.
  if (args.U(3)) {
    gmPlySwitchState(p, state);
  } else {
    gmPlyChangeState(p, state);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyDown15(CServiceGameMain&, ER_VM_ARGS& args) {
  // A constant vector of 0, -15, 0 in words 0 to 2, with no player involved.
  setVec(args, 0, 0.0f, -15.0f, 0.0f);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyJump(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1));
  if (!p) return ER_VM_CONTINUE;
  // Has to run first: the lines below then replace the landing mask, some status bits and the
  // state function with the script's choices.
  gmPlyEnterJump(p);
  p->obj.landMask = args.U(2);
  if (p->springTimer == 0.0f) p->status &= ~kStatusSpring;
  p->status = (p->status & ~kStatusAirClear) | kStatusAirSet;
  // Put in place last, so the player goes on with the fall callback whatever the jump entry
  // installed.
  p->stateFunc = gmPlyFallCallback(p);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyTurn(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1));
  if (!p) return ER_VM_CONTINUE;
  const int32_t rate = args.I(2);
  // A negative rate flips the facing at once. Zero turns at the default rate of 4096, and a
  // positive rate is cut to its low 16 bits.
  if (rate < 0) {
    p->obj.dispFlags ^= kDispFacing;
  } else {
    gmPlyTurnAround(p, rate ? uint16_t(rate) : kTurnRateDefault);
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyFacingGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1));
  // A missing player answers 0, so the script cannot tell it from a player with the bit clear.
  args.Set(2, p && (p->obj.dispFlags & kDispFacing) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyLockedGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1));
  args.Set(2, p && (p->status & kStatusLocked) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyLock(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1))) gmScriptSetBits(p->status, kStatusLocked, args.U(2) != 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyTake(CServiceGameMain& service, ER_VM_ARGS& args) {
  const uint32_t s = args.U(0);
  if (!heldSlot(s)) return ER_VM_CONTINUE;
  GM_SCRIPT_HELD& held = service.Held(int(s));
  GM_OBJ_WORK* current = gmObjGet(held.player);
  if (args.U(1)) {
    // Only slots 0 and 1 have a stage player to take. Slot 2 can do no more here than bind motions
    // to a player already in its record.
    if (!current && s < 2) {
      if (GM_PLY_WORK* stage = gmPlyOfSlot(int(s))) {
        held = GM_SCRIPT_HELD{};
        // Unlike creation, taking leaves the player's object flags, gravity and destroy function
        // alone, so giving it back needs just the callbacks and the motion bank.
        takeCallbacks(held, &stage->obj);
        current = &stage->obj;
      }
    }
    if (current) bindMotions(service, held, gmPlyWork(current), args.U(2));
    return ER_VM_CONTINUE;
  }
  if (!current) return ER_VM_CONTINUE;
  // The script's motions are dropped before the player's own callbacks return.
  if (current->model) gmScriptMotionUnbind(current->model->motion);
  current->main2 = held.savedMain2;
  current->main = held.savedMain;
  // Must come last: the record holds the saved callbacks that the two lines above copy back.
  held = GM_SCRIPT_HELD{};
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyRunGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1));
  // The answer is the inverse of the bit: 1 means the bit is clear. gmScriptCmdPlyRun matches it,
  // as a word 2 of 0 sets the bit.
  args.Set(2, p && !(p->status & kStatusStartRun) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyRun(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1))) gmScriptSetBits(p->status, kStatusStartRun, args.U(2) == 0);
  return ER_VM_CONTINUE;
}

// Lets go of the object the player is attached to: the link stays.
ER_VM_RESULT gmScriptCmdPlyAttachClear(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1))) p->attachState = 0;
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdPlyAttachedGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_PLY_WORK* p = gmScriptPlayer(service, args.U(0), args.U(1));
  // Tests whether the linked object still exists, not the attach state. After
  // gmScriptCmdPlyAttachClear it can therefore still answer 1.
  args.Set(2, p && gmObjGet(p->attached) ? 1 : 0);
  return ER_VM_CONTINUE;
}

}  // namespace gm::script
