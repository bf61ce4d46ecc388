// Co-op progress: each peer summarises its save record in a 24-byte progress
// record, the two records are swapped at the lobby ("Exchange"), and from
// then on the game works on the pair: a stage is open for the pair only when
// it is open for both, a clear opens the next stages in both, and the
// special stages follow both players' clears. Offline co-op uses the same
// pair filled twice with the main player's record.
#pragma once
#include <cstdint>

#include "shell/gmStepTask.h"

// One player's progress (24 bytes on the wire, little-endian, field by field).
struct GM_NET_PROGRESS {
  uint32_t openMask;     // bit n: stage n open (cleared stages count as open)
  uint32_t clearedMask;  // bit n: stage n cleared
  uint32_t markedMask;
  uint8_t entryStage[7];   // per special stage, the stage it is entered from (36 none)
  uint8_t specialCleared;  // bit k: special stage 18 + k cleared
  uint32_t flags;          // the save record's flag word, bits 0 to 27
};
static_assert(sizeof(GM_NET_PROGRESS) == 24);

inline constexpr int32_t kGmNetProgressSize = 24;
inline constexpr int32_t kGmNetExchangeElement = 28;  // {valid, record}

// Slot 0 the own record, slot 1 the peer's.
extern GM_NET_PROGRESS gmNetProgress[2];
// The slots came from an online lobby; slot 1 holds a peer's record; the
// rule byte (1 at start) picks how missing stages are judged.
struct GM_NET_PROGRESS_FLAGS {
  int32_t online = 0;
  int32_t exchanged = 0;
  uint8_t rule = 1;
};
extern GM_NET_PROGRESS_FLAGS gmNetProgressFlags;

// Both slots to the start contents {open 1, nothing else, entries 36}.
void gmNetProgressReset();
// The record of player 0 (main) or 1 (sub) from its save record.
void gmNetProgressBuild(GM_NET_PROGRESS* out, int32_t player);
// The main player's record in both slots; the online flag as given,
// exchanged cleared.
void gmNetProgressResetLocal();
void gmNetProgressResetOnline();

// The wire form.
void gmNetProgressWrite(const GM_NET_PROGRESS& in, uint8_t out[kGmNetProgressSize]);
// Reads a peer's record: false when an entry byte is neither an act stage
// (0-2, 4-6, 8-10, 12-14) nor 36. Only bits 0-6 of the special byte and
// 0-27 of the flag word are taken.
bool gmNetProgressRead(GM_NET_PROGRESS* out, const uint8_t in[kGmNetProgressSize]);

int gmNetProgressIsOpen(int32_t slot, int32_t stage);
int gmNetProgressIsCleared(int32_t slot, int32_t stage);
int gmNetProgressMissing(int32_t slot, int32_t stage);
void gmNetProgressSetClear(int32_t stage);
void gmNetProgressSetMarked(int32_t stage);
int gmNetStageSelectable(int32_t stage);
int gmNetStageCanHoldEntry(int32_t stage);
void gmNetSetEntryStage(int32_t special, int32_t stage);
int32_t gmNetNextSpecialStage();
int gmNetSpecialClearOwn(int32_t k);   // k 0..6
int gmNetSpecialClearBoth(int32_t k);  // k 0..6
int gmNetAllSpecialClear();
int gmNetFlagBoth(int32_t bit);
void gmNetFlagSetBoth(int32_t bit);
uint32_t gmNetOpenBothMask();

// Save queries by stage (stage records 0..17 and 28..31, special records
// 18..24) in the co-op set while the online flag is set, else the first.
int gmNetSaveStageCleared(int32_t stage);
uint32_t gmNetSaveBestScore(int32_t stage);
int gmNetSaveHasTime(int32_t stage);
uint32_t gmNetSaveBestTime(int32_t stage);

// The exchange task ("Exchange", priority 0): swaps the own record with the
// peer's over the sync layer and, when done, writes both slots and sets the
// online and exchanged flags. It deletes itself when the session leaves the
// game state. It lives in the online context it was made in.
class gmNetExchange final : public gm::CStepTaskOwner {
 public:
  // `slots` and `flags` receive the result (the game's by default).
  explicit gmNetExchange(const GM_NET_PROGRESS& own, GM_NET_PROGRESS* slots = gmNetProgress,
                         GM_NET_PROGRESS_FLAGS* flags = &gmNetProgressFlags);
  ~gmNetExchange() override;
  int Update(int index) override;

 private:
  void StepMeet();
  void StepWarmUp();
  void StepSwap();
  void StepFinish();
  void WriteOwn();

  struct AO_CONTEXT* ctx_;
  GM_NET_PROGRESS own_;
  GM_NET_PROGRESS peer_{};
  int32_t ownValid_ = 0;
  int32_t peerValid_ = 0;
  int32_t stateOpen_ = 0;
  GM_NET_PROGRESS* slots_;
  GM_NET_PROGRESS_FLAGS* flags_;
};

// Makes the exchange with the main player's record (the lobby).
gmNetExchange* gmNetExchangeCreate();
// The current context's exchange, null when none runs.
gmNetExchange* gmNetExchangeGet();
