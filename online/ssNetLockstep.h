// The special stage's online lockstep: during online co-op both machines run
// the special stage frame-locked. Its phases agree on the four start values
// (the host's win), measure the round trip, exchange one 4-byte input per
// player and frame, agree on the three result values, exchange the result
// screens' choice, and end the exchange together. It lives in the online
// context it was made in; its tasks run with that context current.
//
// Phase ids and channels: 2 start values (state, 20 bytes, repeat 12);
// 3 input (delay = round trip + 1, side capacity 12); 4 keep-alive after the
// values (message, 4 bytes); 11 choice (state, 12 bytes, repeat 16); 12 end
// request and keep-alive (message, 4 bytes).
#pragma once
#include <cstdint>

#include "online/aoLockstepSteps.h"
#include "special_stage/online/ssNet.h"

struct AO_CONTEXT;

inline constexpr uint32_t kSsNetPhaseFrames = 600;  // start, round trip, input opening
// The value phase gives up on a peer not heard from for this many frames,
// and after the phase limit above in any case (aoLockstepValueTimeOut).
inline constexpr uint32_t kSsNetValueFrames = 240;
inline constexpr int32_t kSsNetStartElement = 20;   // {valid, value[4]}
inline constexpr int32_t kSsNetValueMessage = 12;   // {key, count + 1, value + 1}
inline constexpr int32_t kSsNetChoiceElement = 12;  // {valid, 3 zero bytes, two words}
inline constexpr int32_t kSsNetTimeCap = 35999;     // the highest time a run records

// Start element: the values of a valid element into out (1), 0 when not valid.
int32_t ssNetTakeStart(const uint8_t element[kSsNetStartElement], int32_t out[4]);
void ssNetStartWrite(const SS_NET_START& start, uint8_t out[kSsNetStartElement]);
// Result values: the side message of own values; merging the peer's message
// into merged (which starts as own): 0 not usable (ignored), 1 merged (the
// smaller count, the larger time capped at kSsNetTimeCap), -1 another key.
void ssNetValuesWrite(const int32_t values[3], uint8_t out[kSsNetValueMessage]);
int32_t ssNetMergeValues(const int32_t own[3], const uint8_t* message, int32_t length, int32_t merged[3]);
// Choice element: 1 and the record's words when valid, else 0.
int32_t ssNetTakeChoice(const uint8_t element[kSsNetChoiceElement], uint8_t words[8]);
void ssNetChoiceWrite(const SS_NET_CHOICE& choice, uint8_t out[kSsNetChoiceElement]);

class ssNetLockstep final : public ss::CNetLockstep {
 public:
  ssNetLockstep();
  ~ssNetLockstep() override;

  int Update(int task) override;

  void BeginStartValues(const int32_t values[4]) override;
  void BeginRtt() override;
  void RestartInput() override;
  void StartEndPhase() override;
  void BeginValueSync(const int32_t values[3]) override;

  bool SessionLost() override;
  void NextStep() override;
  bool PeersAtStep() override;
  void ResetResultValues() override;

  uint8_t keepSync = 1;  // the sync manager was there before: not this object's

 protected:
  void PumpIn() override;
  void PumpOut() override;

 private:
  void PhaseStart();
  void PhaseRtt();
  void PhaseInputOpen();
  void PhaseInputRead();
  void PhaseInputWrite();
  void PhaseZeroInput();
  void PhaseEnd();
  void PhaseValueSync();
  void PhaseValuesDone();
  // The after slot rests in PhaseValuesDone, the before slot feeds zero input.
  void ToValuesDone();
  void PhaseChoice();
  void PhaseChoiceDone();
  void WriteStart();
  void TakePeerChoice(SS_NET_CHOICE* other);

  AO_CONTEXT* ctx_;
};

// Fills SS_HOOKS::netLockstepCreate.
ss::CNetLockstep* ssNetLockstepCreate();
