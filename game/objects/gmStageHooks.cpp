/*
 * Keeps two tables through which stage code reaches subsystems it does not include, and answers
 * what kind and zone a stage has. Hooks are handed out whole, so their callers test each slot
 * themselves; clients are called by id, and the functions here do the testing. Install both before
 * a stage loads. A poll with no function behind it answers 1, so a sequence waiting for a client
 * that was never set goes on.
 */
#include "game/objects/gmStageHooks.h"

int32_t gmResStage = 0;
int32_t gmStageWaterLevel = kGmNoWater;
float gmStageObjectDepth = 0.0f;

namespace {

GM_STAGE_HOOKS gStageHooks{};
GM_STAGE_CLIENT gStageClients[kGmClientCount]{};

constexpr int8_t kStageKinds[kGmStageCount] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1,
                                               2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int8_t kStageZones[kGmStageCount] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4,
                                               5, 5, 5, 5, 5, 5, 5, 0, 3, 4, 6, 7, 8, 9, 9, 9, 8, 6};

bool stageInRange(int32_t stage) { return stage >= 0 && stage < kGmStageCount; }
bool clientInRange(GM_STAGE_CLIENT_ID id) { return id >= 0 && id < kGmClientCount; }

}  // namespace

int32_t gmStageKind(int32_t stage) { return stageInRange(stage) ? kStageKinds[stage] : 0; }
int32_t gmStageZone(int32_t stage) { return stageInRange(stage) ? kStageZones[stage] : 0; }

void gmStageHooksSet(const GM_STAGE_HOOKS& hooks) { gStageHooks = hooks; }
const GM_STAGE_HOOKS& gmStageHooks() { return gStageHooks; }

void gmStageClientSet(GM_STAGE_CLIENT_ID id, const GM_STAGE_CLIENT& client) {
  if (clientInRange(id)) gStageClients[id] = client;
}
// Clears the functions without calling release, so whatever a client still holds must be released
// first.
void gmStageClientsReset() {
  for (GM_STAGE_CLIENT& c : gStageClients) c = GM_STAGE_CLIENT{};
}
void gmStageClientStart(GM_STAGE_CLIENT_ID id) {
  if (clientInRange(id) && gStageClients[id].start) gStageClients[id].start();
}
int gmStageClientReady(GM_STAGE_CLIENT_ID id) {
  // The && binds tighter than ?:, so a bad id also answers 1.
  return clientInRange(id) && gStageClients[id].ready ? gStageClients[id].ready() : 1;
}
void gmStageClientRelease(GM_STAGE_CLIENT_ID id) {
  if (clientInRange(id) && gStageClients[id].release) gStageClients[id].release();
}
int gmStageClientReleased(GM_STAGE_CLIENT_ID id) {
  return clientInRange(id) && gStageClients[id].released ? gStageClients[id].released() : 1;
}
