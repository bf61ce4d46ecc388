/*
 * Answers what the two player slots are doing (action, jump, stick) from a source that depends on
 * the mode. Online, both slots read the records last stored by ssInputStoreRecord; with two
 * players each slot reads its own pad; with one player slot 1 replays slot 0's past input from a
 * ring that ssInputRecord fills. ssInputInit must run first, as it assigns the pads, the main slot
 * and the ring. The queries themselves change nothing.
 */
#include "special_stage/base/ssInput.h"

#include "framework/kyMalloc.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmGameGlobals.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/base/ssRun.h"

SS_INPUT_STATE ssInput{{-1, -1}, 0, nullptr, 0, {}, 0};

namespace {

constexpr uint16_t kAction = kKyPadX | kKyPadY;
constexpr uint16_t kJump = kKyPadA | kKyPadB;
constexpr uint16_t kShoulders = kKyPadLeftShoulder | kKyPadRightShoulder;
// The partner's delays in one-player mode: its input 20 records back
// (write position + 10), its stick 30 back while the trigger runs.
constexpr int32_t kPartnerOffset = 10;

// Pad index -1 marks a slot without a pad; the null returned here makes its buttons and stick read
// as 0.
const KY_PAD* padOf(int32_t pad) {
  return pad >= 0 && pad < kKyPadCount ? &kyPads[pad] : nullptr;
}

bool online() {
  return ssCoopMode == kSsCoopOnline;
}
const SS_INPUT_RECORD* partnerRecord() {
  if (!ssInput.history) return nullptr;
  // writePos is the next record to be overwritten, hence the oldest. In a ring of 30, writePos 25
  // gives index 5, which is 20 steps behind the write position.
  return &ssInput.history[(ssInput.writePos + kPartnerOffset) % kSsInputHistory];
}

int32_t heldOf(int32_t pad, uint16_t bits) {
  const KY_PAD* p = padOf(pad);
  return p && (p->held & bits) ? 1 : 0;
}
int32_t pressedOf(int32_t pad, uint16_t bits) {
  const KY_PAD* p = padOf(pad);
  return p && (p->pressed & bits) ? 1 : 0;
}
float stickOf(int32_t pad) {
  // The sign is turned: a stick pushed right is positive in the pad and negative for the callers.
  return -ssStickToUnit(ssPadStickX(pad));
}

// Slot 1's bit: the partner's record, the other pad, or the stored record.
int32_t slot1Bit(uint8_t bit, uint16_t padBits, bool padPressed) {
  if (online()) return ssInput.stored[1].buttons & bit ? 1 : 0;
  if (!ssCoopOnePlayer()) return padPressed ? pressedOf(ssInput.pad[1], padBits) : heldOf(ssInput.pad[1], padBits);
  const SS_INPUT_RECORD* r = partnerRecord();
  return r && (r->flags & bit) ? 1 : 0;
}

}  // namespace

void ssNetInputWrite(const SS_NET_INPUT& record, uint8_t out[kSsNetInputBytes]) {
  // Going through the unsigned type keeps the bit pattern of a negative stick: -2 becomes 0xFFFE
  // and is written as FE, FF, low byte first. ssNetInputRead turns the same bytes back into -2.
  const auto stick = static_cast<uint16_t>(record.stickX);
  out[0] = record.check;
  out[1] = record.buttons;
  out[2] = static_cast<uint8_t>(stick & 0xFF);
  out[3] = static_cast<uint8_t>(stick >> 8);
}

SS_NET_INPUT ssNetInputRead(const uint8_t in[kSsNetInputBytes]) {
  SS_NET_INPUT r{};
  r.check = in[0];
  r.buttons = in[1];
  r.stickX = static_cast<int16_t>(static_cast<uint16_t>(in[2] | (in[3] << 8)));
  return r;
}

