// Row 4's effect models and effects: the 36 bank rows and descriptors, the
// spawner, the floor prop (type 367) the body rises through, and the engine
// flames with their stop puffs.
#include "framework/gsSnd.h"
#include "framework/kyMotion.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmResTable.h"

namespace gm::row4 {

namespace {

// Bank rows: has motion, effect data id, effect slot, bank model, model and
// texture slots, motion word, motion and texture-animation slots.
constexpr GM_BOSS_FINAL_BANK r4fPlain(int32_t id, int32_t slot) { return {0, id, slot, 47, 1888, 1889, 0, 0, 0}; }
// The rows made here share one model, one texture slot and one pair of motion slots; only the data
// id and the effect slot differ.
constexpr GM_BOSS_FINAL_BANK r4fBig(int32_t id, int32_t slot) { return {1, id, slot, 49, 1892, 1893, 10, 1896, 1897}; }

// Descriptor rows: data id, mode, flags, offset, angles, scale, texture-list
// index (the row's own motion and texture animation when not -1).
constexpr GM_EFF_DESC r4fDesc(int32_t id, int32_t mode, int32_t flags, float scale = 1.0f, int32_t tex = -1,
                              uint16_t ax = 0, uint16_t ay = 0, uint16_t az = 0, float oy = 0.0f) {
  return GM_EFF_DESC{id, mode, flags, {0.0f, oy, 0.0f}, {ax, ay, az}, scale, gmObjKillAfterMotion, tex, -1};
}

// A full turn is 65536 units, so the negative angles wrap when stored unsigned: -16383 becomes
// 49153 and -32767 becomes 32769.
constexpr uint16_t kR4fQuarter = 16383;
constexpr uint16_t kR4fMinusQuarter = uint16_t(-16383);
constexpr uint16_t kR4fHalf = uint16_t(-32767);

// Runs in parallel with gmBossFinalEffBanks: gmBossFinalEffect reads both with the same index, and
// row n holds data id 11 + n in each. A row added or moved in one table must be added or moved in
// the other.
const GM_EFF_DESC kR4fDescs[kEffects] = {
    r4fDesc(11, 0, 0x13, 3.2f, 10), r4fDesc(12, 0, 0x13, 3.2f, 10), r4fDesc(13, 0, 0x13, 3.2f, 10),
    r4fDesc(14, 0, 0x13, 3.2f, 10), r4fDesc(15, 2, 0x13), r4fDesc(16, 2, 0x13), r4fDesc(17, 2, 0x13),
    r4fDesc(18, 2, 0x13), r4fDesc(19, 1, 0x1), r4fDesc(20, 1, 0x1), r4fDesc(21, 1, 0x41), r4fDesc(22, 1, 0x11),
    r4fDesc(23, 2, 0x13, 1.0f, -1, kR4fHalf, 0, 0, -6.0f), r4fDesc(24, 1, 0x1), r4fDesc(25, 1, 0x11),
    r4fDesc(26, 2, 0x11), r4fDesc(27, 2, 0x13), r4fDesc(28, 2, 0x13), r4fDesc(29, 2, 0x13), r4fDesc(30, 2, 0x41),
    r4fDesc(31, 2, 0x41), r4fDesc(32, 2, 0x41), r4fDesc(33, 2, 0x41),
    r4fDesc(34, 2, 0x13, 1.0f, -1, 0, 0, kR4fMinusQuarter), r4fDesc(35, 1, 0x11, 1.0f, -1, kR4fQuarter, kR4fQuarter),
    r4fDesc(36, 0, 0x17, 3.2f, 9, kR4fMinusQuarter, kR4fQuarter), r4fDesc(37, 2, 0x11, 1.0f, -1, kR4fQuarter, kR4fQuarter),
    r4fDesc(38, 1, 0x1), r4fDesc(39, 1, 0x41), r4fDesc(40, 1, 0x1), r4fDesc(41, 0, 0x1), r4fDesc(42, 0, 0x1),
    r4fDesc(43, 0, 0x1), r4fDesc(44, 0, 0x3), r4fDesc(45, 0, 0x3), r4fDesc(46, 0, 0x3),
};

// --- the floor prop ---

constexpr uint16_t kR4fPriority = 0x1500;
constexpr int kR4fPropDepth = 22;
constexpr float kR4fFall = 0.05f;
constexpr float kR4fGoneBelow = 32.0f;
// The prop's shake while the boss roars beneath it.
constexpr float kR4fShakeFrames = 40.0f;
constexpr int32_t kR4fShakeStrength = 256;
constexpr int16_t kR4fShakeOffset[2] = {-86, -256};

// The stage object comes first because the prop is cast from its object pointer, both here and for
// the shake in r4fPropMain.
struct R4fProp {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL modelBuf;
  GM_OBJ_FUNC step;
};

// The prop hangs on the body, not on the stage, so the fight flags are fetched through the body.
// Before gmBossFinalPropSpawn has set the parent this gives 0, and the prop neither shakes nor
// falls.
uint32_t r4fFight(GM_OBJ_WORK* prop) {
  GM_OBJ_WORK* body = gmObjGet(prop->parent);
  return body ? gmBossFinalFightFlags(body) : 0;
}

void r4fPropFall(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  // y grows downwards: with the ground line at 500 the prop stays until it is below 532.
  if (!body || o->pos.y <= gmBossFinalBody(body)->groundY + kR4fGoneBelow) return;
  // The flag is raised through the body in the same frame as the kill, so the fight learns that
  // the prop has gone.
  gmBossFinalSetFightFlags(body, kFfPropGone);
  o->flags |= kGmObjKill;
}

void r4fPropWait(GM_OBJ_WORK* o) {
  if (!(r4fFight(o) & kFfGrounded)) return;
  // Gravity was switched off at creation, so the fall starts from this acceleration.
  o->accel.y = kR4fFall;
  reinterpret_cast<R4fProp*>(o)->step = r4fPropFall;
}

void r4fPropMain(GM_OBJ_WORK* o) {
  // The floor shakes from the roar on, more up and down than sideways.
  if (r4fFight(o) & kFfRoared) {
    GM_STAGE_SHAKE& k = gmStageObj(o)->shake;
    // Written afresh on every frame that the roar flag is set, so the shake keeps its full length
    // until the prop is gone.
    k.frames = kR4fShakeFrames;
    k.strength = kR4fShakeStrength;
    k.target = gmObjHandle(o);
    k.offset[0] = kR4fShakeOffset[0];
    k.offset[1] = kR4fShakeOffset[1];
  }
  if (GM_OBJ_FUNC step = reinterpret_cast<R4fProp*>(o)->step) step(o);
}

// --- effects that ride a body node ---

struct R4fRider {
  // Must stay first: gmBossFinalEffect allocates the whole rider and hands back a pointer to this
  // part.
  GM_EFF_WORK eff;
  int32_t node;  // NodeSlot
  // Added to the node's z, to shift the effect in depth from the node it rides.
  float nearer;
  // Zero means that no flag is watched, and only the loss of the body stops the effect.
  uint32_t live;  // the body flag that keeps it emitting
  int32_t stopped;
  int32_t keepsCue;
};

void r4fRiderMain(GM_OBJ_WORK* o) {
  auto* r = reinterpret_cast<R4fRider*>(o);
  // Tested before anything else, so a stopped effect is still removed when its motion ends, even
  // with the body gone.
  if (o->dispFlags & kGmDispEnded) {
    o->flags |= kGmObjKill;
    return;
  }
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  if (!body || (r->live && !(gmBossFinalBody(body)->flags & r->live))) {
    // The stop is asked for once. From then on the effect no longer follows the node and stays
    // where it is until its motion ends.
    if (!r->stopped) gmObjEffectStop(o);
    r->stopped = 1;
    return;
  }
  GM_VEC3 at{};
  // When the node gives no position, the effect keeps its last one.
  if (gmBossFinalNodePos(body, r->node, &at)) o->pos = GM_VEC3{at.x, at.y, at.z + r->nearer};
  if (r->keepsCue) {
    // The engine sound loops as long as its first flame lives.
    GS_SND_CUE* cue = gmBossFinalBody(body)->cue;
    // The cue is played again only when it has fallen silent, which makes the loop. One rider
    // alone does this, so the flames do not compete for the same cue.
    if (cue && !gmGmkCueBusy(cue)) gsSndPlayCue(cue, "FinalBoss11", 0);
  }
}

// Spawns effect n and hands its frame to r4fRiderMain. Returns null when the effect cannot be
// made, so callers must check before they touch the rider.
GM_EFF_WORK* r4fRider(GM_OBJ_WORK* body, int32_t n, int node, float nearer, uint32_t live) {
  GM_EFF_WORK* e = gmBossFinalEffect(n, body, sizeof(R4fRider));
  if (!e) return nullptr;
  auto* r = reinterpret_cast<R4fRider*>(e);
  r->node = node;
  r->nearer = nearer;
  r->live = live;
  e->obj.main2 = r4fRiderMain;
  GM_VEC3 at{};
  // Placed here as well as in r4fRiderMain, so the effect is at the node before its first step.
  if (gmBossFinalNodePos(body, node, &at)) e->obj.pos = GM_VEC3{at.x, at.y, at.z + nearer};
  return e;
}

}  // namespace

// Indexed by effect number, not by data id: effect 0 is data id 11 and effect 25 is data id 36,
// the one row with a bank model and motion of its own.
const GM_BOSS_FINAL_BANK gmBossFinalEffBanks[kEffects] = {
    r4fBig(11, 1861), r4fBig(12, 1862), r4fBig(13, 1863), r4fBig(14, 1864),
    r4fPlain(15, 1865), r4fPlain(16, 1866), r4fPlain(17, 1867), r4fPlain(18, 1868), r4fPlain(19, 1869),
    r4fPlain(20, 1870), r4fPlain(21, 1871), r4fPlain(22, 1872), r4fPlain(23, 1873), r4fPlain(24, 1874),
    r4fPlain(25, 1904), r4fPlain(26, 1903),
    r4fPlain(27, 1898), r4fPlain(28, 1899), r4fPlain(29, 1900), r4fPlain(30, 1901),
    r4fPlain(31, 1905), r4fPlain(32, 1902), r4fPlain(33, 1906),
    r4fPlain(34, 1875), r4fPlain(35, 1876),
    {1, 36, 1877, 48, 1890, 1891, 9, 1894, 1895},
    r4fPlain(37, 1878), r4fPlain(38, 1879), r4fPlain(39, 1880), r4fPlain(40, 1881), r4fPlain(41, 1882),
    r4fPlain(42, 1883), r4fPlain(43, 1884), r4fPlain(44, 1885), r4fPlain(45, 1886), r4fPlain(46, 1887),
};

void gmBossFinalEffBankInit() {
  KY_ARCHIVE* archive = gmBossRowArchive();
  if (!archive) return;
  for (const GM_BOSS_FINAL_BANK& b : gmBossFinalEffBanks) {
    // Rows without motion register -1 as their motion and 0 for both animation slots. Many rows
    // name the same bank model and slots, and those are registered again for each row.
    gmEffBankRegister(archive, b.bankModel, b.modelSlot, b.texSlot, b.hasMotion ? b.motion : -1,
                      b.hasMotion ? b.motionSlot : 0, b.hasMotion ? b.texAnimSlot : 0);
  }
}

// An index outside the table gives null. The caller may ask for a larger block to keep its own
// fields behind the effect; a smaller size, such as 0, is raised to that of a plain effect.
GM_EFF_WORK* gmBossFinalEffect(int32_t n, GM_OBJ_WORK* parent, uint32_t size) {
  if (n < 0 || n >= kEffects) return nullptr;
  const GM_BOSS_FINAL_BANK& b = gmBossFinalEffBanks[n];
  const GM_EFF_DESC& d = kR4fDescs[n];
  // A slot beyond the stage's table reads as none (gmResSlot answers null).
  const bool own = d.modelEntry != -1;
  return gmEffBuild(size < sizeof(GM_EFF_WORK) ? uint32_t(sizeof(GM_EFF_WORK)) : size, parent, &d,
                    gmBossRowArchive(), b.effectSlot, b.modelSlot, b.texSlot, own ? b.motionSlot : 0,
                    own ? b.texAnimSlot : 0);
}

GM_OBJ_WORK* gmBossFinalPropCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(R4fProp), kR4fPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  auto* p = reinterpret_cast<R4fProp*>(o);
  // The prop is model 4, so at least five must be loaded. Without it the object still runs its
  // steps, and the fight still gets kFfPropGone.
  if (GM_MODEL* models = gmBossFinalModels(); models && gmBossFinalModelCount() > 4) {
    gmObjAttachModel(&p->modelBuf, o, &models[4]);
    gmModelLoadTexAnim(nullptr, o->model, 0, gmResSlot(kPropTexAnimSlot), nullptr, 3, 64, 16);
  }
  o->dispFlags |= 0x400000;
  o->flags = (o->flags & ~kGmObjFollowParent) | 0x12;
  // With gravity and map collision both off, the prop hangs in place until r4fPropWait lets it go,
  // and then falls through the ground.
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  o->dispFlags &= ~0xCu;
  if (GM_MODEL* m = o->model) {
    m->motionFrame[0] = 0.0f;
    m->blend = 0.0f;
  }
  o->dispFlags |= kGmDispLoop;
  p->step = r4fPropWait;
  o->main2 = r4fPropMain;
  return o;
}

