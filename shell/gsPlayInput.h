// The main and the sub player's input for stage code. Offline it comes from
// the pad records (framework/kyPad.h) named by gsMainPadIndex and
// gsSubPadIndex; in online co-op (game flag 0x800) from two play-input
// records that the online lockstep fills each frame with the input both
// peers agreed on: record 0 this peer's, record 1 the other peer's. The host
// steers the main player.
//
// What online play and the game provide comes through the system hooks
// (shell/gsSysHooks.h): the game flag word, the stage's online lockstep and
// the special stage's. Everything here runs on the game thread.
#pragma once
#include <cstdint>

constexpr uint32_t kGsGameFlagOnline = 0x800;  // online co-op, in the game flag word

namespace gs {

// What a lockstep object (the stage's or the special stage's) answers about
// the online game. Online play implements it.
class CNetQuery {
 public:
  // 1 when this peer hosts the session (and steers the main player).
  virtual int IsHost() const = 0;

 protected:
  ~CNetQuery() = default;
};

}  // namespace gs

// One player's input as the lockstep advances it.
struct GS_PLAY_INPUT {
  uint16_t held, pressed, released, repeat;  // buttons (framework/kyPad.h bits)
  uint16_t dirHeld, dirPressed, dirReleased, dirRepeat;
  int16_t repeatDelay, repeatInterval;
  int32_t buttonCounters[16];
  int32_t dirCounters[16];
  int16_t leftX, leftY, rightX, rightY;
};
static_assert(sizeof(GS_PLAY_INPUT) == 156);

// What one peer's input for a frame is built from; the lockstep exchanges it.
struct GS_PAD_SAMPLE {
  uint16_t held;
  int16_t leftX, leftY, rightX, rightY;
  uint8_t zero[2];
};
static_assert(sizeof(GS_PAD_SAMPLE) == 12);

extern GS_PLAY_INPUT gsPlayInput[2];

// Clears both records; both take pad record 0's repeat delay and interval.
void gsPlayInputReset();
// This peer's sample: the main player's held buttons and sticks, all 0 when
// gsMainPadIndex names no record.
void gsPlayInputTake(GS_PAD_SAMPLE* out);
// Advances a record by one frame from a sample: edges, stick directions and
// repeats as the pad records have them.
void gsPlayInputApply(GS_PLAY_INPUT* input, const GS_PAD_SAMPLE& sample);
// The frame's agreed inputs in the players' order ([0] the host's, which
// steers the main player; [1] the guest's), the same on both peers, advance
// the two records: record 0 takes this peer's, record 1 the other peer's.
void gsPlayInputDeliver(const GS_PAD_SAMPLE delivered[2]);

// 1 while the game flag word has the online co-op bit.
int gsPlayIsOnline();
// The pressed buttons of the main or the sub player (0 when offline the
// player has no pad record).
uint16_t gsPlayMainPressed();
uint16_t gsPlaySubPressed();
// Held buttons of a pad record (0 to 3; 0 for others); online, of record 0
// when it is gsMainPadIndex, else of record 1.
uint16_t gsPlayHeld(int pad);
// 1 when the player's pad is connected. Online the other peer's player
// counts as connected, and this peer's player uses gsMainPadIndex's record.
int gsPlayMainConnected();
int gsPlaySubConnected();

// The online query of the stage's lockstep when it exists, else of the
// special stage's when that exists, else null.
gs::CNetQuery* gsNetGetSyncState();
