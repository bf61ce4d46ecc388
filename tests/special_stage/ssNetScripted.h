// A scripted special-stage lockstep for the build list's and the loop's
// tests: the start handshake, the step barrier, the round trip, the input and
// the result values answer as the script says, and what was called is
// counted. The fixture installs it (SS_HOOKS::netLockstepCreate); the
// working object is tested with two peers in tests/online/.
#pragma once
#include <cstdint>

#include "special_stage/online/ssHooks.h"
#include "special_stage/online/ssNet.h"

struct SS_NET_SCRIPT {
  int32_t startFrames = 1;  // polls the start handshake runs
  int32_t useAgreed = 0;    // 1: agreed = the values below
  int32_t agreed[4] = {};
  int32_t lost = 0;         // 1: the session is lost
  int32_t stepFrames = 1;   // polls before the step barrier is passed
  int32_t begun[4] = {};
  int32_t begins = 0;
  int32_t stepsSent = 0;
  int32_t rttFrames = 1;
  int32_t inputWait = 0;    // 1: no confirmed input this frame
  SS_NET_INPUT peer{};
  int32_t ending = 0;
  int32_t sawEnd = 0;
  int32_t valuesAgreed = 0;
  int32_t useMerged = 0;    // 1: merged = the values below, else the ones handed in
  int32_t merged[3] = {};
  int32_t valueSyncs = 0;
  int32_t valuesBegun[3] = {};
  int32_t rttStarts = 0;
  int32_t inputRestarts = 0;
  int32_t endPhases = 0;
  int32_t inputsPut = 0;
  SS_NET_INPUT lastPut{};
};
inline SS_NET_SCRIPT ssNetScript{};

class SsNetScripted final : public ss::CNetLockstep {
 public:
  SsNetScripted() { lost = 0; }
  void BeginStartValues(const int32_t v[4]) override {
    for (int i = 0; i < 4; ++i) ssNetScript.begun[i] = startValues_[i] = v[i];
    ++ssNetScript.begins;
    startLeft_ = ssNetScript.startFrames;
  }
  int StartRunning() override { return startLeft_ > 0 ? (--startLeft_, 1) : 0; }
  void StartValuesGet(int32_t out[4]) override {
    for (int i = 0; i < 4; ++i) out[i] = ssNetScript.useAgreed ? ssNetScript.agreed[i] : startValues_[i];
  }
  bool SessionLost() override { return ssNetScript.lost != 0; }
  void NextStep() override {
    ++ssNetScript.stepsSent;
    stepLeft_ = ssNetScript.stepFrames;
  }
  bool PeersAtStep() override { return stepLeft_ > 0 ? (--stepLeft_, false) : true; }
  void BeginRtt() override {
    ++ssNetScript.rttStarts;
    rttLeft_ = ssNetScript.rttFrames;
  }
  int RttRunning() override { return rttLeft_ > 0 ? (--rttLeft_, 1) : 0; }
  void RestartInput() override { ++ssNetScript.inputRestarts; }
  void StartEndPhase() override {
    ++ssNetScript.endPhases;
    ssNetScript.ending = 1;
  }
  int Ending() override { return ssNetScript.ending; }
  int Ended() override { return ssNetScript.sawEnd; }
  bool StartValuesReady() override { return ssNetScript.valuesAgreed != 0; }
  int InputReady() override { return ssNetScript.inputWait ? 0 : 1; }
  void InputPut(const SS_NET_INPUT& own) override {
    ++ssNetScript.inputsPut;
    ssNetScript.lastPut = own_ = own;
  }
  SS_NET_INPUT InputConfirmed(int32_t member) override { return member == 0 ? own_ : ssNetScript.peer; }
  void BeginValueSync(const int32_t v[3]) override {
    ++ssNetScript.valueSyncs;
    for (int k = 0; k < 3; ++k) ssNetScript.valuesBegun[k] = v[k];
  }
  void MergedValues(int32_t out[3]) override {
    for (int k = 0; k < 3; ++k) out[k] = ssNetScript.useMerged ? ssNetScript.merged[k] : ssNetScript.valuesBegun[k];
  }

 private:
  int32_t startLeft_ = 0, stepLeft_ = 0, rttLeft_ = 0;
  int32_t startValues_[4] = {};
  SS_NET_INPUT own_{};
};

inline ss::CNetLockstep* ssNetScriptedCreate() { return new SsNetScripted; }

// The hooks with the scripted lockstep in.
inline SS_HOOKS ssHooksScripted(SS_HOOKS hooks) {
  hooks.netLockstepCreate = ssNetScriptedCreate;
  return hooks;
}
