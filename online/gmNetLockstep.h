// The stage lockstep: during an online co-op stage both machines run the same
// game from the same start values and the same pad input. Two tasks around
// the game objects ("gmNetBefore" 0x900, "gmNetAfter" 0x1100) run one
// protocol phase each per frame: agree on the start values, measure the round
// trip, exchange pad input, agree on the result values, and end together.
// The game manager reads and drives it through GM_NET_LINK and the net slots
// of its hooks; the result screens through its net query.
//
// Each peer's object lives in its online context (two peers in one process
// each have one); its tasks run with that context current.
#pragma once
#include <cstdint>

#include "game/manager/base/gmGameHooks.h"
#include "online/aoLockstepSteps.h"
#include "shell/gsPlayInput.h"
#include "special_stage/online/aoNetLockstep.h"

struct AO_CONTEXT;

inline constexpr uint32_t kGmNetPhaseFrames = 600;  // start, round trip, input opening
// The value phase gives up on a peer not heard from for this many frames,
// and after the phase limit above in any case (aoLockstepValueTimeOut).
inline constexpr uint32_t kGmNetValueFrames = 240;
inline constexpr int32_t kGmNetStartElement = 12;  // {valid, four bytes, seed}
inline constexpr int32_t kGmNetValueMessage = 16;
inline constexpr int32_t kGmNetResultElement = 12;  // {valid, two values}

// The result values: a 16-bit first value, a 16-bit mode word, three 32-bit
// values (the game manager's block of 16 bytes, little-endian).
struct GM_NET_VALUES {
  uint16_t first = 0;
  uint16_t mode = 0;
  uint32_t v[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0};  // second, third, fourth
};
void gmNetValuesRead(GM_NET_VALUES* out, const uint8_t block[16]);
void gmNetValuesWrite(const GM_NET_VALUES& in, uint8_t block[16]);

// Reads a start-value element of the peer (12 bytes). 1: valid with usable
// values (*word, *seed); 0: not valid yet; -1: values out of range (a
// protocol error).
int32_t gmNetTakeStart(const uint8_t element[kGmNetStartElement], uint32_t* word, uint32_t* seed);
// Merges the peer's value side message into *merged (which starts as the own
// values). 0: not a usable message (ignored); 1: merged; -1: the mode words
// differ (the session counts as lost).
int32_t gmNetMergeValues(const GM_NET_VALUES& own, const uint8_t* message, int32_t length, GM_NET_VALUES* merged);

class gmNetLockstep final : public aoNetLockstep, public gs::CNetQuery {
 public:
  gmNetLockstep();
  ~gmNetLockstep() override;

  int Update(int slot) override;

  // --- game manager entry points ---
  // The start phase with the own start word and seed.
  void BeginStart(uint32_t word, uint32_t seed);
  void BeginRoundTrip();
  void RestartInput();
  void BeginValueSync(const uint8_t block[16]);
  void StartEndPhase();
  // Slot 0 runs the start or the round-trip phase.
  bool Pending() const;

  // --- net query ---
  bool SessionLost() override { return IsLost(); }
  bool IsHost() override { return host != 0; }
  int IsHost() const override { return host; }
  void NextStep() override;
  bool PeersAtStep() override;
  bool StartValuesReady() override { return inWait && merged.v[1] != 0xFFFFFFFFu; }
  void ResetResultValues() override;
  void SetGuestValue(const uint8_t value[8]) override;
  bool GuestValuePresent() override { return record[0].set != 0; }
  const uint8_t* GuestValue() override { return record[0].set ? record[0].value : nullptr; }
  void SetFinalValue(const uint8_t value[8]) override;
  bool FinalExchangeComplete() override { return resultsDone != 0; }
  const uint8_t* FinalValue() override { return record[1].set ? record[1].value : nullptr; }
  bool AnyDeclined() override;
  bool IsLost();

  // The game manager's view, refreshed after every pass and entry point.
  GM_NET_LINK link{};

  int32_t managerOwned = 0;
  int32_t lost = 0;
  int32_t host = 0;
  int32_t own = 0;
  int32_t peer = 1;
  struct Start {
    int32_t flag = 0;  // own: written; agreed: valid
    uint32_t word = 0;  // stage kind, load kind, player slot, option flags (bytes 0 to 3)
    uint32_t seed = 0;
  } startOwn, startAgreed, startNext;
  uint8_t ownPad[4] = {};
  int32_t inputValid = 0;
  uint8_t pads[2][4] = {};  // the frame's: own, peer's
  int32_t inputDelay = 0;
  int32_t endRequested = 0, endDone = 0, inWait = 0;
  GM_NET_VALUES values, merged;
  struct Record {
    int32_t set = 0;
    uint8_t value[8] = {};
  } record[2];  // A (the guest's), B (the host's)
  int32_t resultsDone = 0;

 private:
  void Publish();
  // The end phase from the input exchange (the own leave or the peer's).
  void EnterEnd();
  void PhaseStart();
  void PhaseRoundTrip();
  void PhaseInputOpen();
  void PhaseInputBefore();
  void PhaseInputAfter();
  void PhaseIdleClear();
  void PhaseEnd();
  void PhaseValue();
  void PhaseWaitNext();
  void PhaseResult();
  void PhaseEndWait();
  void TakeResult(const uint8_t* element);

  AO_CONTEXT* ctx_;
  int32_t ownStartWritten_ = 0;
};

// The current context's lockstep, null when none.
gmNetLockstep* gmNetGet();
// Makes it when there is none; returns it.
gmNetLockstep* gmNetEnsure();
// Deletes it when it exists.
void gmNetLockstepDelete();



