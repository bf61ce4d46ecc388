// The input channel: one 4-byte pad input per member per frame through an
// input-delay ring of L = max(2, D) + D + 8 frames. Every second frame the
// own inputs of the last four frames go out (each input twice); a stalled
// channel asks for the first missing frame again; one reliable side message
// per member. A frame f lives at index f mod L.
#pragma once
#include <cstdint>

#include "online/net/aoSync.h"

inline constexpr int32_t kAoSyncDelayMax = 15;
inline constexpr int32_t kAoSyncSendPeriod = 2;
inline constexpr int32_t kAoSyncRegularCount = 4;  // frames in a regular send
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
  int32_t length;        // L
  int32_t bufferSize;    // the send buffer: 2m bytes
  uint8_t sideCapacity;
  uint32_t current;
  uint32_t confirmed;
  uint32_t memberConfirmed[2];
  uint8_t* rings = nullptr;
  uint8_t* flags = nullptr;
  uint8_t* sendBuffer = nullptr;
  uint8_t* reply = nullptr;  // a staged resend reply record
  int32_t replyLength = 0;
  AO_SYNC_SIDE sides[3];  // the own outgoing one, then members 0 and 1
  int32_t sidePending = 0;
  int32_t stall = 0;

 private:
  void StageReply(uint32_t from);
  int32_t AppendReply(int32_t at);
};
