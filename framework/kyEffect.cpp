// The effect system: pools, instances, records, the step, stop and
// collection, position and rotation, and the draw entry points.
//
// Records are made only when the pools can hold everything a node needs, so
// a refused creation or emission leaves nothing half made: an instance whose
// root records do not fit is not created, an emission that does not fit is
// dropped.
#include <cstring>

#include "framework/kyDebug.h"
#include "framework/kyDraw.h"
#include "framework/kyEffect_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyRand.h"
#include "framework/kyThread.h"
#include "platform/plTrig.h"

namespace {
bool kyEffectNodeKnown(const KY_EFFECT_NODE* node);
void kyEffectEListRemove(KY_EFFECT_EMITTER* e);

// A fixed array with a ring of free pointers: take reads at the take index,
// give-back stores at the give-back index, both wrapping.
template <typename T, int N>
struct Pool {
  // The blocks never move, so pointers to them stay valid while they are taken. Only the pointers
  // in ring circulate, and blocks may come back in a different order from the one they were taken
  // in.
  T blocks[N];
  T* ring[N];
  int take, give, used;

  void reset() {
    kyMemZero(blocks, sizeof blocks);
    for (int i = 0; i < N; ++i) ring[i] = &blocks[i];
    take = give = used = 0;
  }
  int freeCount() const { return N - used; }
  // Returns null when every block is out. With zero false, the block keeps the contents of its
  // last use, so the caller must set each field it relies on.
  T* get(bool zero) {
    if (used >= N) return nullptr;
    T* p = ring[take];
    take = take + 1 == N ? 0 : take + 1;
    ++used;
    if (zero) kyMemZero(p, sizeof(T));
    return p;
  }
  // There is no check here: p must come from this pool and be given back exactly once. A second
  // put would hand the same block to two owners later and make used too low.
  void put(T* p) {
    ring[give] = p;
    give = give + 1 == N ? 0 : give + 1;
    --used;
  }
};

struct System {
  // Trails and streaks read the time scale too, also before kyEffectInit.
  float timeScale = 1.0f;
  float frameStep = 1.0f / 60.0f;
  // Checked only by the draw and capture functions; kyEffectUpdate keeps stepping effects while
  // this is 0.
  int enabled;
  // Static storage leaves head.next null until kyEffectInit links the sentinels, and other
  // functions test for that null to see whether the system has been set up.
  KY_EFFECT head, tail;  // sentinels of the instance list
  Pool<KY_EFFECT, kKyEffectInstances> instances;
  Pool<KY_EFFECT_LINK, kKyEffectLinks> links;
  Pool<KY_EFFECT_EMITTER, kKyEffectEmitters> emitters;
  Pool<KY_EFFECT_PARTICLE, kKyEffectParticles> particles;
  // Indexed by kyIsRenderThread(0), so the two threads never overwrite each other's view.
  KY_EFFECT_VIEW views[2];  // game thread, render thread
  KY_EFFECT_PARTICLE_KIND particleKinds[kKyEffectParticleKindMax];
};

System gEffectSys;
// Despite the name, the last component is 1. Read as a quaternion this is no rotation, and root
// nodes are spawned with it for all four vectors.
const float kZero4[4] = {0, 0, 0, 1};

// Blocks a node's records take from each pool.
struct Need {
  int emitters = 0, links = 0, particles = 0;
};

void needGroup(const KY_EFFECT_NODE* node, Need& n);

// The first group child decides. If its kind is not known the answer is null, even when a later
// sibling group would be usable.
const KY_EFFECT_NODE* followUpNode(const KY_EFFECT_NODE* node) {
  for (const KY_EFFECT_NODE* c = node->child.get(); c; c = c->sibling.get())
    if (c->nodeClass() == KY_EFFECT_CLASS_GROUP) return kyEffectNodeKnown(c) ? c : nullptr;
  return nullptr;
}

// Must count exactly what groupNew takes, follow-up chain included. A group whose follow-up has a
// follow-up of its own needs 3 emitters and 3 links, and no particle, since groups start empty.
void needGroup(const KY_EFFECT_NODE* node, Need& n) {
  n.emitters += 1;
  n.links += 1;
  if (const KY_EFFECT_NODE* f = followUpNode(node)) needGroup(f, n);
}

void needEmitter(const KY_EFFECT_NODE* node, Need& n) {
  n.emitters += 1;
  n.links += 1;
  // The emitter's own state is kept in a block from the particle pool. An emitter with two plain
  // group children thus needs 3 emitters, 3 links and 1 particle.
  n.particles += 1;
  // This loop must select the same children as the one in kyEffectEmitterNew; otherwise the room
  // check no longer covers what is taken there.
  for (const KY_EFFECT_NODE* c = node->child.get(); c; c = c->sibling.get())
    if (c->nodeClass() != KY_EFFECT_CLASS_MODIFIER && kyEffectNodeKnown(c)) needGroup(c, n);
}

bool fits(const Need& n) {
  return n.emitters <= gEffectSys.emitters.freeCount() && n.links <= gEffectSys.links.freeCount() &&
         n.particles <= gEffectSys.particles.freeCount();
}

// Head and tail are sentinels inside the list structure. An empty list has headNext equal to
// tail(), and append and remove need no null tests because each real entry has a neighbour on both
// sides.
void plistInit(KY_EFFECT_PLIST* l) {
  l->headNext = l->tail();
  l->headPrev = nullptr;
  l->tailNext = nullptr;
  l->tailPrev = l->head();
}
void plistAppend(KY_EFFECT_PLIST* l, KY_EFFECT_PARTICLE* p) {
  KY_EFFECT_PARTICLE* last = l->tailPrev;
  p->prev = last;
  p->next = l->tail();
  last->next = p;
  l->tailPrev = p;
}
// Changes links only. The caller adjusts the matching pendingCount or liveCount and either relinks
// p or gives it back to the pool.
void plistRemove(KY_EFFECT_PARTICLE* p) {
  p->prev->next = p->next;
  p->next->prev = p->prev;
}
void elistInit(KY_EFFECT_ELIST* l) {
  l->headNext = l->tail();
  l->headPrev = nullptr;
  l->tailNext = nullptr;
  l->tailPrev = l->head();
}

// Appends at the end, so an instance's records are stepped and drawn in the order in which they
// were linked.
void linkRecord(KY_EFFECT* e, KY_EFFECT_EMITTER* r) {
  KY_EFFECT_LINK* l = gEffectSys.links.get(false);  // room checked by the caller
  l->record = r;
  l->next = nullptr;
  l->prev = e->lastLink;
  if (e->lastLink) e->lastLink->next = l; else e->firstLink = l;
  e->lastLink = l;
  e->recordCount += 1;
}

// Leaves recordCount alone; kyEffectUpdate lowers it after the call.
void unlinkRecord(KY_EFFECT* e, KY_EFFECT_LINK* l) {
  if (l->prev) l->prev->next = l->next; else e->firstLink = l->next;
  if (l->next) l->next->prev = l->prev; else e->lastLink = l->prev;
  gEffectSys.links.put(l);
}

// The zeroed block gives null pointers, clear flags and zero counts, but the three lists need real
// sentinels and are set up by hand. The pool result is not tested, so callers must have checked
// the room with fits.
KY_EFFECT_EMITTER* recordNew(KY_EFFECT* e, const KY_EFFECT_NODE* node) {
  KY_EFFECT_EMITTER* r = gEffectSys.emitters.get(true);
  r->instance = e;
  r->node = node;
  elistInit(&r->children);
  plistInit(&r->pending);
  plistInit(&r->live);
  return r;
}

KY_EFFECT_EMITTER* groupNew(KY_EFFECT* e, const KY_EFFECT_NODE* node) {
  KY_EFFECT_EMITTER* r = recordNew(e, node);
  // The follow-up is created and linked before its group, so it is stepped first. When the group
  // dies during an update, the stopping flag set on the follow-up therefore takes effect only at
  // the next update.
  if (const KY_EFFECT_NODE* f = followUpNode(node)) r->followUp = groupNew(e, f);
  linkRecord(e, r);
  return r;
}

// Does nothing without a parent, so emitterFree can call it again on a record that kill has
// already detached.
void detachFromParent(KY_EFFECT_EMITTER* r) {
  if (!r->parent) return;
  kyEffectEListRemove(r);
  r->parent->childCount -= 1;
  r->parent = nullptr;
}

// Ends a record: its follow-up group stops (and its children too when
// stopChildren is set), it leaves its parent's child list and its children
// forget it. The emitters a record made may outlive it, so they must never
// point back at a freed record.
void kill(KY_EFFECT_EMITTER* r, bool stopChildren) {
  if (r->followUp) r->followUp->flags |= KY_EMITTER_STOPPING;
  // The record is only marked here. Its memory stays in place until the second loop of
  // kyEffectUpdate or instanceFree, so a loop over the links can carry on after a kill.
  r->flags |= KY_EMITTER_DEAD;
  KY_EFFECT_EMITTER* tail = r->children.tail();
  for (KY_EFFECT_EMITTER* c = r->children.headNext; c != tail; c = c->next) {
    if (stopChildren) c->flags |= KY_EMITTER_STOPPING;
    if (c->parent == r) c->parent = nullptr;
  }
  elistInit(&r->children);
  r->childCount = 0;
  detachFromParent(r);
}

// Returns the state block and both particle lists along with the record, but not the link; the
// caller deals with that.
void emitterFree(KY_EFFECT_EMITTER* r) {
  detachFromParent(r);
  KY_EFFECT_EMITTER* ctail = r->children.tail();
  for (KY_EFFECT_EMITTER* c = r->children.headNext; c != ctail; c = c->next)
    if (c->parent == r) c->parent = nullptr;
  if (r->state) gEffectSys.particles.put(r->state);
  for (KY_EFFECT_PLIST* l : {&r->pending, &r->live}) {
    KY_EFFECT_PARTICLE* tail = l->tail();
    for (KY_EFFECT_PARTICLE* p = l->headNext; p != tail;) {
      KY_EFFECT_PARTICLE* next = p->next;
      gEffectSys.particles.put(p);
      p = next;
    }
  }
  gEffectSys.emitters.put(r);
}

// The links go straight back to the pool without being unlinked one by one, because the whole
// chain disappears with the instance.
void instanceFree(KY_EFFECT* e) {
  for (KY_EFFECT_LINK* l = e->firstLink; l;) {
    KY_EFFECT_LINK* next = l->next;
    emitterFree(l->record);
    gEffectSys.links.put(l);
    l = next;
  }
  e->prev->next = e->next;
  e->next->prev = e->prev;
  gEffectSys.instances.put(e);
}

// The record may be a live particle or an emitter's state, as both are the same type. Modifiers
// run in sibling order, so a later one sees what an earlier one changed.
void runModifiers(const KY_EFFECT* e, const KY_EFFECT_NODE* node, KY_EFFECT_PARTICLE* rec) {
  for (const KY_EFFECT_NODE* c = node->child.get(); c; c = c->sibling.get())
    if (c->nodeClass() == KY_EFFECT_CLASS_MODIFIER && c->kindNumber() < kKyEffectModifierKinds)
      kyEffectModifierKinds[c->kindNumber()](e, c, rec);
}

void stepGroup(KY_EFFECT* e, KY_EFFECT_EMITTER* r) {
  const KY_EFFECT_PARTICLE_KIND* kind = kyEffectParticleKindOf(r->node);
  if (r->pendingCount > 0) {
    KY_EFFECT_PARTICLE* tail = r->pending.tail();
    for (KY_EFFECT_PARTICLE* p = r->pending.headNext; p != tail;) {
      KY_EFFECT_PARTICLE* next = p->next;
      // A negative time is a delay. With a time scale of 1, a particle at -2.5 goes to -1.5, -0.5
      // and then 0.5; it is set back to -0.5 and moved to the live list, and the kind's update
      // brings it to 0.5 in the same step. A time of exactly 0 still waits one more step.
      p->time += gEffectSys.timeScale;
      if (p->time > 0) {
        // The kind's update adds the step again this same step.
        p->time -= gEffectSys.timeScale;
        plistRemove(p);
        plistAppend(&r->live, p);
        r->pendingCount -= 1;
        r->liveCount += 1;
      }
      p = next;
    }
  }
  if (kind && kind->update) kind->update(r);
  KY_EFFECT_PARTICLE* tail = r->live.tail();
  // Runs after the kind's update, so modifiers act on the particles that survived it, including
  // those that have just left the pending list.
  for (KY_EFFECT_PARTICLE* p = r->live.headNext; p != tail; p = p->next) runModifiers(e, r->node, p);
}

void setParticleWords(KY_EFFECT_EMITTER* r, const float* q) {
  for (KY_EFFECT_PLIST* l : {&r->pending, &r->live}) {
    KY_EFFECT_PARTICLE* tail = l->tail();
    for (KY_EFFECT_PARTICLE* p = l->headNext; p != tail; p = p->next) std::memcpy(p->k.f, q, 16);
  }
}

void drawRecords(KY_EFFECT_LINK* first, QX_TEXLIST* texList, int immediate, uint32_t a, uint32_t b) {
  // The draw parameters are stored in every record before the first draw function runs, so no draw
  // can meet a record with values from an earlier call.
  for (KY_EFFECT_LINK* l = first; l; l = l->next) {
    KY_EFFECT_EMITTER* r = l->record;
    r->texList = texList;
    r->immediate = immediate;
    r->immediateA = a;
    r->immediateB = b;
  }
  for (KY_EFFECT_LINK* l = first; l; l = l->next) {
    KY_EFFECT_EMITTER* r = l->record;
    if (r->node->nodeClass() != KY_EFFECT_CLASS_GROUP || r->liveCount <= 0) continue;
    const KY_EFFECT_PARTICLE_KIND* kind = kyEffectParticleKindOf(r->node);
    if (kind && kind->draw) kind->draw(r);
  }
}

}  // namespace