void ssInputInit() {
  // Frees the ring of an earlier run, which also leaves history null in the modes that do not use
  // one.
  ssInputRelease();
  ssInput.pad[0] = ssInput.pad[1] = -1;
  ssInput.mainSlot = 0;
  const int32_t first = gmStartValue[0];
  if (online()) {
    // Online only the local pad is known. It takes slot 0 when the first start value names it,
    // otherwise slot 1, and the other slot keeps -1.
    if (first == gsMainPadIndex) {
      ssInput.pad[0] = gsMainPadIndex;
    } else {
      ssInput.pad[1] = gsMainPadIndex;
      ssInput.mainSlot = 1;
    }
  } else if (!ssCoopOnePlayer()) {
    ssInput.pad[0] = first;
    ssInput.pad[1] = gmStartValue[1];
    ssInput.mainSlot = first != gsMainPadIndex ? 1 : 0;
  } else {
    ssInput.pad[0] = first;
    ssInput.history =
        static_cast<SS_INPUT_RECORD*>(kyHeapAlloc(sizeof(SS_INPUT_RECORD) * kSsInputHistory, 0));
    if (ssInput.history) {
      // Zeroed records keep the partner idle until the ring holds real input from far enough back.
      for (int32_t i = 0; i < kSsInputHistory; ++i) ssInput.history[i] = SS_INPUT_RECORD{};
    }
  }
  ssInput.writePos = 0;
  ssInput.stored[0] = ssInput.stored[1] = SS_NET_INPUT{};
  ssInput.edges = 0;
}

void ssInputRelease() {
  kyHeapFree(ssInput.history);
  ssInput.history = nullptr;
}

// Adds slot 0's present input to the ring. The partner's delay is counted in calls of this
// function, so calling it twice in a frame would halve it.
void ssInputRecord() {
  if (!ssInput.history) return;
  uint32_t flags = 0;
  if (ssInputActionHeld()) flags |= kSsNetActionHeld;
  if (pressedOf(ssInput.pad[0], kAction)) flags |= kSsNetActionPressed;
  if (ssInputJumpPressed()) flags |= kSsNetJumpPressed;
  if (ssInputJumpHeld()) flags |= kSsNetJumpHeld;
  ssInput.history[ssInput.writePos] = {flags, ssInputStick()};
  ssInput.writePos = (ssInput.writePos + 1) % kSsInputHistory;
}

int32_t ssInputActionHeld() {
  if (online()) return ssInput.stored[0].buttons & kSsNetActionHeld ? 1 : 0;
  return heldOf(ssInput.pad[0], kAction);
}
int32_t ssInputActionPressed() {
  if (online()) return ssInput.stored[0].buttons & kSsNetActionPressed ? 1 : 0;
  return pressedOf(ssInput.pad[0], kAction);
}
int32_t ssInputJumpPressed() {
  if (online()) return ssInput.stored[0].buttons & kSsNetJumpPressed ? 1 : 0;
  return pressedOf(ssInput.pad[0], kJump);
}
int32_t ssInputJumpHeld() {
  if (online()) return ssInput.stored[0].buttons & kSsNetJumpHeld ? 1 : 0;
  return heldOf(ssInput.pad[0], kJump);
}
float ssInputStick() {
  if (online()) return -ssStickToUnit(ssInput.stored[0].stickX);
  return stickOf(ssInput.pad[0]);
}

int32_t ssInputActionHeld2() {
  return slot1Bit(kSsNetActionHeld, kAction, false);
}
int32_t ssInputActionPressed2() {
  return slot1Bit(kSsNetActionPressed, kAction, true);
}
int32_t ssInputJumpPressed2() {
  return slot1Bit(kSsNetJumpPressed, kJump, true);
}
int32_t ssInputJumpHeld2() {
  return slot1Bit(kSsNetJumpHeld, kJump, false);
}
float ssInputStick2() {
  if (online()) return -ssStickToUnit(ssInput.stored[1].stickX);
  if (!ssCoopOnePlayer()) return stickOf(ssInput.pad[1]);
  if (!ssInput.history) return 0.0f;
  // While the countdown runs, the stick comes from the oldest record, the one about to be
  // overwritten; the buttons keep their shorter delay.
  if (ssRunInst && ssRunInst->triggerCountdown != 0) return ssInput.history[ssInput.writePos].stick;
  return partnerRecord()->stick;
}

