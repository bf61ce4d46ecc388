// The special stage's input: whether the action button is held, whether
// jump was pressed and where the stick points, for the two player slots in
// the three co-op modes. With one player the partner replays the lead's
// input from a history of 30 records (20 records late, its stick 30 late
// while the trigger countdown runs); two players on one machine read their
// own pads; online the remote player's input arrives as 4-byte records.
//
// Buttons: action = X or Y, jump = A or B, pause = start (online: both
// shoulder buttons). Game thread only.
#pragma once
#include <cstdint>

// The unit the online lockstep exchanges: check byte (the loop's), button
// bits, stick x. On the wire: 4 bytes, the stick little-endian.
struct SS_NET_INPUT {
  uint8_t check;
  uint8_t buttons;  // kSsNet... bits
  int16_t stickX;
};
inline constexpr uint32_t kSsNetInputBytes = 4;

enum : uint8_t {
  kSsNetActionPressed = 0x01,  // added by the receiver
  kSsNetActionHeld = 0x02,
  kSsNetJumpPressed = 0x04,  // added by the receiver
  kSsNetJumpHeld = 0x08,
};

void ssNetInputWrite(const SS_NET_INPUT& record, uint8_t out[kSsNetInputBytes]);
SS_NET_INPUT ssNetInputRead(const uint8_t in[kSsNetInputBytes]);

inline constexpr int32_t kSsInputHistory = 30;
struct SS_INPUT_RECORD {
  uint32_t flags;  // kSsNet... bits of slot 0
  float stick;     // slot 0's stick query
};

// Pads of the two slots (-1 none), the slot of the local main pad, the
// history and its write position (0..29), the stored online records and the
// local edge flags.
struct SS_INPUT_STATE {
  int32_t pad[2];
  int32_t mainSlot;
  SS_INPUT_RECORD* history;  // one-player mode only
  int32_t writePos;
  SS_NET_INPUT stored[2];
  uint32_t edges;  // kSsNet... bits of the main pad
};
extern SS_INPUT_STATE ssInput;

// From the loop's constructor: the slots' pads by co-op mode from the
// stage-start pads (gmStartValue) and the main pad; the history in
// one-player mode; the stored records and edges cleared.
void ssInputInit();
// Frees the history.
void ssInputRelease();
// Each frame: slot 0's input into the history.
void ssInputRecord();

// Slot 0.
int32_t ssInputActionHeld();
int32_t ssInputActionPressed();
int32_t ssInputJumpPressed();
int32_t ssInputJumpHeld();
float ssInputStick();
// Slot 1.
int32_t ssInputActionHeld2();
int32_t ssInputActionPressed2();
int32_t ssInputJumpPressed2();
int32_t ssInputJumpHeld2();
float ssInputStick2();
// Action held of slot 0 (flag 0) or 1.
int32_t ssInputAction(int32_t slot);
// 1 when the main slot's pad pressed start, 2 the other slot's; online 1
// while the main pad holds both shoulder buttons. 0 otherwise.
int32_t ssInputPausePressed();
// 1 when the main pad pressed Back (the name plates' request).
int32_t ssInputBackPressed();

// The local record to send: edges from the main pad, held bits, stick.
void ssInputMakeRecord(SS_NET_INPUT* out);
// Stores a record for the main slot (remote 0) or the other; a held bit
// newly set adds its pressed bit.
void ssInputStoreRecord(const SS_NET_INPUT& record, int32_t remote);
void ssInputUpdateEdges();

// Raw stick to a unit value: 0 within +-9999, +-1 beyond +-22766, between
// (v -+ 10000) / 12767.
float ssStickToUnit(int32_t raw);
// The pad's left-stick x, or inside -10000..10000 the d-pad (left -32767,
// right 32767, else 0); 0 for a pad outside 0..3.
int32_t ssPadStickX(int32_t pad);