// --- tables and helpers shared with the kinds -------------------------------

void kyEffectParticleKindsSet(const KY_EFFECT_PARTICLE_KIND* rows, int count) {
  // Clearing first makes kinds beyond count unknown. The rows are copied, so the caller's array is
  // not needed afterwards.
  std::memset(gEffectSys.particleKinds, 0, sizeof gEffectSys.particleKinds);
  if (count > kKyEffectParticleKindMax) count = kKyEffectParticleKindMax;
  for (int i = 0; i < count; ++i) gEffectSys.particleKinds[i] = rows[i];
}

const KY_EFFECT_PARTICLE_KIND* kyEffectParticleKindOf(const KY_EFFECT_NODE* node) {
  uint32_t n = node->kindNumber();
  if (node->nodeClass() != KY_EFFECT_CLASS_GROUP || n >= kKyEffectParticleKindMax) return nullptr;
  const KY_EFFECT_PARTICLE_KIND* k = &gEffectSys.particleKinds[n];
  // A row without an init function counts as no kind at all, which makes its group nodes unknown
  // and keeps them out of creation.
  return k->init ? k : nullptr;
}

namespace {
// Whether creation and emission take part for node (known class and kind).
bool kyEffectNodeKnown(const KY_EFFECT_NODE* node) {
  switch (node->nodeClass()) {
    case KY_EFFECT_CLASS_EMITTER: return node->kindNumber() < kKyEffectEmitterKinds;
    case KY_EFFECT_CLASS_GROUP: return kyEffectParticleKindOf(node) != nullptr;
    case KY_EFFECT_CLASS_MODIFIER: return node->kindNumber() < kKyEffectModifierKinds;
    default: return false;
  }
}
}  // namespace