int32_t ssInputAction(int32_t slot) {
  return slot == 0 ? ssInputActionHeld() : ssInputActionHeld2();
}

// Answers 1 for the main player and 2 for the other. With mainSlot 1, Start on slot 0's pad gives
// 2; if both press together, slot 0 is the one reported. Online, both shoulders held together
// count instead, and the answer stays 1 for as long as they are held.
int32_t ssInputPausePressed() {
  if (online()) {
    const KY_PAD* p = padOf(gsMainPadIndex);
    return p && (p->held & kShoulders) == kShoulders ? 1 : 0;
  }
  for (int32_t slot = 0; slot < 2; ++slot) {
    if (pressedOf(ssInput.pad[slot], kKyPadStart)) return slot == ssInput.mainSlot ? 1 : 2;
  }
  return 0;
}

int32_t ssInputBackPressed() {
  return pressedOf(gsMainPadIndex, kKyPadBack);
}

// Derives presses by comparing with the previous call, so a button held over three calls has its
// pressed bit only in the first.
void ssInputUpdateEdges() {
  const uint32_t before = ssInput.edges;
  uint32_t edges = 0;
  if (heldOf(gsMainPadIndex, kAction)) {
    edges |= kSsNetActionHeld;
    if (!(before & kSsNetActionHeld)) edges |= kSsNetActionPressed;
  }
  if (heldOf(gsMainPadIndex, kJump)) {
    edges |= kSsNetJumpHeld;
    if (!(before & kSsNetJumpHeld)) edges |= kSsNetJumpPressed;
  }
  ssInput.edges = edges;
}

void ssInputMakeRecord(SS_NET_INPUT* out) {
  if (!out) return;
  ssInputUpdateEdges();
  // Only the held bits go into the record; ssInputStoreRecord works the presses out again. The
  // check field is left for the caller.
  out->buttons = static_cast<uint8_t>(ssInput.edges & (kSsNetActionHeld | kSsNetJumpHeld));
  out->stickX = static_cast<int16_t>(ssPadStickX(gsMainPadIndex));
}

void ssInputStoreRecord(const SS_NET_INPUT& record, int32_t remote) {
  // With mainSlot 1, a remote record goes to slot 0 and a local one to slot 1.
  const int32_t slot = remote ? 1 - ssInput.mainSlot : ssInput.mainSlot;
  if (slot < 0 || slot > 1) return;
  const uint8_t before = ssInput.stored[slot].buttons;
  SS_NET_INPUT stored = record;
  // A press is a held bit that the slot's previous record lacked. Records must therefore be stored
  // once each and in order: storing the same one twice would erase the press.
  if ((record.buttons & kSsNetActionHeld) && !(before & kSsNetActionHeld)) stored.buttons |= kSsNetActionPressed;
  if ((record.buttons & kSsNetJumpHeld) && !(before & kSsNetJumpHeld)) stored.buttons |= kSsNetJumpPressed;
  ssInput.stored[slot] = stored;
}

// Maps the range beyond the dead zone of 10000 onto 0 to 1 on each side, so the value grows from 0
// without a jump. For example, 16383 gives 6383 / 12767, about 0.5, and anything above 22766 gives
// 1.
float ssStickToUnit(int32_t raw) {
  if (raw > -10000 && raw < 10000) return 0.0f;
  if (raw > 22766) return 1.0f;
  if (raw < -22766) return -1.0f;
  return raw > 0 ? static_cast<float>(raw - 10000) / 12767.0f : static_cast<float>(raw + 10000) / 12767.0f;
}

int32_t ssPadStickX(int32_t pad) {
  const KY_PAD* p = padOf(pad);
  if (!p) return 0;
  const int32_t x = p->leftX;
  // A stick outside the dead zone wins over the direction buttons. Inside it, a button counts as
  // full deflection, and left wins when both are held.
  if (x < -10000 || x > 10000) return x;
  if (p->held & kKyPadLeft) return -32767;
  if (p->held & kKyPadRight) return 32767;
  return 0;
}
