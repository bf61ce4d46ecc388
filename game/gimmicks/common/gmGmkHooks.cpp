/*
 * Keeps one table of calls into the folders above the gimmicks and forwards each call through it.
 * Until gmGmkHooksSet runs, the slots are null and each wrapper gives its neutral answer.
 */
#include "game/gimmicks/common/gmGmkHooks.h"

namespace {
GM_GMK_HOOKS gGmkHooks{};
}  // namespace

// Copies the whole table, so a second call replaces the first instead of merging with it: fill the
// slots of all folders in one table, then install that.
void gmGmkHooksSet(const GM_GMK_HOOKS& hooks) { gGmkHooks = hooks; }
const GM_GMK_HOOKS& gmGmkHooks() { return gGmkHooks; }

void gmGmkHookTrophyEvent(int32_t n) {
  if (gGmkHooks.trophyEvent) gGmkHooks.trophyEvent(n);
}
int32_t gmGmkHookNetProgressRingAllowed(int32_t stage) {
  return gGmkHooks.netProgressRingAllowed ? gGmkHooks.netProgressRingAllowed(stage) : 0;
}
int32_t gmGmkHookEndingStep() { return gGmkHooks.endingStep ? gGmkHooks.endingStep() : -1; }
int32_t gmGmkHookEndingAdvance(int32_t from, int32_t to) {
  return gGmkHooks.endingAdvance ? gGmkHooks.endingAdvance(from, to) : 0;
}
int32_t gmGmkHookEndingWord2() { return gGmkHooks.endingWord2 ? gGmkHooks.endingWord2() : 0; }
uint32_t gmGmkHookSsCourseStatus() { return gGmkHooks.ssCourseStatus ? gGmkHooks.ssCourseStatus() : 0; }
void gmGmkHookSsCourseSetBits(uint32_t bits) {
  if (gGmkHooks.ssCourseSetBits) gGmkHooks.ssCourseSetBits(bits);
}
// The count is zeroed first, so a null slot still leaves it defined. Test the result, not the
// count: 1 with count 0 is a living part, 0 means none. hitPoints must not be null.
int32_t gmGmkHookBossPartHitPoints(int32_t id, int32_t* hitPoints) {
  *hitPoints = 0;
  return gGmkHooks.bossPartHitPoints ? gGmkHooks.bossPartHitPoints(id, hitPoints) : 0;
}
GM_OBJ_WORK* gmGmkHookRivalFightObj() { return gGmkHooks.rivalFightObj ? gGmkHooks.rivalFightObj() : nullptr; }
void gmGmkHookBossFinalSetFlags(GM_OBJ_WORK* boss, uint32_t bits) {
  if (gGmkHooks.bossFinalSetFlags) gGmkHooks.bossFinalSetFlags(boss, bits);
}
GM_PLY_WORK* gmGmkHookRivalFightRival() { return gGmkHooks.rivalFightRival ? gGmkHooks.rivalFightRival() : nullptr; }
void gmGmkHookNodeInstall(GM_OBJ_WORK* obj) {
  if (gGmkHooks.nodeHookInstall) gGmkHooks.nodeHookInstall(obj);
}
void gmGmkHookNodeTableToModel(GM_OBJ_WORK* obj, const GM_GMK_NODE* nodes, uint16_t count) {
  if (gGmkHooks.nodeTableToModel) gGmkHooks.nodeTableToModel(obj, nodes, count);
}