float KY_EFFECT_NODE::f(uint32_t off) const {
  // Reads past the node's data give 0: with span 16, offset 12 is read and offset 14 is not. The
  // first test must come before the subtraction, which would otherwise wrap for an offset beyond
  // span.
  if (off > span || span - off < 4) return 0.0f;
  float v;
  std::memcpy(&v, bytes() + off, 4);
  return v;
}
int32_t KY_EFFECT_NODE::i32(uint32_t off) const {
  if (off > span || span - off < 4) return 0;
  int32_t v;
  std::memcpy(&v, bytes() + off, 4);
  return v;
}

void kyEffectEListAppend(KY_EFFECT_ELIST* l, KY_EFFECT_EMITTER* e) {
  KY_EFFECT_EMITTER* last = l->tailPrev;
  e->prev = last;
  e->next = l->tail();
  last->next = e;
  l->tailPrev = e;
}

namespace {
void kyEffectEListRemove(KY_EFFECT_EMITTER* e) {
  e->prev->next = e->next;
  e->next->prev = e->prev;
  e->next = e->prev = nullptr;
}
}  // namespace

KY_EFFECT_EMITTER* kyEffectEmitterNew(KY_EFFECT_SPAWN* spawn) {
  const KY_EFFECT_NODE* node = spawn->node;
  if (node->nodeClass() != KY_EFFECT_CLASS_EMITTER || !kyEffectNodeKnown(node)) return nullptr;
  Need need;
  needEmitter(node, need);
  // The check covers the emitter and everything below it before any block is taken, so a null
  // return leaves the pools as they were.
  if (!fits(need)) return nullptr;
  KY_EFFECT* e = spawn->instance;
  KY_EFFECT_EMITTER* r = recordNew(e, node);
  linkRecord(e, r);
  // spawn->record has two meanings in turn: during init it is the state block the kind fills in,
  // and on return it is the finished emitter record. Init runs before the child groups exist.
  r->state = gEffectSys.particles.get(true);
  spawn->record = r->state;
  kyEffectEmitterKinds[node->kindNumber()].init(spawn);
  spawn->record = r;
  for (const KY_EFFECT_NODE* c = node->child.get(); c; c = c->sibling.get()) {
    if (c->nodeClass() == KY_EFFECT_CLASS_MODIFIER || !kyEffectNodeKnown(c)) continue;
    kyEffectEListAppend(&r->children, groupNew(e, c));
    r->childCount += 1;
  }
  return r;
}

