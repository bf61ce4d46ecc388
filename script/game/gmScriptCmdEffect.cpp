/*
 * Carries out script commands on a player's effects and models. Each handler finds the player from
 * the first two arguments, leaves the game unchanged when there is none, and returns
 * ER_VM_CONTINUE either way. Several effect commands put a function from here into the effect's
 * main2, which keeps it on the player and decides when it runs out. The wanted effect is named by
 * the player's burner slot or by gmRivalAttached, and the follow functions compare themselves with
 * that handle. An effect's id and count travel in its word fields. The remaining commands read and
 * write model, shadow and outline settings.
 */
#include "script/game/gmScriptCmdEffect.h"

#include <cmath>

#include "framework/gsTask.h"
#include "game/bosses/rival/gmRivalCore.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "script/game/gmScriptCmdPlayer.h"
#include "script/game/gmScriptServiceGameMain.h"
#include "script/engine/erArgFloat.h"

namespace gm::script {

namespace {

constexpr int32_t kBurnerCodes = 7;
constexpr int32_t kTrailCodes = 5;
constexpr int32_t kExtraIdLimit = kGmEffExtRows;  // ids the extended table holds
constexpr uint8_t kRivalKind = 2;
// The spark: not while the player rides (0x20000) or is under water.
constexpr uint32_t kSparkBlocked = kGmPlyStRidingA | kGmPlyStUnderWater;
constexpr int32_t kSparkZoneEffect = 68;
constexpr int32_t kSparkEffect = 15;
constexpr int32_t kSparkZoneKind = 1;
constexpr float kSparkDepth = 16.0f;
constexpr int32_t kSparkPauseLevel = 2;
// Attached effects: the entries the script starts, the fifth effect entry,
// and the kinds the zones end early.
constexpr int32_t kAttachedLast = 3;
constexpr int32_t kAttachedFour = 4;
constexpr int32_t kFifthEffect = 5;
constexpr int32_t kAttachedFirst = 1;
constexpr int32_t kKindDustZone0 = 32;
constexpr int32_t kKindDustZone1 = 36;
constexpr int32_t kKindDustZone8 = 31;
constexpr int32_t kKindBubbles = 58;
// The kind of an attached effect by the extended effect id its entry
// spawned. Zone 2 (zone kind 1) starts the ids 107-113, the other zones
// 167-172 (gmRivalEffectId), so each kind sits in the set of the zone whose
// rule names it: entry 2 of zone 2's set ends there; entries 1 and 3 of the
// other set end in zone kinds 0 and 8, and its entry 2 deep under water.
struct AttachedKind {
  int32_t id;
  int32_t kind;
};
constexpr AttachedKind kAttachedKinds[] = {
    {109, kKindDustZone1}, {168, kKindDustZone0}, {169, kKindBubbles}, {170, kKindDustZone8}};

int32_t attachedKind(int32_t id) {
  for (const AttachedKind& k : kAttachedKinds)
    if (k.id == id) return k.kind;
  // No rule tests for -1, so an effect with any other id just follows its parent.
  return -1;
}
// Model settings.
constexpr uint32_t kDispOverride = kGmDispRenderState;  // the player's draws carry their overrides
constexpr uint32_t kDrawDiffuseOverride = 0x100000;
constexpr uint32_t kDrawAmbientOverride = 0x200000;
constexpr QX_ANGLE kQuarterTurn = 0x4000;

// The words an effect of the script keeps: its id (or entry) and its value.
int32_t& effId(GM_OBJ_WORK* o) { return o->word[0].i; }
int32_t& effValue(GM_OBJ_WORK* o) { return o->word[1].i; }

GM_PLY_WORK* selected(CServiceGameMain& service, const ER_VM_ARGS& args) {
  return gmScriptPlayer(service, args.U(0), args.U(1));
}

// The effect's parent when that is a player.
GM_PLY_WORK* parentPlayer(const GM_OBJ_WORK* o) {
  GM_OBJ_WORK* parent = gmObjGet(o->parent);
  return parent && parent->kind == kGmObjKindPlayer ? gmPlyWork(parent) : nullptr;
}

// An effect marked to be killed may still be named by the slot, so finding it there isn't enough
// to call it in use.
bool live(const GM_OBJ_WORK* o) { return !(o->flags & (kGmObjKill | kGmObjKillNext)); }

// The getters report this model's values for the whole player. Blend step and outline are written
// to all models of the group, the colour overrides to this one alone.
GM_MODEL* firstModel(GM_PLY_WORK* p) {
  if (!p) return nullptr;
  for (GM_MODEL* m : p->group)
    if (m) return m;
  return nullptr;
}

template <class Apply>
void eachModel(GM_PLY_WORK* p, Apply apply) {
  if (!p) return;
  for (GM_MODEL* m : p->group)
    if (m) apply(m);
}

// The effect instance of an effect object (its own inline one until an
// effect is attached to it).
GM_EFF_INST* instanceOf(GM_OBJ_WORK* o) {
  // Kind and size are checked before the cast, since a plain object has no inst behind its base
  // fields.
  if (o->effect) return o->effect;
  if (o->kind != kGmEffKind || o->workSize < sizeof(GM_EFF_WORK)) return nullptr;
  return &reinterpret_cast<GM_EFF_WORK*>(o)->inst;
}

// The effect on the player's attach matrix: the translation (y turned into
// game y), each basis column's length over 3.2 as its scale, and the
// matrix's rotation turned further by `turn`.
void place(GM_OBJ_WORK* o, const GM_PLY_WORK* p, const QX_QUATERNION& turn) {
  // The matrix is stored by columns: 0 to 2, 4 to 6 and 8 to 10 hold the basis, 12 to 14 the
  // translation. With a divisor of 3.2, a column (0, 6.4, 0) gives scale 2 and is left as (0, 1,
  // 0) for the rotation.
  const QX_MATRIX& m = p->nodeMatrix;
  o->pos = GM_VEC3{m.m[12], -m.m[13], m.m[14]};
  GM_EFF_INST* inst = instanceOf(o);
  if (inst) inst->flags |= kGmEffQuat;
  QX_MATRIX rot = m;
  float length[3];
  for (int c = 0; c < 3; ++c) {
    float* col = &rot.m[4 * c];
    length[c] = std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]);
    // A column of length 0 is left alone rather than divided by 0; its scale becomes 0.
    if (length[c] > 0.0f)
      for (int i = 0; i < 3; ++i) col[i] /= length[c];
  }
  rot.m[12] = rot.m[13] = rot.m[14] = 0.0f;
  o->scale = GM_VEC3{length[0] / kScriptEffScaleDivisor, length[1] / kScriptEffScaleDivisor,
                     length[2] / kScriptEffScaleDivisor};
  if (!inst) return;
  QX_QUATERNION q;
  qxQuatFromMatrix(&q, &rot);
  qxQuatMultiply(&inst->quat, &q, &turn);
}

