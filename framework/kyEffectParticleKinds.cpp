// The particle kinds' rows of the effect system's dispatch table: birth,
// one step over a group's live list with the death follow-up, and drawing.
#include "framework/kyEffect.h"
#include "framework/kyEffectParticle.h"

namespace {
void kyEffectSpawnOnDeath(KY_EFFECT_EMITTER* group, const KY_EFFECT_PARTICLE* dying);

const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

template <int Kind>
void initKind(KY_EFFECT_SPAWN* spawn) {
  KY_PARTICLE_BIRTH b{spawn->origin, spawn->baseVel, spawn->position, spawn->direction,
                      spawn->instance ? spawn->instance->fade : 256};
  kyParticleBirth(Kind, static_cast<KY_EFFECT_PARTICLE*>(spawn->record), kyParticleNodeOf(spawn->node), b);
}

template <int Kind>
void updateKind(KY_EFFECT_EMITTER* group) {
  KY_PARTICLE_STEP st{kyEffectTimeScale(), kyEffectFrameStep(), group->instance->scale, group->instance->fade};
  KY_PARTICLE_NODE node = kyParticleNodeOf(group->node);
  KY_EFFECT_PARTICLE* end = group->live.tail();
  for (KY_EFFECT_PARTICLE* p = group->live.headNext; p != end;) {
    KY_EFFECT_PARTICLE* next = p->next;
    if (kyParticleStep(Kind, p, node, st)) {
      if (group->followUp) kyEffectSpawnOnDeath(group, p);
      kyEffectParticleKill(group, p);
    }
    p = next;
  }
}

template <int Kind>
void drawKind(KY_EFFECT_EMITTER* group) {
  const KY_EFFECT_VIEW* view = kyEffectView();
  const KY_EFFECT* inst = group->instance;
  KY_PARTICLE_DRAW d{&view->view, view->eye,      group->texList, inst->quadKey,
                     group->immediate, group->immediateA, group->immediateB, inst->model, inst->modelKey};
  kyParticleDraw(Kind, group->live.headNext, group->liveCount, kyParticleNodeOf(group->node), d);
}

// The death follow-up: the group's follow-up group gets a new particle at
// the dying one's position and velocity, taking over its looks.
void kyEffectSpawnOnDeath(KY_EFFECT_EMITTER* group, const KY_EFFECT_PARTICLE* dying) {
  KY_EFFECT_EMITTER* g = group->followUp;
  if (!g) return;
  if (group->flags & KY_EMITTER_TOP) g->flags |= KY_EMITTER_TOP;
  KY_EFFECT_SPAWN spawn{group->instance, g, g->node, nullptr, kZero, kZero, dying->pos, dying->vel};
  KY_EFFECT_PARTICLE* born = kyEffectParticleNew(&spawn);
  if (!born) return;  // particle pool empty: the follow-up is dropped
  kyParticleTakeOver(born, kyParticleNodeOf(g->node), dying, kyParticleNodeOf(group->node));
}
}  // namespace

void kyEffectParticleKindsInstall() {
  static const KY_EFFECT_PARTICLE_KIND rows[kKyParticleKindCount] = {
      {initKind<0>, updateKind<0>, drawKind<0>, kKyParticleNodeBytes[0]},
      {initKind<1>, updateKind<1>, drawKind<1>, kKyParticleNodeBytes[1]},
      {initKind<2>, updateKind<2>, drawKind<2>, kKyParticleNodeBytes[2]},
      {initKind<3>, updateKind<3>, drawKind<3>, kKyParticleNodeBytes[3]},
      {initKind<4>, updateKind<4>, drawKind<4>, kKyParticleNodeBytes[4]},
  };
  kyEffectParticleKindsSet(rows, kKyParticleKindCount);
}