KY_EFFECT_PARTICLE* kyEffectParticleNew(KY_EFFECT_SPAWN* spawn) {
  const KY_EFFECT_PARTICLE_KIND* kind = kyEffectParticleKindOf(spawn->node);
  KY_EFFECT_EMITTER* group = spawn->parent;
  if (!kind || !group) return nullptr;
  KY_EFFECT_PARTICLE* p = gEffectSys.particles.get(true);
  if (!p) return nullptr;  // pool empty: the particle is dropped
  spawn->record = p;
  kind->init(spawn);
  // The zeroed block starts at time 0, so a particle is live at once unless init gives it a
  // negative time, which puts it on the pending list as a delay.
  if (p->time < 0) {
    plistAppend(&group->pending, p);
    group->pendingCount += 1;
  } else {
    plistAppend(&group->live, p);
    group->liveCount += 1;
  }
  return p;
}

// For live particles only, since liveCount is what goes down. The block can be handed out again
// right away, so a loop over the list should fetch p->next before calling this.
void kyEffectParticleKill(KY_EFFECT_EMITTER* group, KY_EFFECT_PARTICLE* p) {
  plistRemove(p);
  group->liveCount -= 1;
  gEffectSys.particles.put(p);
}

// A value of 16384 gives 0.5, and values up to 32767 stay below 1.
float kyEffectRand() { return static_cast<float>(kyRand()) / 32768.0f; }

