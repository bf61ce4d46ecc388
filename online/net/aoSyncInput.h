// The input channel: one 4-byte pad input per member per frame through an
// input-delay ring of L = max(2, D) + D + 8 frames. A frame f lives at index
// f mod L.
//
// Lost inputs cost no round trip: every frame, ready or stalled, one
// unreliable payload goes out carrying an acknowledgement (the last frame of
// the peer's inputs this side holds without a gap) and every own input the
// peer has not acknowledged yet (at least the newest). A lost or overtaken
// payload is thus made good by the next one that arrives, and a stalled side
// keeps feeding its peer. One reliable side message per member.
#pragma once
#include <cstdint>

#include "online/net/aoSync.h"

inline constexpr int32_t kAoSyncDelayMax = 15;
inline constexpr int32_t kAoSyncStallLimit = 300;

class aoSyncInputChannel final : public aoSyncChannel {
 public:
  aoSyncInputChannel(int32_t delay, uint8_t sideCapacity);
  ~aoSyncInputChannel() override;
  int32_t Send(int32_t force) override;
  void Receive() override;

  // One unreliable payload of member i; false after a protocol error.
  bool ReadInput(const AO_SYNC_MEMBERS& members, int32_t member, const uint8_t* bytes, int32_t length);
  // One reliable payload of member i (a side message); false after a protocol error.
  bool ReadSide(const AO_SYNC_MEMBERS& members, int32_t member, const uint8_t* bytes, int32_t length);
  // The confirmed frame from the members' confirmed frames.
  void Confirm(const AO_SYNC_MEMBERS& members);
  bool Ready() const { return confirmed >= current - uint32_t(delay); }

  // Ring 0 the own send history, 1 and 2 members 0 and 1.
  uint8_t* Ring(int32_t r, uint32_t frame) const {
    return rings + (size_t(r) * length + frame % uint32_t(length)) * kAoSyncInputElement;
  }
  uint8_t& Received(int32_t member, uint32_t frame) const { return flags[size_t(member) * length + frame % uint32_t(length)]; }

  int32_t delay;
  int32_t length;      // L
  int32_t bufferSize;  // the send buffer: header, acknowledgement and a record of L frames
  uint8_t sideCapacity;
  uint32_t current;
  uint32_t confirmed;
  uint32_t memberConfirmed[2];
  uint32_t acked[2];  // the last own frame each member said it holds without a gap
  uint8_t* rings = nullptr;
  uint8_t* flags = nullptr;
  uint8_t* sendBuffer = nullptr;
  AO_SYNC_SIDE sides[3];  // the own outgoing one, then members 0 and 1
  int32_t sidePending = 0;
  int32_t stall = 0;

 private:
  void StageInputs(const AO_SYNC_MEMBERS& members);
};
