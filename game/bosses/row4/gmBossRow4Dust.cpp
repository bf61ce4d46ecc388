// Row 4's body effects for its states: foot dust and thumps, the stomp, the
// jump's dust and landing dust, the shockwave and the crash burst with their
// hit boxes, the phase-two charge and its glows, and the alarm lamps.
#include "framework/gsSnd.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmHitBox.h"

namespace gm::row4 {

namespace {

constexpr uint16_t kR4dAttack[2] = {0x0000, 0x0006};
constexpr uint16_t kR4dGuard[2] = {0xFFFB, 0xFFFB};
constexpr uint8_t kR4dHitGroups = 1;
constexpr float kR4dFootNearer = 16.0f;
constexpr int32_t kR4dStompDelay = 45;
constexpr int32_t kR4dGlowFrames = 90;
constexpr int32_t kR4dLampFrames = 6;
constexpr int32_t kR4dLampEffect = 95;  // common effect
constexpr int32_t kR4dGlowEffect = 3;   // boss effect
constexpr float kR4dGlows[2][3] = {{32, 40, 16}, {-32, 40, 16}};
constexpr uint16_t kR4dGlowAngles[2][3] = {{uint16_t(-8191), uint16_t(-8191), 0}, {uint16_t(-8191), 8191, 0}};
constexpr float kR4dLamps[2][3] = {{32, 48, 0}, {-32, 48, 0}};

// An effect of the body's: where it rides, what stops it, its hit box's
// frames and a cue at a frame.
struct R4dFx {
  GM_EFF_WORK eff;
  int32_t node;      // NodeSlot followed; -1 none
  int32_t onGround;  // follows the node's x only, at the ground y and the body's z
  int32_t absZ;      // z is `nearer` itself
  float nearer;
  uint32_t live;  // body flag that keeps it emitting; 0 none
  int32_t stopped;
  int32_t frame;
  int32_t boxFrames;  // the hit box goes off after these; 0 none
  int32_t cueAt;
  const char* cue;
  int32_t delay;  // frames hidden and out of the hits before it shows
};

R4dFx* r4dOf(GM_OBJ_WORK* o) { return reinterpret_cast<R4dFx*>(o); }

bool r4dPlace(R4dFx* f, GM_OBJ_WORK* body) {
  GM_VEC3 at{};
  if (f->node < 0 || !gmBossFinalNodePos(body, f->node, &at)) return false;
  GM_OBJ_WORK* o = &f->eff.obj;
  o->pos = f->onGround ? GM_VEC3{at.x, gmBossFinalBody(body)->groundY, body->pos.z + f->nearer}
                       : GM_VEC3{at.x, at.y, at.z + f->nearer};
  if (f->absZ) o->pos.z = f->nearer;
  return true;
}

void r4dBox(GM_OBJ_WORK* o, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  o->flags &= ~kGmObjDefeated;
  gmObjSetHitMasks(o, kR4dAttack, kR4dGuard, kR4dHitGroups);
  if (!o->boxes || o->boxCount < 2) return;
  GM_HIT_BOX& b = o->boxes[1];
  gmHitBoxSet(&b, x1, y1, x2, y2, b.zMin, b.zMax);
  b.flags |= kGmHitActive;
}

void r4dMain(GM_OBJ_WORK* o) {
  R4dFx* f = r4dOf(o);
  if (o->dispFlags & kGmDispEnded) {
    o->flags |= kGmObjKill;
    return;
  }
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  if (f->delay > 0) {
    if (--f->delay > 0) return;
    o->dispFlags &= ~(kGmDispHidden | kGmDispHeld);
    o->flags &= ~kGmObjDefeated;
    if (body) r4dPlace(f, body);
    return;
  }
  ++f->frame;
  if (f->boxFrames && f->frame >= f->boxFrames && o->boxes && o->boxCount >= 2) o->boxes[1].flags &= ~kGmHitActive;
  if (f->cue && f->frame == f->cueAt) gsSndPlayCue(nullptr, f->cue, 0);
  if (f->live && (!body || !(gmBossFinalBody(body)->flags & f->live))) {
    if (!f->stopped) gmObjEffectStop(o);
    f->stopped = 1;
    return;
  }
  if (body && !f->stopped) r4dPlace(f, body);
}

R4dFx* r4dMake(GM_OBJ_WORK* body, int32_t effect, int32_t node, float nearer) {
  GM_EFF_WORK* e = gmBossFinalEffect(effect, nullptr, sizeof(R4dFx));
  if (!e) return nullptr;
  R4dFx* f = r4dOf(&e->obj);
  e->obj.parent = gmObjHandle(body);
  e->obj.flags |= kGmObjNoCull;
  f->node = node;
  f->nearer = nearer;
  e->obj.main2 = r4dMain;
  r4dPlace(f, body);
  return f;
}

int r4dFacingNode(GM_OBJ_WORK* body) { return (body->dispFlags & kGmDispMirrorX) ? kN30 : kN31; }

// A boss effect kept by a holder: the holder places it at an offset from
// node 2 and stops it after a time (the glows), or lights the next of a chain
// (the lamps).
struct R4dHolder {
  GM_EFF_WORK eff;
  GM_OBJ_HANDLE body;
  GM_OBJ_HANDLE fx[2];
  int32_t frame;
  int32_t kind;  // 0 glows, 1 lamps
  int32_t row;
};

void r4dHolderPlace(R4dHolder* h, GM_OBJ_WORK* body, int i, const float off[3]) {
  GM_OBJ_WORK* fx = gmObjGet(h->fx[i]);
  GM_VEC3 at{};
  if (fx && gmBossFinalNodePos(body, kN2, &at)) fx->pos = GM_VEC3{at.x + off[0], at.y - off[1], at.z + off[2]};
}

void r4dHolderMain(GM_OBJ_WORK* o) {
  auto* h = reinterpret_cast<R4dHolder*>(o);
  GM_OBJ_WORK* body = gmObjGet(h->body);
  if (!body) {
    o->flags |= kGmObjKill;
    return;
  }
  ++h->frame;
  if (h->kind == 0) {
    for (int i = 0; i < 2; ++i) r4dHolderPlace(h, body, i, kR4dGlows[i]);
    if (h->frame == kR4dGlowFrames) {
      for (GM_OBJ_HANDLE fx : h->fx)
        if (GM_OBJ_WORK* e = gmObjGet(fx)) gmObjEffectStop(e);
    }
    if (h->frame >= kR4dGlowFrames && !gmObjGet(h->fx[0]) && !gmObjGet(h->fx[1])) o->flags |= kGmObjKill;
    return;
  }
  if (h->frame < kR4dLampFrames) return;
  // The next lamp of the chain.
  h->frame = 0;
  h->row ^= 1;
  GM_EFF_WORK* lamp = gmEffSpawn(kR4dLampEffect, nullptr);
  h->fx[0] = lamp ? gmObjHandle(&lamp->obj) : GM_OBJ_HANDLE{};
  r4dHolderPlace(h, body, 0, kR4dLamps[h->row]);
}

R4dHolder* r4dHolder(GM_OBJ_WORK* body, int32_t kind) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(R4dHolder), nullptr);
  if (!e) return nullptr;
  auto* h = reinterpret_cast<R4dHolder*>(e);
  e->obj.flags |= kGmObjNoCull;
  e->obj.dispFlags |= kGmDispHidden;
  e->obj.main2 = r4dHolderMain;
  h->body = gmObjHandle(body);
  h->kind = kind;
  return h;
}

