// The steps the two online lockstep objects take alike over the session and
// the sync layer: the stage's (gmNetLockstep) and the special stage's
// (ssNetLockstep). Whether the session still holds two players, the own seat
// in it, the pumps around a frame, the input exchange (opening, sending,
// reading), the end of the exchange, the resting link between exchanges and
// the result record's element. What the two objects do differently (phase
// ids, element layouts, bounds, and when they check a lost session or set
// their own flags) stays with each object; these routines take it as values.
// All of them work on the current online context.
#pragma once
#include <cstdint>

inline constexpr int32_t kAoLockstepInputBytes = 4;  // one player's input of a frame
inline constexpr int32_t kAoLockstepRecordBytes = 8;
inline constexpr int32_t kAoLockstepRecordElement = 12;  // {1 as 32 bits, the record}

// The state channels of the exchanges: the start values' (elements of
// `size` bytes, then the next step) and the result records'.
void aoLockstepOpenStart(uint8_t phase, uint8_t size);
void aoLockstepOpenRecords(uint8_t phase);

// Online mode 2 or higher, the session in game and two members active.
bool aoLockstepSessionHeld();

// The own place in a two-player session.
struct AO_LOCKSTEP_SEAT {
  int32_t host = 0;  // 1 on the host
  int32_t own = 0;   // the own member index
  int32_t peer = 1;  // the other member's
  bool madeSync = false;  // there was no sync manager, so this call made one
};
// Reads the seat from the session and makes the sync manager when there is none.
AO_LOCKSTEP_SEAT aoLockstepTakeSeat();
// The lockstep object goes: the round-trip measurement when one runs, then
// the sync manager when the object made it and it is still there (with
// dropChannels its channels first).
void aoLockstepRelease(bool ownsSync, bool dropChannels);

// Before a frame's first state: the session's receive, then the sync layer's.
void aoLockstepPumpIn();
// After a frame's last state: the sync layer's send, then the session's step.
void aoLockstepPumpOut();

// A value that travels as value + 1: 0 is "none yet", and so is 0xFFFFFFFE
// (what a side that never had the value sends).
bool aoLockstepValueSent(uint32_t wire);

// Once the peers are at the step: the input phase `phase` and its channel
// (the delay's low byte, a side capacity of `side`), true. False while the
// peers are not there yet.
bool aoLockstepOpenInput(uint8_t phase, int32_t delay, uint8_t side);
// True when the peer has begun to end the exchange (nothing is sent); else
// the own input goes out when the channel takes it, false.
bool aoLockstepSendInput(const uint8_t input[kAoLockstepInputBytes]);
// The frame's confirmed inputs, the own and the peer's: false while the
// channel has none or either is missing.
bool aoLockstepTakeInputs(int32_t own, int32_t peer, const uint8_t** ownInput, const uint8_t** peerInput);
// Zero input while the channel takes input (the exchanges after play keep
// the input channel fed).
void aoLockstepSendZeroInput();

// The end of the exchange: the resting channel in `phase`, and the ask to
// end (the exchange has ended once aoSyncAllEnded()).
void aoLockstepAskEnd(uint8_t phase);
// One frame of rest between exchanges: frame 0 opens the resting channel in
// `phase`; a keep-alive goes out every eighth frame.
void aoLockstepRest(uint32_t frame, uint8_t phase);

// The element of a result record: {1 as 32 bits, the record's 8 bytes}.
void aoLockstepRecordWrite(const uint8_t record[kAoLockstepRecordBytes], uint8_t out[kAoLockstepRecordElement]);
// On the own turn of the state channel: the record's element, or with no
// record yet (null) the turn is passed on.
void aoLockstepSendRecord(const uint8_t* record);
