/*
 * Supplies stage code with each player's buttons and connection state, from the pad records
 * offline and from gsPlayInput online. Online, the sample from gsPlayInputTake is what the
 * lockstep exchanges, and the agreed pair comes back through gsPlayInputDeliver, which advances
 * both records. Those records are ordered by peer, not by player, so the main and sub queries
 * first ask which peer hosts.
 */
#include "shell/gsPlayInput.h"

#include <cstring>

#include "framework/kyPad.h"
#include "shell/gsSysHooks.h"

GS_PLAY_INPUT gsPlayInput[2];

namespace {

const KY_PAD* padRecord(int pad) {
  return pad >= 0 && pad < kKyPadCount ? &kyPads[pad] : nullptr;
}

// In online co-op: 1 when this peer steers the main player. The stage's
// lockstep is made on first use.
bool hostSteersMain() {
  const GS_SYS_HOOKS& h = gsSysHooks();
  // An unset hook or a null query yields false, so this peer then counts as the guest.
  gs::CNetQuery* q = h.netEnsure ? h.netEnsure() : nullptr;
  return q && q->IsHost();
}

uint16_t pressedOf(int pad) {
  const KY_PAD* p = padRecord(pad);
  return p ? p->pressed : 0;
}

int connectedOf(int pad) {
  const KY_PAD* p = padRecord(pad);
  return p && (p->flags & kKyPadConnected) ? 1 : 0;
}

}  // namespace

void gsPlayInputReset() {
  std::memset(gsPlayInput, 0, sizeof gsPlayInput);
  for (GS_PLAY_INPUT& in : gsPlayInput) {
    // The memset also wiped the repeat timing, so it is set again here.
    in.repeatDelay = kyPads[0].repeatDelay;
    in.repeatInterval = kyPads[0].repeatInterval;
  }
}

void gsPlayInputTake(GS_PAD_SAMPLE* out) {
  std::memset(out, 0, sizeof *out);
  const KY_PAD* p = padRecord(gsMainPadIndex);
  if (!p) return;
  out->held = p->held;
  out->leftX = p->leftX;
  out->leftY = p->leftY;
  out->rightX = p->rightX;
  out->rightY = p->rightY;
}

void gsPlayInputApply(GS_PLAY_INPUT* in, const GS_PAD_SAMPLE& s) {
  in->leftX = s.leftX;
  in->leftY = s.leftY;
  in->rightX = s.rightX;
  in->rightY = s.rightY;
  // held enters as the last frame's buttons; the repeat steps below need the updated held and
  // pressed, so the edges come first.
  kyPadEdges(s.held, &in->held, &in->pressed, &in->released);
  kyPadEdges(kyPadStickDirections(s.leftX, s.leftY, s.rightX, s.rightY), &in->dirHeld, &in->dirPressed,
             &in->dirReleased);
  in->repeat = kyPadRepeat(in->held, in->pressed, in->buttonCounters, in->repeatDelay, in->repeatInterval);
  in->dirRepeat = kyPadRepeat(in->dirHeld, in->dirPressed, in->dirCounters, in->repeatDelay, in->repeatInterval);
}

void gsPlayInputDeliver(const GS_PAD_SAMPLE delivered[2]) {
  // On the guest own is 1: record 0 takes delivered[1] and record 1 takes delivered[0].
  const int own = hostSteersMain() ? 0 : 1;
  gsPlayInputApply(&gsPlayInput[0], delivered[own]);
  gsPlayInputApply(&gsPlayInput[1], delivered[1 - own]);
}

int gsPlayIsOnline() {
  const GS_SYS_HOOKS& h = gsSysHooks();
  // Without a gameFlags hook, play counts as offline.
  return h.gameFlags && (h.gameFlags() & kGsGameFlagOnline) ? 1 : 0;
}

uint16_t gsPlayMainPressed() {
  if (!gsPlayIsOnline()) return pressedOf(gsMainPadIndex);
  return gsPlayInput[hostSteersMain() ? 0 : 1].pressed;
}

uint16_t gsPlaySubPressed() {
  if (!gsPlayIsOnline()) return pressedOf(gsSubPadIndex);
  return gsPlayInput[hostSteersMain() ? 1 : 0].pressed;
}

uint16_t gsPlayHeld(int pad) {
  if (!gsPlayIsOnline()) {
    const KY_PAD* p = padRecord(pad);
    return p ? p->held : 0;
  }
  return gsPlayInput[pad == gsMainPadIndex ? 0 : 1].held;
}

int gsPlayMainConnected() {
  if (!gsPlayIsOnline()) return connectedOf(gsMainPadIndex);
  return hostSteersMain() ? connectedOf(gsMainPadIndex) : 1;
}

int gsPlaySubConnected() {
  if (!gsPlayIsOnline()) return connectedOf(gsSubPadIndex);
  // The guest steers the sub player with its own main pad, so gsSubPadIndex plays no part online.
  return hostSteersMain() ? 1 : connectedOf(gsMainPadIndex);
}

gs::CNetQuery* gsNetGetSyncState() {
  const GS_SYS_HOOKS& h = gsSysHooks();
  if (gs::CNetQuery* q = h.netStageQuery ? h.netStageQuery() : nullptr) return q;
  return h.netSpecialQuery ? h.netSpecialQuery() : nullptr;
}