// The factor is two pi divided by 65536: 0x4000 gives about 1.5708, a quarter turn. Negative
// angles wrap through the mask, so -0x4000 becomes 0xC000, three quarters of a turn.
void kyEffectSinCos(int32_t angle, float* s, float* c) {
  // The angle's low 16 bits count, 0x10000 a full turn.
  float rad = static_cast<float>(angle & 0xFFFF) * 9.58738e-5f;
  plSinCosf(rad, s, c);
}

// --- system -----------------------------------------------------------------

void kyEffectInit() {
  gEffectSys.timeScale = 1.0f;
  gEffectSys.frameStep = 1.0f / 60.0f;
  gEffectSys.enabled = 1;
  gEffectSys.head.next = &gEffectSys.tail;
  gEffectSys.head.prev = nullptr;
  gEffectSys.tail.prev = &gEffectSys.head;
  gEffectSys.tail.next = nullptr;
  // Resetting the pools drops all instances at once, so effect pointers obtained earlier must not
  // be used any more. The views and the particle kind table are kept.
  gEffectSys.instances.reset();
  gEffectSys.links.reset();
  gEffectSys.emitters.reset();
  gEffectSys.particles.reset();
}
void kyEffectReset() { kyEffectInit(); }

KY_EFFECT* kyEffectCreate(const KY_EFFECT_DATA* data, uint32_t user, int32_t order) {
  if (!kyEffectDataValid(data)) {
    kyDebugPrintf("kyEffectCreate: data is not relocated KYE\n");
    return nullptr;
  }
  if (gEffectSys.head.next == nullptr) kyEffectInit();
  // The needs of all root nodes are added up first, so the effect is created either with all its
  // known roots or not at all. The records keep pointers to the nodes, so the effect data must
  // outlive the instance.
  Need need;
  for (const KY_EFFECT_NODE* n = data->root.get(); n; n = n->sibling.get()) {
    if (!kyEffectNodeKnown(n)) continue;
    if (n->nodeClass() == KY_EFFECT_CLASS_EMITTER) needEmitter(n, need);
    if (n->nodeClass() == KY_EFFECT_CLASS_GROUP) {
      needGroup(n, need);
      // A root group has no emitter to feed it and gets a single particle, created below.
      need.particles += 1;
    }
  }
  if (!fits(need) || gEffectSys.instances.freeCount() == 0) {
    kyDebugPrintf("kyEffectCreate: effect pools full\n");
    return nullptr;
  }
  KY_EFFECT* e = gEffectSys.instances.get(true);
  e->user = user;
  e->order = order;
  e->pos[3] = 1.0f;
  e->rot[3] = 1.0f;
  std::memcpy(e->defaults, data->defaults, sizeof e->defaults);
  e->fade = 256;
  e->scale = 1.0f;
  // Keeps the list sorted by ascending order, with equal values in creation order: a new 2 added
  // to 1, 2, 2, 5 goes just before the 5.
  KY_EFFECT* at = gEffectSys.head.next;
  while (at != &gEffectSys.tail && at->order <= order) at = at->next;
  e->next = at;
  e->prev = at->prev;
  at->prev->next = e;
  at->prev = e;

  for (const KY_EFFECT_NODE* n = data->root.get(); n; n = n->sibling.get()) {
    if (!kyEffectNodeKnown(n)) continue;  // unknown classes and kinds take no part
    KY_EFFECT_SPAWN sp{e, nullptr, n, nullptr, kZero4, kZero4, kZero4, kZero4};
    if (n->nodeClass() == KY_EFFECT_CLASS_EMITTER) {
      if (KY_EFFECT_EMITTER* r = kyEffectEmitterNew(&sp)) r->flags |= KY_EMITTER_TOP;
    } else if (n->nodeClass() == KY_EFFECT_CLASS_GROUP) {
      KY_EFFECT_EMITTER* r = groupNew(e, n);
      // Stopping from the start means the group takes its one particle and ends once that is gone.
      // The top flag marks records that follow the instance's position and rotation.
      r->flags |= KY_EMITTER_STOPPING | KY_EMITTER_TOP;
      if (r->followUp) r->followUp->flags |= KY_EMITTER_TOP;
      sp.parent = r;
      kyEffectParticleNew(&sp);
    }
  }
  e->isNew = 1;
  return e;
}

