/*
 * Holds the special stage's single lockstep object and the calls through which the rest of the
 * stage reaches it. ssNetGetInstance makes the object on first use, and ssNetBeginStartValues goes
 * through it; the other calls use the object only if it exists and otherwise give a fixed answer.
 * Those answers let waits end: no exchange runs, the session counts as lost and the peers count as
 * having arrived.
 */
#include "special_stage/online/ssNet.h"

#include <cstring>
#include <new>

#include "framework/kyTask.h"
#include "game/manager/base/gmGameGlobals.h"
#include "shell/gsSysHooks.h"
#include "special_stage/online/ssHooks.h"

namespace {

ss::CNetLockstep* gSsNetInstance = nullptr;

}  // namespace

int32_t ssNetInputDelay = 0;

namespace ss {

CNetLockstep::CNetLockstep() {
  // Without a task manager nothing is bound, so no framework task runs the two slots.
  if (kyDefaultTaskManager) {
    Bind(0, "ssNetBefore", kSsNetBeforePriority);
    Bind(1, "ssNetAfter", kSsNetAfterPriority);
  }
}

CNetLockstep::~CNetLockstep() {
  Unbind(0);
  Unbind(1);
}

void CNetLockstep::BeginStartValues(const int32_t v[4]) {
  // A new special stage's exchange: the last one's end is over.
  ending = ended = 0;
  // Own and agreed values start out equal, so StartValuesGet returns the caller's own values until
  // an exchange replaces them.
  startOwn = startAgreed = SS_NET_START{};
  for (int i = 0; i < 4; ++i) startOwn.value[i] = startAgreed.value[i] = v[i];
}

// This and RttRunning test the same slot, so either answers 1 for whatever state is installed
// there.
int CNetLockstep::StartRunning() { return StateAt(kSsNetAfterSlot) ? 1 : 0; }

void CNetLockstep::StartValuesGet(int32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = startAgreed.value[i];
}

int CNetLockstep::RttRunning() { return StateAt(kSsNetAfterSlot) ? 1 : 0; }

void CNetLockstep::RestartInput() {
  values[0] = 0;
  values[1] = values[2] = -1;
  std::memcpy(merged, values, sizeof merged);
  inputReady = 0;
  valuesAgreed = 0;
}

void CNetLockstep::StartEndPhase() { ending = 1; }

void CNetLockstep::BeginValueSync(const int32_t v[3]) {
  // The size is taken from the member because v is a pointer here, despite its [3]. The merged
  // values go back to 0, -1, -1 so that no earlier result is read during the new sync.
  std::memcpy(values, v, sizeof values);
  merged[0] = 0;
  merged[1] = merged[2] = -1;
  valuesAgreed = 0;
}

void CNetLockstep::MergedValues(int32_t out[3]) { std::memcpy(out, merged, sizeof merged); }

void CNetLockstep::ResetResultValues() {
  guest = hostChoice = SS_NET_CHOICE{};
  choiceDone = 0;
}

bool CNetLockstep::AnyDeclined() {
  // A record counts only once it is set, and a non-zero first word is what declines.
  return choiceDone && ((guest.set && guest.words[0]) || (hostChoice.set && hostChoice.words[0]));
}

void CNetLockstep::Choose(SS_NET_CHOICE* record, const uint8_t value[8]) {
  // The first choice stands until ResetResultValues; a null value leaves the record open for a
  // later call.
  if (record->set || !value) return;
  std::memcpy(record->words, value, 8);
  record->set = 1;
}

}  // namespace ss

ss::CNetLockstep* ssNetGetInstance() {
  if (!gSsNetInstance) {
    const auto create = ssHooks().netLockstepCreate;
    gSsNetInstance = create ? create() : new (std::nothrow) ss::CNetLockstep;
  }
  return gSsNetInstance;
}

ss::CNetLockstep* ssNetInstance() { return gSsNetInstance; }

int ssNetInstanceExists() { return gSsNetInstance ? 1 : 0; }