GM_OBJ_WORK* gmBossFinalPropSpawn(GM_OBJ_WORK* body) {
  if (!body) return nullptr;
  // Placed at the body's x, but on the ground line rather than at the body's own height.
  GM_OBJ_WORK* o = gmEvtSpawnObj(kPropType, body->pos.x, gmBossFinalBody(body)->groundY, 0, nullptr, 0);
  if (!o) return nullptr;
  o->pos.z = gmDepthLayer(kR4fPropDepth) - 1.0f;
  // The prop reads the fight flags and the ground line through this link; without it r4fPropWait
  // would never end.
  o->parent = gmObjHandle(body);
  return o;
}

void gmBossFinalEngineStart(GM_OBJ_WORK* body) {
  struct Flame {
    int32_t effect;
    int node;
    float nearer;
  };
  // Eight flames on four nodes, with some effects used on two of them.
  static constexpr Flame kFlames[8] = {
      {0, kN2, 80.0f},  {4, kN2, 80.0f},  {1, kN11, 64.0f}, {5, kN11, 64.0f},
      {2, kN12, 64.0f}, {1, kN18, 64.0f}, {5, kN18, 64.0f}, {2, kN20, 64.0f},
  };
  for (const Flame& f : kFlames) {
    // All eight watch kBfEngineOn, so clearing that one bit stops them together. It must be set
    // before they first run, since a rider that has stopped does not start again.
    GM_EFF_WORK* e = r4fRider(body, f.effect, f.node, f.nearer, kBfEngineOn);
    // The first flame alone carries the engine sound. If it could not be made, the others burn
    // without sound.
    if (e && &f == &kFlames[0]) reinterpret_cast<R4fRider*>(e)->keepsCue = 1;
  }
}

void gmBossFinalEngineStop(GM_OBJ_WORK* body) {
  // No flag is watched here, because the engine bit may already be off. The puffs follow the node
  // until their motion ends.
  r4fRider(body, 3, kN2, 80.0f, 0);
  r4fRider(body, 6, kN2, 80.0f, 0);
}

}  // namespace gm::row4