void kyEffectUpdate(KY_EFFECT* e) {
  if (!e || e->recordCount < 1) return;
  e->isNew = 0;
  // Records linked during this loop go to the end of the chain and are still stepped in the same
  // pass. An emitter comes before its child groups, so children told to stop when it ends see the
  // flag in this same update.
  for (KY_EFFECT_LINK* l = e->firstLink; l; l = l->next) {
    KY_EFFECT_EMITTER* r = l->record;
    if (r->flags & KY_EMITTER_DEAD) continue;
    if ((r->flags & KY_EMITTER_STOPPING) && r->pendingCount + r->liveCount == 0) {
      kill(r, false);
      continue;
    }
    uint32_t cls = r->node->nodeClass();
    if (cls == KY_EFFECT_CLASS_GROUP) {
      stepGroup(e, r);
    } else if (cls == KY_EFFECT_CLASS_EMITTER && r->state) {
      if (kyEffectEmitterKinds[r->node->kindNumber()].update(r))
        kill(r, true);
      else
        runModifiers(e, r->node, r->state);
    }
  }
  // Freeing waits for a loop of its own, because a kill in the first loop still writes to other
  // records, dead ones included.
  for (KY_EFFECT_LINK* l = e->firstLink; l;) {
    KY_EFFECT_LINK* next = l->next;
    if (l->record->flags & KY_EMITTER_DEAD) {
      emitterFree(l->record);
      unlinkRecord(e, l);
      e->recordCount -= 1;
    }
    l = next;
  }
  // -1 marks the instance for kyEffectCollect. Until that runs, the instance block stays allocated
  // and the caller's pointer remains usable.
  if (e->recordCount == 0) e->recordCount = -1;
}

// Kills only emitters. Their child groups are told to stop but play out the particles they have,
// so the effect fades out over later updates instead of vanishing.
void kyEffectStop(KY_EFFECT* e) {
  if (!e) return;
  for (KY_EFFECT_LINK* l = e->firstLink; l; l = l->next) {
    KY_EFFECT_EMITTER* r = l->record;
    if (r->node->nodeClass() == KY_EFFECT_CLASS_EMITTER && !(r->flags & KY_EMITTER_DEAD)) kill(r, true);
  }
}

// Ends the effect at once: with -1, update and draw skip it, and the next kyEffectCollect returns
// all its records and particles to the pools.
void kyEffectRelease(KY_EFFECT* e) {
  if (e) e->recordCount = -1;
}

void kyEffectCollect() {
  if (gEffectSys.head.next == nullptr) return;
  for (KY_EFFECT* e = gEffectSys.head.next; e != &gEffectSys.tail;) {
    // Read before the instance may be freed, as its block then belongs to the pool again.
    KY_EFFECT* next = e->next;
    if (e->recordCount < 0) instanceFree(e);
    e = next;
  }
}

void kyEffectSetPosition(KY_EFFECT* e, float x, float y, float z, float w) {
  e->pos[0] = x, e->pos[1] = y, e->pos[2] = z, e->pos[3] = w;
  for (KY_EFFECT_LINK* l = e->firstLink; l; l = l->next) {
    KY_EFFECT_EMITTER* r = l->record;
    if (!(r->flags & KY_EMITTER_TOP) || (r->node->flags & KY_EFFECT_NODE_NO_MOVE)) continue;
    const KY_EFFECT_NODE* n = r->node;
    // A node offset of (1, 0, 0) and a position of (10, 5, 0) give (11, 5, 0). The fourth
    // component comes from the node alone; w is only stored in the instance. The result replaces
    // the position of every particle, pending ones too.
    float p[4] = {n->f(KYE_EMIT_OFFSET) + x, n->f(KYE_EMIT_OFFSET + 4) + y, n->f(KYE_EMIT_OFFSET + 8) + z,
                  n->f(KYE_EMIT_OFFSET + 12)};
    if (r->state) std::memcpy(r->state->pos, p, 16);
    for (KY_EFFECT_PLIST* pl : {&r->pending, &r->live}) {
      KY_EFFECT_PARTICLE* tail = pl->tail();
      for (KY_EFFECT_PARTICLE* q = pl->headNext; q != tail; q = q->next) std::memcpy(q->pos, p, 16);
    }
  }
}

