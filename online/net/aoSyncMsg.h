// The message channel: one element per member, sent on the unreliable queue
// once per write, and a side message on the reliable queue; a forced send
// with nothing written is a bare header (keep-alive).
#pragma once
#include <cstdint>

#include "online/net/aoSync.h"

class aoSyncMsgChannel final : public aoSyncChannel {
 public:
  aoSyncMsgChannel(uint8_t size, uint8_t sideCapacity);
  ~aoSyncMsgChannel() override;
  int32_t Send(int32_t force) override;
  void Receive() override;
  // One payload of member i (queue 0 unreliable, 1 reliable); false after a
  // protocol error.
  bool Read(const AO_SYNC_MEMBERS& members, int32_t member, int32_t queue, const uint8_t* bytes, int32_t length);

  struct Element {
    uint32_t counter = 0;
    uint16_t length = 0;
    uint8_t* bytes = nullptr;
  };

  uint8_t size;
  uint8_t sideCapacity;
  uint8_t* sendBuffer = nullptr;  // header and element
  int32_t written = 0;
  Element elements[2];
  AO_SYNC_SIDE sides[3];  // the own outgoing one, then members 0 and 1
  int32_t sidePending = 0;
};
