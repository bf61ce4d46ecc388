// The steps the two online lockstep objects take alike over the session and
// the sync layer: the stage's (gmNetLockstep) and the special stage's
// (ssNetLockstep). Whether the session still holds two players, the own seat
// in it, the step barrier and the pumps around a frame, the input exchange
// (opening, sending, reading), the end of the exchange and the resting link
// between exchanges; then the exchanges' common steps: opening their state
// channels, the result values' steps and the result record's element. What
// the two objects do differently (phase ids, element layouts, bounds, and
// when they check a lost session or set their own flags) stays with each
// object; these routines take it as values. They work on the current online
// context, the step barrier on the one it is given.
#pragma once
#include <cstdint>

class aoNetLockstep;
struct AO_CONTEXT;

inline constexpr int32_t kAoLockstepInputBytes = 4;  // one player's input of a frame
inline constexpr int32_t kAoLockstepRecordBytes = 8;
inline constexpr int32_t kAoLockstepRecordElement = 12;  // {1 as 32 bits, the record}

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

// The net query's step barrier of a lockstep object, asked in the object's
// context `ctx`: the next step unless its session is lost; the peers count as
// at the step once it is lost.
void aoLockstepNextStep(AO_CONTEXT* ctx, aoNetLockstep& lockstep);
bool aoLockstepPeersAtStep(AO_CONTEXT* ctx, aoNetLockstep& lockstep);

// Before a frame's first state: the session's receive, then the sync layer's.
void aoLockstepPumpIn();
// After a frame's last state: the sync layer's send, then the session's step.
void aoLockstepPumpOut();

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

// Sub-states 0-2 of the start values' exchange, run by `lockstep`'s running
// state: 0-1 once the peers meet at a step, the exchange's state channel in
// `phase` (elements of `size` bytes) and the next step, then sub-state 2;
// 2 on to 3 once the peers are at that step too.
void aoLockstepStartSteps(aoNetLockstep& lockstep, uint8_t phase, uint8_t size);
// Sub-states 0-1 of the result records' exchange: once the peers meet at a
// step, the state channel in `phase` (record elements), then sub-state 2.
void aoLockstepOpenRecords(aoNetLockstep& lockstep, uint8_t phase);

// A value that travels as value + 1: 0 is "none yet", and so is 0xFFFFFFFE
// (what a side that never had the value sends).
bool aoLockstepValueSent(uint32_t wire);

// One frame of the result values' exchange, run by `lockstep`'s running
// state on its sub-states: 0-1 meet at a step; 2 posts the own `message`
// (`length` bytes) as a side message; 3 waits until the peer's values are
// merged (`peerMerged`); 4-5 meet at the next step, then true: the caller
// adopts the merged values and moves on. False on every other frame.
bool aoLockstepValueSteps(aoNetLockstep& lockstep, const uint8_t* message, int32_t length, bool peerMerged);

// The result values' time-out. The values cross as a reliable side message,
// which a lossy link can hold back for seconds while the peer's payloads
// keep coming; a peer that is gone sends nothing at all. So the exchange
// gives up once the peer has not been heard from (aoSyncFramesSinceHeard)
// for `quiet` of its frames, and in any case after `cap` frames. `frame` is
// the exchange's own frame count.
bool aoLockstepValueTimeOut(uint32_t frame, uint32_t quiet, uint32_t cap);

// The element of a result record: {1 as 32 bits, the record's 8 bytes}.
void aoLockstepRecordWrite(const uint8_t record[kAoLockstepRecordBytes], uint8_t out[kAoLockstepRecordElement]);
// On the own turn of the state channel: the record's element, or with no
// record yet (null) the turn is passed on.
void aoLockstepSendRecord(const uint8_t* record);
