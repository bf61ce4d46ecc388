/*
 * Answers the special stage's online calls from a script record: its fields supply the replies,
 * and its counters note what was asked. The waiting phases are countdowns that a start call loads
 * and each poll lowers, so time passes only by polling. The lockstep object itself is made on
 * demand and carries just the host query.
 */
#include "special_stage/ssNetStandIn.h"

#include <string>

#include "game/manager/gmGameHooks.h"
#include "game/objects/gmObjSys.h"
#include "platform/plCallLog.h"
#include "shell/gsSysHooks.h"
#include "special_stage/ssCourse.h"
#include "special_stage/ssCourseCtrl.h"
#include "special_stage/ssPlayer.h"
#include "special_stage/ssRetry.h"
#include "special_stage/ssResultHooks.h"

namespace {

ss::CNetLockstep* gInstance = nullptr;

}  // namespace

ss::CNetLockstep* ssNetGetInstance() {
  if (!gInstance) gInstance = new ss::CNetLockstep;
  return gInstance;
}

int ssNetInstanceExists() {
  return gInstance ? 1 : 0;
}

void ssNetInstanceDelete() {
  // Deleting null does nothing, so a call without an object is harmless; clearing the pointer lets
  // the next request make a new one.
  delete gInstance;
  gInstance = nullptr;
}

void ssSysHooksFill(GS_SYS_HOOKS* hooks) {
  // Only an existing object answers; asking must not make one.
  hooks->netSpecialQuery = []() -> gs::CNetQuery* { return gInstance ? &gInstance->query : nullptr; };
}

SS_NET_SCRIPT ssNetScript{};

namespace {

int32_t gStartLeft = 0;
int32_t gStepLeft = 0;
int32_t gStartValues[4] = {};

}  // namespace

void ssNetBeginStartValues(const int32_t values[4]) {
  ssNetGetInstance();
  for (int i = 0; i < 4; ++i) ssNetScript.begun[i] = gStartValues[i] = values[i];
  ++ssNetScript.begins;
  gStartLeft = ssNetScript.startFrames;
}

int ssNetStartRunning() {
  // The poll itself uses up the frame: with startFrames at 1 the first poll answers 1 and the
  // second 0, and with 0 the phase is over at once.
  if (gStartLeft <= 0) return 0;
  --gStartLeft;
  return 1;
}

void ssNetStartValuesGet(int32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = ssNetScript.useAgreed ? ssNetScript.agreed[i] : gStartValues[i];
}

int ssNetSessionLost() {
  return ssNetScript.lost ? 1 : 0;
}

int ssNetIsHost() {
  // Asking does not make the object, so without one this peer does not count as host.
  return gInstance ? gInstance->query.host : 0;
}

void ssNetSendStep() {
  ++ssNetScript.stepsSent;
  gStepLeft = ssNetScript.stepFrames;
}

int ssNetAllAtStep() {
  // The sense is the reverse of the start phase: with stepFrames at 1 the first poll after a send
  // answers 0 and the next 1. Before any send the barrier counts as reached.
  if (gStepLeft <= 0) return 1;
  --gStepLeft;
  return 0;
}

namespace {

int32_t gRttLeft = 0;
SS_NET_INPUT gOwn{};

}  // namespace

void ssNetPhaseRtt() {
  ++ssNetScript.rttStarts;
  gRttLeft = ssNetScript.rttFrames;
}

int ssNetRttRunning() {
  if (gRttLeft <= 0) return 0;
  --gRttLeft;
  return 1;
}

void ssNetRestartInput() {
  ++ssNetScript.inputRestarts;
}

void ssNetStartEndPhase() {
  ++ssNetScript.endPhases;
  // Nothing here resets this flag, so the lockstep stays ending until the script record is changed
  // from outside.
  ssNetScript.ending = 1;
}

int ssNetEnding() {
  return ssNetScript.ending ? 1 : 0;
}

int ssNetSawEnd() {
  return ssNetScript.sawEnd ? 1 : 0;
}

int ssNetValuesAgreed() {
  return ssNetScript.valuesAgreed ? 1 : 0;
}

int ssNetInputReady() {
  return ssNetScript.inputWait ? 0 : 1;
}

void ssNetInputPut(const SS_NET_INPUT& own) {
  ++ssNetScript.inputsPut;
  ssNetScript.lastPut = gOwn = own;
}

SS_NET_INPUT ssNetInputConfirmed(int32_t member) {
  // The own element is confirmed as soon as it is put, without delay; any member other than 0 gets
  // the scripted peer element.
  return member == 0 ? gOwn : ssNetScript.peer;
}

void ssGameHooksFill(GM_GAME_HOOKS* h) {
  ssCourseGameHooksFill(h);
  ssRetryGameHooksFill(h);
  ssResultHooksFill(h);
  ssPlayerGameHooksFill(h);
  h->ssStageSetup = ssCourseBuild;
  h->ssPlayerCreate = ssPlayerCreate;
  h->ssCourseCreate = ssCourseCreate;
  h->ssCourseRelease = ssCourseRelease;
}

void ssNetBeginValueSync(const int32_t values[3]) {
  ++ssNetScript.valueSyncs;
  for (int32_t k = 0; k < 3; ++k) ssNetScript.valuesBegun[k] = values[k];
}

void ssNetMergedValues(int32_t out[3]) {
  // Unless merged values are scripted, the values handed to ssNetBeginValueSync come back
  // unchanged.
  for (int32_t k = 0; k < 3; ++k) out[k] = ssNetScript.useMerged ? ssNetScript.merged[k] : ssNetScript.valuesBegun[k];
}