void kyEffectSetRotation(KY_EFFECT* e, const float* q, int combine) {
  std::memcpy(e->rot, q, 16);
  for (KY_EFFECT_LINK* l = e->firstLink; l; l = l->next) {
    KY_EFFECT_EMITTER* r = l->record;
    if (!(r->flags & KY_EMITTER_TOP) || (r->node->flags & KY_EFFECT_NODE_NO_TURN)) continue;
    float v[4];
    // With combine, the node's own rotation is multiplied in; without it, q alone replaces
    // whatever the record and its particles had.
    if (combine) {
      float nr[4] = {r->node->f(KYE_EMIT_ROTATION), r->node->f(KYE_EMIT_ROTATION + 4),
                     r->node->f(KYE_EMIT_ROTATION + 8), r->node->f(KYE_EMIT_ROTATION + 12)};
      kyEffectQuatMul(v, nr, q);
    } else {
      std::memcpy(v, q, 16);
    }
    if (r->state) std::memcpy(r->state->k.f, v, 16);
    setParticleWords(r, v);
  }
}

void kyEffectSetRotationXYZ(KY_EFFECT* e, int16_t ax, int16_t ay, int16_t az) {
  // X first, then Y, then Z: q = qz ⊗ qy ⊗ qx.
  float q[4] = {0, 0, 0, 1};
  const int16_t angles[3] = {ax, ay, az};
  for (int i = 0; i < 3; ++i) {
    float s, c;
    // A quaternion takes half the angle: 0x4000, a quarter turn, is halved to 0x2000 and gives s
    // and c of about 0.7071. The sine goes into the component of the axis being turned.
    kyEffectSinCos(angles[i] / 2, &s, &c);
    float a[4] = {0, 0, 0, c};
    a[i] = s;
    float t[4];
    kyEffectQuatMul(t, a, q);
    std::memcpy(q, t, 16);
  }
  kyEffectSetRotation(e, q, 0);
}

// Adds q to the rotation accumulated so far, where kyEffectSetRotation replaces it. Records
// without a state block, such as root groups, are left as they are.
void kyEffectRotate(KY_EFFECT* e, const float* q) {
  float t[4];
  kyEffectQuatMul(t, e->rot, q);
  std::memcpy(e->rot, t, 16);
  for (KY_EFFECT_LINK* l = e->firstLink; l; l = l->next) {
    KY_EFFECT_EMITTER* r = l->record;
    if (!(r->flags & KY_EMITTER_TOP) || (r->node->flags & KY_EFFECT_NODE_NO_TURN) || !r->state) continue;
    kyEffectQuatMul(t, r->state->k.f, q);
    std::memcpy(r->state->k.f, t, 16);
    kyEffectQuatMul(t, r->state->k.f, q);
    setParticleWords(r, t);
  }
}

KY_EFFECT* kyEffectSetDraw(KY_EFFECT* e, QX_OBJECT* model, uint32_t modelKey) {
  e->model = model;
  e->modelKey = modelKey;
  return e;
}

void kyEffectDraw(KY_EFFECT* e, QX_TEXLIST* texList, uint32_t key) {
  // The key is stored even when drawing is off or the effect has ended.
  e->quadKey = key;
  if (!gEffectSys.enabled || e->recordCount <= 0) return;
  drawRecords(e->firstLink, texList, 0, 0, 0);
}

// --- capture for the render thread -------------------------------------------

struct KY_EFFECT_CAPTURE {
  // The copied links, then the records, then the particles follow this structure in one block of
  // draw data.
  KY_EFFECT instance;  // links point at the copies below
  int32_t groups;
};