GM_OBJ_WORK* r4dObj(R4dFx* f) { return f ? &f->eff.obj : nullptr; }

// An effect under a foot (node 11 or 18): node x, ground y, node z + 16; it
// stays where it rose.
GM_OBJ_WORK* r4dAtFoot(GM_OBJ_WORK* body, int32_t effect, int32_t foot) {
  GM_VEC3 at = body->pos;
  gmBossFinalNodePos(body, foot ? kN18 : kN11, &at);
  R4dFx* f = r4dMake(body, effect, -1, 0.0f);
  if (f) f->eff.obj.pos = GM_VEC3{at.x, gmBossFinalBody(body)->groundY, at.z + kR4dFootNearer};
  return r4dObj(f);
}

}  // namespace

GM_OBJ_WORK* gmBossFinalFootDust(GM_OBJ_WORK* body, int32_t foot) { return r4dAtFoot(body, 8, foot); }

GM_OBJ_WORK* gmBossFinalFootThump(GM_OBJ_WORK* body, int32_t foot) { return r4dAtFoot(body, 9, foot); }

GM_OBJ_WORK* gmBossFinalStompEffect(GM_OBJ_WORK* body) {
  R4dFx* f = r4dMake(body, 9, kN11, 16.0f);
  if (!f) return nullptr;
  GM_OBJ_WORK* o = &f->eff.obj;
  f->onGround = 1;
  f->absZ = 1;
  f->delay = kR4dStompDelay;
  o->dispFlags |= kGmDispHidden | kGmDispHeld;
  o->flags |= kGmObjDefeated;
  return o;
}