void ssNetInstanceDelete() {
  ss::CNetLockstep* n = gSsNetInstance;
  // Cleared before the delete, so anything that asks during destruction finds no object instead of
  // a half-destroyed one.
  gSsNetInstance = nullptr;
  delete n;
}

void ssSysHooksFill(GS_SYS_HOOKS* hooks) {
  // Only an existing object answers; asking must not make one.
  hooks->netSpecialQuery = []() -> gs::CNetQuery* { return gSsNetInstance; };
}

void ssNetBeginStartValues(const int32_t values[4]) {
  if (ss::CNetLockstep* n = ssNetGetInstance()) n->BeginStartValues(values);
}

int ssNetStartRunning() { return gSsNetInstance ? gSsNetInstance->StartRunning() : 0; }

void ssNetStartValuesGet(int32_t out[4]) {
  if (gSsNetInstance) return gSsNetInstance->StartValuesGet(out);
  std::memset(out, 0, 4 * sizeof(int32_t));
}

int ssNetSessionLost() { return !gSsNetInstance || gSsNetInstance->SessionLost() ? 1 : 0; }

int ssNetIsHost() { return gSsNetInstance ? gSsNetInstance->host : 0; }

void ssNetSendStep() {
  if (gSsNetInstance) gSsNetInstance->NextStep();
}

// Answers 1 without an object, so a caller waiting at a step is not held up for ever.
int ssNetAllAtStep() { return !gSsNetInstance || gSsNetInstance->PeersAtStep() ? 1 : 0; }

void ssNetPhaseRtt() {
  if (gSsNetInstance) gSsNetInstance->BeginRtt();
}

int ssNetRttRunning() { return gSsNetInstance ? gSsNetInstance->RttRunning() : 0; }

void ssNetRestartInput() {
  if (gSsNetInstance) gSsNetInstance->RestartInput();
}

void ssNetStartEndPhase() {
  if (gSsNetInstance) gSsNetInstance->StartEndPhase();
}

int ssNetEnding() { return gSsNetInstance ? gSsNetInstance->Ending() : 0; }

int ssNetSawEnd() { return gSsNetInstance ? gSsNetInstance->Ended() : 0; }

// Asks about the start values, not about the valuesAgreed field, which belongs to the value sync.
int ssNetValuesAgreed() { return gSsNetInstance && gSsNetInstance->StartValuesReady() ? 1 : 0; }

int ssNetInputReady() { return gSsNetInstance ? gSsNetInstance->InputReady() : 0; }

void ssNetInputPut(const SS_NET_INPUT& own) {
  if (gSsNetInstance) gSsNetInstance->InputPut(own);
}

SS_NET_INPUT ssNetInputConfirmed(int32_t member) {
  return gSsNetInstance ? gSsNetInstance->InputConfirmed(member) : SS_NET_INPUT{};
}

void ssNetBeginValueSync(const int32_t values[3]) {
  if (gSsNetInstance) gSsNetInstance->BeginValueSync(values);
}

const char* ssNetMemberRecord(int32_t n) {
  const auto name = ssHooks().netMemberName;
  if (!gSsNetInstance || !name || ssOnlineMode() < 2) return nullptr;
  // The first player's character word (0: the first player plays the lead)
  // names which slot plays player n. Online play always starts with the
  // words 0 and 1: who plays the lead there rides on the slots' pad words,
  // which the agreed start values set on both machines.
  const int32_t slot = gmCampaignValue[0] != 0 ? 1 - (n & 1) : (n & 1);
  const int16_t pad = gmStartValue[slot];
  // A pad word of 0 to 3 selects this machine's own member, any other the peer. With character
  // word 0, n = 1 and gmStartValue[1] = 4 the peer is named. A member number outside 0 to 1 falls
  // back to 0.
  int32_t member = pad >= 0 && pad < 4 ? gSsNetInstance->own : gSsNetInstance->peer;
  if (member >= 2 || member < 0) member = 0;
  return name(member);
}

void ssNetMergedValues(int32_t out[3]) {
  if (gSsNetInstance) return gSsNetInstance->MergedValues(out);
  // The same neutral values that RestartInput sets.
  out[0] = 0;
  out[1] = out[2] = -1;
}