KY_EFFECT_CAPTURE* kyEffectCapture(const KY_EFFECT* e) {
  if (!gEffectSys.enabled || !e || e->recordCount <= 0) return nullptr;
  // This pass only measures. Two groups with 3 and 2 live particles beside an empty one give 2
  // groups and 5 particles, and the block is sized for exactly those. The copying loop must use
  // the same filter.
  uint32_t groups = 0, particles = 0;
  for (KY_EFFECT_LINK* l = e->firstLink; l; l = l->next) {
    const KY_EFFECT_EMITTER* r = l->record;
    if (r->node->nodeClass() != KY_EFFECT_CLASS_GROUP || r->liveCount <= 0) continue;
    groups += 1;
    particles += static_cast<uint32_t>(r->liveCount);
  }
  if (groups == 0) return nullptr;
  uint32_t bytes = sizeof(KY_EFFECT_CAPTURE) + groups * (sizeof(KY_EFFECT_LINK) + sizeof(KY_EFFECT_EMITTER)) +
                   particles * sizeof(KY_EFFECT_PARTICLE);
  // The capture lives in the recording list's draw data, so nobody frees it, and it must not be
  // used once the render thread has finished with that list.
  auto* cap = static_cast<KY_EFFECT_CAPTURE*>(kyDrawAlloc(bytes));
  if (!cap) return nullptr;
  cap->instance = *e;
  // The copy must not lead back to live objects that the game thread goes on changing, so its list
  // links and the records' parent, follow-up and state pointers are cleared. The node pointers
  // still refer to the effect data, which must stay until the drawing is done.
  cap->instance.next = cap->instance.prev = nullptr;
  cap->instance.firstLink = cap->instance.lastLink = nullptr;
  cap->groups = static_cast<int32_t>(groups);
  auto* links = reinterpret_cast<KY_EFFECT_LINK*>(cap + 1);
  auto* recs = reinterpret_cast<KY_EFFECT_EMITTER*>(links + groups);
  auto* parts = reinterpret_cast<KY_EFFECT_PARTICLE*>(recs + groups);
  uint32_t g = 0;
  for (KY_EFFECT_LINK* l = e->firstLink; l; l = l->next) {
    const KY_EFFECT_EMITTER* r = l->record;
    if (r->node->nodeClass() != KY_EFFECT_CLASS_GROUP || r->liveCount <= 0) continue;
    KY_EFFECT_EMITTER* c = &recs[g];
    *c = *r;
    c->instance = &cap->instance;
    c->parent = c->followUp = nullptr;
    c->state = nullptr;
    // The copied sentinels still point into the source record, so each list is initialised again
    // before use.
    elistInit(&c->children);
    c->childCount = 0;
    plistInit(&c->pending);
    c->pendingCount = 0;
    plistInit(&c->live);
    KY_EFFECT_EMITTER* rr = const_cast<KY_EFFECT_EMITTER*>(r);
    int16_t n = 0;
    KY_EFFECT_PARTICLE* tail = rr->live.tail();
    // The bound on n keeps the copy within the room measured from liveCount.
    for (KY_EFFECT_PARTICLE* p = rr->live.headNext; p != tail && n < r->liveCount; p = p->next, ++n) {
      *parts = *p;
      plistAppend(&c->live, parts++);
    }
    c->liveCount = n;
    KY_EFFECT_LINK* lk = &links[g];
    lk->record = c;
    lk->next = nullptr;
    lk->prev = g ? &links[g - 1] : nullptr;
    if (g) links[g - 1].next = lk;
    ++g;
  }
  cap->instance.firstLink = &links[0];
  cap->instance.lastLink = &links[g - 1];
  cap->instance.recordCount = static_cast<int32_t>(g);
  return cap;
}

void kyEffectDrawNow(KY_EFFECT_CAPTURE* cap, QX_TEXLIST* texList, uint32_t a, uint32_t b) {
  // A null capture is accepted, so the result of a failed kyEffectCapture can be passed on
  // unchecked.
  if (!gEffectSys.enabled || !cap) return;
  drawRecords(cap->instance.firstLink, texList, 1, a, b);
}

// --- views and time -----------------------------------------------------------

void kyEffectSetView(const KY_MATRIX* view) { gEffectSys.views[kyIsRenderThread(0)].view = *view; }
// Takes four floats and stores them for the calling thread only; each thread that reads the view
// has to set its own.
void kyEffectSetEye(const float* eye) { std::memcpy(gEffectSys.views[kyIsRenderThread(0)].eye, eye, 16); }
const KY_EFFECT_VIEW* kyEffectView() { return &gEffectSys.views[kyIsRenderThread(0)]; }

void kyEffectSetTimeStep(float scale, int divisor) {
  gEffectSys.timeScale = scale;
  // Scale 1 with divisor 60 gives 1/60, and scale 0.5 halves that. The divisor must not be 0.
  gEffectSys.frameStep = scale / static_cast<float>(divisor);
}
float kyEffectTimeScale() { return gEffectSys.timeScale; }
float kyEffectFrameStep() { return gEffectSys.frameStep; }
void kyEffectEnable(int on) { gEffectSys.enabled = on; }

KY_EFFECT_POOL_STATS kyEffectPoolStats() {
  return {gEffectSys.instances.used, gEffectSys.links.used, gEffectSys.emitters.used, gEffectSys.particles.used};
}
// The instance with the lowest order, or null when the list is empty or the system has not been
// set up yet.
KY_EFFECT* kyEffectFirst() {
  return gEffectSys.head.next && gEffectSys.head.next != &gEffectSys.tail ? gEffectSys.head.next : nullptr;
}