QX_QUATERNION quarterAboutDown() {
  QX_QUATERNION q;
  qxQuatFromAxisAngle(&q, 0.0f, -1.0f, 0.0f, kQuarterTurn);
  return q;
}

QX_QUATERNION quarterAboutDownThenX() {
  QX_QUATERNION down = quarterAboutDown(), x, q;
  qxQuatFromAxisAngle(&x, 1.0f, 0.0f, 0.0f, kQuarterTurn);
  // The operands can't be swapped: quaternion products don't commute, and the other order gives
  // another turn.
  qxQuatMultiply(&q, &down, &x);
  return q;
}

// The effect stops emitting and fades out following its parent.
void letGo(GM_OBJ_WORK* o) {
  // Replacing main2 takes the effect away from its former rule, and the direct call makes it
  // follow in this frame too.
  gmObjEffectStop(o);
  o->main2 = gmEffFollowParent;
  gmEffFollowParent(o);
}

void setOverride(CServiceGameMain& service, const ER_VM_ARGS& args, int set, uint32_t drawBit) {
  GM_PLY_WORK* p = selected(service, args);
  // A model found means a player found, since firstModel returns null for null; p is used below
  // without a test of its own.
  GM_MODEL* m = firstModel(p);
  if (!m) return;
  GM_MODEL_OVERRIDE& o = m->colorOverride[set];
  const int32_t mode = args.I(2);
  // Other modes switch the override off and store zeros without reading the colour arguments. When
  // a colour is refused, the return comes before a field is written, so the old override stays
  // whole.
  const bool on = mode >= 1 && mode <= 3;
  float value[3] = {};
  if (on && !erArgFloats(args, 3, 3, kErFloatColour, set ? "0x07C model override B" : "0x07A model override A", value))
    return;
  o.mode = mode;
  for (int i = 0; i < 3; ++i) o.value[i] = value[i];
  gmScriptSetBits(p->obj.dispFlags, kDispOverride, on);
  gmScriptSetBits(m->drawFlagsA, drawBit, on);
}

