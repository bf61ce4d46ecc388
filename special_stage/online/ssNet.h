// The special stage's online lockstep object as the special stage sees it:
// one instance at a time, made on first use. Online play makes the working
// object (SS_HOOKS::netLockstepCreate); without it, or offline, the object is
// this base, which counts as lost from the start: every step barrier is
// passed at once, the start values handed in are the agreed ones and the
// loop falls back to offline play.
//
// The two state slots run in the object's two tasks: the before state (slot
// 1) in "ssNetBefore" (0x1000), ahead of the loop (0x2000); the after state
// (slot 0) in "ssNetAfter" (0x3000).
#pragma once
#include <cstdint>

#include "shell/gsPlayInput.h"
#include "special_stage/online/aoNetLockstep.h"
#include "special_stage/base/ssInput.h"

struct GS_SYS_HOOKS;

inline constexpr int kSsNetBeforeSlot = 1;
inline constexpr int kSsNetAfterSlot = 0;
inline constexpr uint16_t kSsNetBeforePriority = 0x1000;
inline constexpr uint16_t kSsNetAfterPriority = 0x3000;

// A result-screen choice: set once (until the choice exchange begins again);
// two signed 32-bit words, little-endian, the low byte of the first a flag.
struct SS_NET_CHOICE {
  uint8_t set = 0;
  uint8_t words[8] = {};
};

// The start values: valid word and four values (stage index, play-mode flag,
// side flag, seed).
struct SS_NET_START {
  uint32_t valid = 0;
  int32_t value[4] = {};
};

namespace ss {

class CNetLockstep : public aoNetLockstep, public gs::CNetQuery {
 public:
  CNetLockstep();
  ~CNetLockstep() override;

  int Update(int task) override { return TaskUpdate(task, kSsNetBeforeSlot); }

  // --- the special stage's calls -----------------------------------------------
  // own := agreed := the four values; the start handshake follows online.
  virtual void BeginStartValues(const int32_t values[4]);
  // 1 while the start handshake runs.
  virtual int StartRunning();
  virtual void StartValuesGet(int32_t out[4]);
  // The round-trip measurement as the after state (online only).
  virtual void BeginRtt() {}
  // 1 while it runs.
  virtual int RttRunning();
  // Clears the result values and opens the input exchange.
  virtual void RestartInput();
  // The end of the exchange (the local player leaves).
  virtual void StartEndPhase();
  // The result values' exchange: key (cleared flag), count, value (time).
  virtual void BeginValueSync(const int32_t values[3]);
  virtual void MergedValues(int32_t out[3]);
  virtual int Ending() { return ending; }
  virtual int Ended() { return ended; }
  virtual int InputReady() { return inputReady; }
  // The own input of this frame (sent by the after state).
  virtual void InputPut(const SS_NET_INPUT& own) { input = own; }
  // The confirmed input of this frame: 0 own, 1 the peer's.
  virtual SS_NET_INPUT InputConfirmed(int32_t member) { return confirmed[member & 1]; }

  // --- net query ---------------------------------------------------------------------
  bool SessionLost() override { return !ended && lost; }
  bool IsHost() override { return host != 0; }
  int IsHost() const override { return host; }
  void NextStep() override {}
  bool PeersAtStep() override { return true; }
  // The result values were agreed (neither merged count nor value -1).
  bool StartValuesReady() override { return valuesAgreed && merged[1] != -1 && merged[2] != -1; }
  // The choice exchange begins: both records and the done byte cleared.
  void ResetResultValues() override;
  void SetGuestValue(const uint8_t value[8]) override { Choose(&guest, value); }
  bool GuestValuePresent() override { return guest.set != 0; }
  const uint8_t* GuestValue() override { return guest.words; }
  void SetFinalValue(const uint8_t value[8]) override { Choose(&hostChoice, value); }
  bool FinalExchangeComplete() override { return choiceDone != 0; }
  const uint8_t* FinalValue() override { return hostChoice.words; }
  // The choice is done and either record carries a non-zero flag.
  bool AnyDeclined() override;

  uint8_t lost = 1;
  uint8_t host = 0;
  int32_t own = 0;
  int32_t peer = 1;
  SS_NET_START startOwn, startAgreed;
  SS_NET_INPUT input{};
  uint8_t inputReady = 0;
  SS_NET_INPUT confirmed[2] = {};
  uint8_t ending = 0;
  uint8_t ended = 0;
  uint8_t valuesAgreed = 0;
  int32_t values[3] = {0, -1, -1};
  int32_t merged[3] = {0, -1, -1};
  SS_NET_CHOICE guest, hostChoice;
  uint8_t choiceDone = 0;

 protected:
  static void Choose(SS_NET_CHOICE* record, const uint8_t value[8]);
};

}  // namespace ss

// The special stage's input delay in frames (the round trip's + 1).
extern int32_t ssNetInputDelay;

// The special stage's lockstep object, made on first use (null when it
// cannot be made).
ss::CNetLockstep* ssNetGetInstance();
// The object when it exists (asking makes none).
ss::CNetLockstep* ssNetInstance();
// 1 while the object exists.
int ssNetInstanceExists();
// Deletes the object when it exists (the end of a special stage, and tests).
void ssNetInstanceDelete();

// Fills the special stage's slots of the shell's system hooks.
void ssSysHooksFill(GS_SYS_HOOKS* hooks);

// The build list's and the loop's calls on the object (made first where it
// starts an exchange; without an object the answers are offline play's).
void ssNetBeginStartValues(const int32_t values[4]);
int ssNetStartRunning();
void ssNetStartValuesGet(int32_t out[4]);
int ssNetSessionLost();
int ssNetIsHost();
void ssNetSendStep();
int ssNetAllAtStep();
void ssNetPhaseRtt();
int ssNetRttRunning();
void ssNetRestartInput();
void ssNetStartEndPhase();
int ssNetEnding();
int ssNetSawEnd();
int ssNetValuesAgreed();
int ssNetInputReady();
void ssNetInputPut(const SS_NET_INPUT& own);
SS_NET_INPUT ssNetInputConfirmed(int32_t member);
void ssNetBeginValueSync(const int32_t values[3]);
void ssNetMergedValues(int32_t out[3]);
// The session name of the member playing player slot n (0 or 1): the own
// member when the slot's pad is local, else the peer; "ERROR" for a member
// the session does not have; null without an object, below online mode 2 or
// without a session in game.
const char* ssNetMemberRecord(int32_t n);