GM_OBJ_WORK* gmBossFinalDustA(GM_OBJ_WORK* body) {
  R4dFx* f = r4dMake(body, 12, r4dFacingNode(body), 0.0f);
  if (!f) return nullptr;
  f->live = kBfJumpDust;
  f->boxFrames = 65;
  f->cueAt = 50;
  f->cue = "FinalBoss04";
  r4dBox(&f->eff.obj, -8, 0, 8, 88);
  return r4dObj(f);
}

GM_OBJ_WORK* gmBossFinalDustB(GM_OBJ_WORK* body) {
  R4dFx* f = r4dMake(body, 13, r4dFacingNode(body), 0.0f);
  if (!f) return nullptr;
  f->onGround = 1;
  f->live = kBfLandDust;
  r4dPlace(f, body);
  return r4dObj(f);
}

GM_OBJ_WORK* gmBossFinalShockwave(GM_OBJ_WORK* body) {
  R4dFx* f = r4dMake(body, 28, -1, 0.0f);
  if (!f) return nullptr;
  GM_OBJ_WORK* o = &f->eff.obj;
  o->pos = GM_VEC3{body->pos.x, body->pos.y, body->pos.z + 64.0f};
  o->viewMargin = 128;
  f->boxFrames = 8;
  r4dBox(o, -88, -32, 88, 32);
  return o;
}

GM_OBJ_WORK* gmBossFinalCrashBurst(GM_OBJ_WORK* body) {
  R4dFx* f = r4dMake(body, 29, kN5, 64.0f);
  if (!f) return nullptr;
  GM_OBJ_WORK* o = &f->eff.obj;
  f->onGround = 1;
  f->delay = 26;
  f->boxFrames = 15;
  r4dBox(o, -64, -64, 64, 32);
  o->flags |= kGmObjDefeated;
  o->dispFlags |= kGmDispHidden;
  return o;
}

GM_OBJ_WORK* gmBossFinalCrashFlash(GM_OBJ_WORK* body) {
  GM_EFF_WORK* e = gmBossFinalEffect(10, nullptr, 0);
  if (!e) return nullptr;
  e->obj.pos = GM_VEC3{body->pos.x, gmBossFinalBody(body)->groundY, body->pos.z + 64.0f};
  return &e->obj;
}

GM_OBJ_WORK* gmBossFinalChargeFx(GM_OBJ_WORK* body) {
  R4dFx* f = r4dMake(body, 7, kN2, 80.0f);
  if (!f) return nullptr;
  f->live = kBfCharge;
  return r4dObj(f);
}

GM_OBJ_WORK* gmBossFinalChargeGlow(GM_OBJ_WORK* body) {
  R4dHolder* h = r4dHolder(body, 0);
  if (!h) return nullptr;
  for (int i = 0; i < 2; ++i) {
    GM_EFF_WORK* g = gmEffSpawnBoss(kR4dGlowEffect, nullptr);
    if (!g) continue;
    for (int a = 0; a < 3; ++a) g->inst.angle[a] = kR4dGlowAngles[i][a];
    h->fx[i] = gmObjHandle(&g->obj);
    r4dHolderPlace(h, body, i, kR4dGlows[i]);
  }
  return &h->eff.obj;
}

GM_OBJ_WORK* gmBossFinalLamp(GM_OBJ_WORK* body) {
  R4dHolder* h = r4dHolder(body, 1);
  if (!h) return nullptr;
  h->row = 1;
  h->frame = kR4dLampFrames;
  return &h->eff.obj;
}

}  // namespace gm::row4