void getOverride(CServiceGameMain& service, const ER_VM_ARGS& args, int set) {
  const GM_MODEL* m = firstModel(selected(service, args));
  if (!m) return;
  const GM_MODEL_OVERRIDE& o = m->colorOverride[set];
  args.SetI(2, o.mode);
  for (int i = 0; i < 3; ++i) args.SetF(3 + i, o.value[i]);
}

}  // namespace

// Fills the burner slot of a kRivalKind player. The same id, while still live, is kept as it is
// with its old count; another id marks the held effect to be killed, and the new one takes over
// the slot.
void gmScriptEffAttach(GM_PLY_WORK* p, int32_t id, int32_t value) {
  if (!p || p->kind != kRivalKind || id < 0 || id >= kExtraIdLimit) return;
  if (GM_EFF_WORK* held = gmPlyEffInSlot(p, kGmPlyEffBurner)) {
    if (live(&held->obj)) {
      if (effId(&held->obj) == id) return;
      held->obj.flags |= kGmObjKillNext;
    }
  }
  GM_EFF_WORK* e = gmEffSpawnExt(id, &p->obj);
  if (!e) return;
  GM_OBJ_WORK* o = &e->obj;
  p->effSlot[kGmPlyEffBurner] = o->handle;
  // gmScriptEffFollow places the effect from the attach matrix, so the ordinary following of the
  // parent is switched off.
  o->flags &= ~kGmObjFollowParent;
  effId(o) = id;
  effValue(o) = value;
  o->main2 = gmScriptEffFollow;
  // Its end clears the player's burner slot while the slot still names it.
  if (o->task) o->task->destroy = gmPlyBurnerDestroy;
}

void gmScriptEffFollow(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = parentPlayer(o);
  if (!p) return;
  bool ranOut = false;
  // A value above 0 is a count of calls: 3 goes to 2, 1, 0 and ends the effect on the third. A
  // value of 0 or less sets no limit.
  if (effValue(o) > 0) ranOut = --effValue(o) == 0;
  const bool inSlot = gmPlyEffInSlot(p, kGmPlyEffBurner) == reinterpret_cast<GM_EFF_WORK*>(o);
  // The effect also ends when the player shows another model than the first of its group, or when
  // the slot names another effect. It is still placed below once more with the following turn; the
  // parked turn comes with the next call.
  if (p->obj.model != p->group[0] || !inSlot || ranOut) {
    gmObjEffectStop(o);
    o->main2 = gmScriptEffParked;
  }
  place(o, p, quarterAboutDown());
}

// Keeps the stopped effect on the player until its display has ended, then kills it. The turn
// differs from the following one by a further quarter about x.
void gmScriptEffParked(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = parentPlayer(o);
  if (!p) return;
  if (o->dispFlags & kGmDispEnded) {
    o->flags |= kGmObjKill;
    return;
  }
  place(o, p, quarterAboutDownThenX());
}

