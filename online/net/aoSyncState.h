// The state channel: one small element per member, written in turns by
// member index and delivered on the reliable queue; between turns the last
// record is repeated on the unreliable queue so that the link stays alive.
#pragma once
#include <cstdint>

#include "online/net/aoSync.h"

inline constexpr int32_t kAoSyncSlotHead = kAoSyncHeaderSize + 4;  // header and turn sequence
inline constexpr uint16_t kAoSyncPassFrames = 8;     // a turn held this long without a write passes
// A stalled turn: the channel gives up once it has made no reliable send for
// kAoSyncGiveUpFrames and has not heard from any member for as long (the
// manager's sinceHeard: a peer whose replies a lossy link holds back keeps
// sending its repeats), and after kAoSyncGiveUpCapFrames without a reliable
// send in any case.
inline constexpr uint16_t kAoSyncGiveUpFrames = 600;
inline constexpr uint16_t kAoSyncGiveUpCapFrames = 3600;
inline constexpr uint32_t kAoSyncEndWaitDone = 300;   // a running end wait set here ends at the next count

class aoSyncStateChannel final : public aoSyncChannel {
 public:
  aoSyncStateChannel(uint8_t size, uint16_t interval);
  ~aoSyncStateChannel() override;
  int32_t Send(int32_t force) override;
  void Receive() override;

  // One payload of member i (queue 0 unreliable, 1 reliable); false after a
  // protocol error.
  bool Read(const AO_SYNC_MEMBERS& members, int32_t member, const uint8_t* bytes, int32_t length);
  // Slot 0 the own outgoing record, 1 and 2 the latest of members 0 and 1:
  // {header, 32-bit turn sequence, element}.
  uint8_t* Slot(int32_t s) const { return block + s * (kAoSyncSlotHead + size); }
  uint32_t Sequence(int32_t s) const { return aoSyncLoad32(Slot(s) + kAoSyncHeaderSize); }

  uint8_t size;
  uint16_t interval;
  uint16_t sinceReliable = 0;
  uint16_t turnFrames = 0;
  int32_t pass = 0;
  int32_t pending = 0;
};

// The turn test: no pass or pending, every active lower member's sequence
// newer than the own one, every active higher member's not older.
bool aoSyncStateSeqCheck(const aoSyncStateChannel& channel, const AO_SYNC_MEMBERS& members);