// Returns null both when the player's status forbids a spark and when none could be spawned.
// Having gmScriptSparkMain in main2 is also the mark by which gmScriptCmdEffSpark finds a spark
// again.
GM_OBJ_WORK* gmScriptSparkSpawn(GM_PLY_WORK* p) {
  if (!p || (p->status & kSparkBlocked)) return nullptr;
  GM_EFF_WORK* e = gmPlyStageKind() == kSparkZoneKind ? gmEffSpawnZone(kSparkZoneEffect, &p->obj, 1)
                                                      : gmEffSpawn(kSparkEffect, &p->obj);
  if (!e) return nullptr;
  e->obj.main2 = gmScriptSparkMain;
  gmEffSetOffset(e, -8.0f, 16.0f, 0.0f);
  e->obj.parentOffset.z = kSparkDepth;
  e->obj.pauseLevel = kSparkPauseLevel;
  return &e->obj;
}

void gmScriptSparkMain(GM_OBJ_WORK* o) {
  if (o->dispFlags & kGmDispEnded) {
    o->flags |= kGmObjKill;
    return;
  }
  // Once the parent is gone the last angles stay until the effect has ended.
  if (const GM_OBJ_WORK* parent = gmObjGet(o->parent)) {
    o->angle[2] = parent->angle[2];
    o->moveAngle = parent->moveAngle;
  }
}

void gmScriptAttachedMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = parentPlayer(o);
  if (!p) return;
  // The handle was cleared or names another effect by now, so this one runs out.
  if (gmObjGet(gmRivalAttached) != o) {
    letGo(o);
    return;
  }
  const int32_t kind = attachedKind(effId(o));
  const int32_t zone = gmPlyStageKind();
  bool ends;
  // The dust kinds are judged out of the water and the bubbles under it. Id 109 ends in zone kind
  // 1 when the player is not under water; id 169 ends in zone kind 0 or 8 once the player is deep
  // under water.
  if (!(p->status & kGmPlyStUnderWater)) {
    ends = (kind == kKindDustZone0 && zone == 0) || (kind == kKindDustZone1 && zone == 1) ||
           (kind == kKindDustZone8 && zone == 8);
  } else {
    ends = kind == kKindBubbles && (zone == 0 || zone == 8) && gmPlyDeepUnderWater(p);
  }
  if (!ends) {
    gmEffFollowParent(o);
    return;
  }
  gmRivalSpawnEffect(p, kAttachedFirst);
  letGo(o);
}

ER_VM_RESULT gmScriptCmdEffBurner(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = selected(service, args);
  // Read unsigned, so a negative code turns into a large one and fails the same range test.
  const uint32_t code = args.U(2);
  if (!p || code >= uint32_t(kBurnerCodes)) return ER_VM_CONTINUE;
  const int32_t value = args.I(3);
  switch (code) {
    case 0:
      // Forgotten, not stopped: the effect runs on by itself.
      p->effSlot[kGmPlyEffBurner] = GM_OBJ_HANDLE{};
      break;
    // These two go through gmScriptEffAttach and so do nothing for a player of another kind than
    // kRivalKind.
    case 3:
    case 4:
      gmScriptEffAttach(p, gmScriptBurnerMap[code], value);
      break;
    default:
      gmPlyAttachBurner(p, gmScriptBurnerMap[code], value, 1);
      // Codes 5 and 6 are attached like 1 and 2, but then handed to the follow function used here.
      if (code >= 5) {
        if (GM_EFF_WORK* e = gmPlyEffInSlot(p, kGmPlyEffBurner)) e->obj.main2 = gmScriptEffFollow;
      }
      break;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEffTrail(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = selected(service, args);
  const uint32_t code = args.U(2);
  if (p && code < uint32_t(kTrailCodes)) gmPlyTrailEmit(p, gmScriptTrailMap[code]);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEffBrakeDust(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = selected(service, args)) gmPlyEffBrakeDust(p);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEffSpark(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = selected(service, args);
  if (!p) return ER_VM_CONTINUE;
  switch (args.U(2)) {
    case 0:
      for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
        // letGo replaces main2, so a released spark isn't found again by a later call. One call
        // releases one spark.
        if (o->main2 == gmScriptSparkMain && gmObjGet(o->parent) == &p->obj) {
          letGo(o);
          break;
        }
      }
      break;
    case 1:
      gmRivalSpawnEffect(p, kFifthEffect);
      break;
    case 2:
      gmScriptSparkSpawn(p);
      break;
    default:
      break;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEffAttached(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = selected(service, args);
  const int32_t action = args.I(2);
  if (!p || action < 0 || action > kAttachedLast) return ER_VM_CONTINUE;
  if (action == 0) {
    // Clearing the handle is enough: the running effect sees in gmScriptAttachedMain that it is no
    // longer named and lets itself go.
    gmRivalAttached = GM_OBJ_HANDLE{};
  } else {
    gmRivalSpawnEffect(p, action);
  }
  if (GM_OBJ_WORK* e = gmObjGet(gmRivalAttached)) {
    // The zone rules read the effect's kind from its id.
    if (action != 0) effId(e) = gmRivalEffectId(action);
    e->main2 = gmScriptAttachedMain;
  }
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEffAttached4(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = selected(service, args)) gmRivalSpawnEffect(p, kAttachedFour);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdEffTakeoff(CServiceGameMain& service, ER_VM_ARGS& args) {
  if (GM_PLY_WORK* p = selected(service, args)) gmPlyEffTakeoff(p);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdModelFloatGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_MODEL* m = firstModel(selected(service, args));
  // A script can't tell a missing model from a blend step of 0, as both read 0.
  args.SetF(2, m ? m->blendStep : 0.0f);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdModelFloatSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  float value;
  // A refused number ends the command before a model is touched.
  if (!erArgFloat(args, 2, kErFloatFactor, "0x078 model blend step", &value)) return ER_VM_CONTINUE;
  eachModel(selected(service, args), [&](GM_MODEL* m) { m->blendStep = value; });
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdModelOverrideAGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  getOverride(service, args, 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdModelOverrideASet(CServiceGameMain& service, ER_VM_ARGS& args) {
  // Set number and draw bit belong together: 0 with diffuse, 1 with ambient.
  setOverride(service, args, 0, kDrawDiffuseOverride);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdModelOverrideBGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  getOverride(service, args, 1);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdModelOverrideBSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  setOverride(service, args, 1, kDrawAmbientOverride);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdShadowGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_PLY_WORK* p = selected(service, args);
  args.Set(2, p && p->shadowOn ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdShadowSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  GM_PLY_WORK* p = selected(service, args);
  if (!p) return ER_VM_CONTINUE;
  const bool on = args.U(2) != 0;
  p->shadowOn = on ? 1 : 0;
  // The bit means off, so it is the reverse of shadowOn; the two must change together.
  gmScriptSetBits(p->shadowDraw, kGmPlyShadowDrawOff, !on);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdOutlineGet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const GM_MODEL* m = firstModel(selected(service, args));
  args.Set(2, m && (m->flags & kGmModelOutline) ? 1 : 0);
  return ER_VM_CONTINUE;
}

ER_VM_RESULT gmScriptCmdOutlineSet(CServiceGameMain& service, ER_VM_ARGS& args) {
  const bool on = args.U(2) != 0;
  // Written to all models of the group, so the first one, which the getter reads, speaks for the
  // rest.
  eachModel(selected(service, args), [&](GM_MODEL* m) { gmScriptSetBits(m->flags, kGmModelOutline, on); });
  return ER_VM_CONTINUE;
}

}  // namespace gm::script
