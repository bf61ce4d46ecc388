/*
 * Holds two stage-progress records and answers which stages and special-stage entries they allow.
 * A local reset builds one record from the save data and puts it in both slots, so queries that
 * combine the slots give the own progress. The exchange then puts this machine's record in slot 0
 * and the peer's in slot 1, and its exchanged flag turns the open and missing queries to per-slot
 * answers. Clears, marks and entries change these records, not the save data, which the save
 * queries read directly.
 */
#include "online/gmNetProgress.h"

#include <algorithm>
#include <cstring>

#include "framework/kyPad.h"
#include "game/manager/base/gmGameGlobals.h"
#include "online/net/aoContext.h"
#include "online/net/aoLobbySession.h"
#include "online/net/aoSession.h"
#include "online/net/aoSync.h"
#include "shell/gsSysRecord.h"
#include "shell/gsUser.h"

namespace {

// Stage 0 alone is open (mask 1). The entries hold 36, which gmNetSetEntryStage takes as free
// because it is above 35.
constexpr GM_NET_PROGRESS kProgressStart = {1, 0, 0, {36, 36, 36, 36, 36, 36, 36}, 0, 0};
constexpr int32_t kSpecialFirst = kGsStageSpecialFirst;
constexpr uint32_t kTimeNone = 36000;
constexpr uint8_t kExchangePhase = 8;

// A stage outside 0 to 31 gives an empty mask, so tests on it fail and sets change nothing, and
// the shift stays in range.
uint32_t stageBit(int32_t stage) { return stage >= 0 && stage < 32 ? 1u << stage : 0; }

// Stages 3, 7 and 11 have remainder 3 and are left out; the other stages up to 14 are acts.
bool isAct(int32_t stage) { return stage >= 0 && stage <= 14 && stage % 4 != 3; }

bool isSpecial(int32_t stage) { return stage >= kSpecialFirst && stage < kSpecialFirst + 7; }

bool validSlot(int32_t slot) { return slot == 0 || slot == 1; }

bool isEntry(const GM_NET_PROGRESS& p, int32_t stage) {
  return std::find(std::begin(p.entryStage), std::end(p.entryStage), stage) != std::end(p.entryStage);
}

int32_t padOf(int32_t player) { return player == 0 ? gsMainPadIndex : gsSubPadIndex; }

// The follow-on stages a clear opens, once their condition holds.
void openFollowing(GM_NET_PROGRESS& p, int32_t stage) {
  // The conditions read clearedMask, so the caller must set the cleared stage's bit first. With 4
  // and 6 cleared before, clearing 5 then finds all three bits and opens 7.
  const auto all = [&p](std::initializer_list<int32_t> stages) {
    for (int32_t s : stages)
      if (!(p.clearedMask & stageBit(s))) return false;
    return true;
  };
  const auto open = [&p](std::initializer_list<int32_t> stages) {
    for (int32_t s : stages) p.openMask |= stageBit(s);
  };
  switch (stage) {
    case 0: case 1: case 2: case 15: case 16: case 28: case 29: case 30:
      open({stage + 1});
      break;
    case 3:
      open({4, 5, 6, 8, 9, 10});
      break;
    case 4: case 5: case 6:
      if (all({4, 5, 6})) open({7});
      break;
    case 8: case 9: case 10:
      if (all({8, 9, 10})) open({11});
      break;
    default:
      break;
  }
  if ((stage == 7 || stage == 11) && all({7, 11})) open({12, 13, 14});
  if (stage >= 12 && stage <= 14 && all({12, 13, 14})) open({15});
  if (isSpecial(stage)) p.specialCleared |= static_cast<uint8_t>(1u << (stage - kSpecialFirst));
}

// The result set the save queries read: the co-op one while online.
int32_t saveSet() { return gmNetProgressFlags.online ? 1 : 0; }

// The results of a stage in the main player's record (one for special
// stages); the count in *n.
const GS_SAVE_RESULT* saveResults(int32_t stage, int32_t* n) {
  GS_SAVE_DATA& r = gsSysRecord.save.player[0];
  if (isSpecial(stage)) {
    *n = 1;
    return &r.special[saveSet()][stage - kSpecialFirst];
  }
  // A stage without a record slot gives a count of 0 and null, so the callers' loops read nothing.
  const int slot = gsUserRecordSlot(stage);
  if (slot < 0 || slot >= kGsStageSlots) return (*n = 0), nullptr;
  *n = 2;
  return r.stage[saveSet()][slot].result;
}

constexpr uint32_t kScoreValid = 1u << 16, kTimeValid = 1u << 17;

}  // namespace

GM_NET_PROGRESS gmNetProgress[2] = {kProgressStart, kProgressStart};
GM_NET_PROGRESS_FLAGS gmNetProgressFlags;

void gmNetProgressReset() { gmNetProgress[0] = gmNetProgress[1] = kProgressStart; }

void gmNetProgressBuild(GM_NET_PROGRESS* out, int32_t player) {
  *out = kProgressStart;
  const int32_t pad = padOf(player);
  const GS_SAVE_DATA* r = gsUserRecordOfPad(pad);
  if (!r) return;
  for (int32_t s = 0; s < 32; ++s) {
    const bool cleared = isSpecial(s) ? gsUserIsSpecialCleared(pad, s) != 0
                                      : gsUserIsStageCleared(pad, s, 0) || gsUserIsStageCleared(pad, s, 1);
    if (cleared) out->clearedMask |= stageBit(s);
    if (cleared || gsUserIsStageOpen(s, pad)) out->openMask |= stageBit(s);
    if (gsUserIsStageMarked(pad, s)) out->markedMask |= stageBit(s);
  }
  for (int k = 0; k < 7; ++k) {
    const int entry = gsUserSpecialReturnStage(pad, kSpecialFirst + k);
    out->entryStage[k] = static_cast<uint8_t>(isAct(entry) ? entry : kGsStageNone);
    if (gsUserIsSpecialCleared(pad, kSpecialFirst + k)) out->specialCleared |= static_cast<uint8_t>(1u << k);
  }
  out->flags = r->eventFlags & 0x0FFFFFFFu;
}

void gmNetProgressResetLocal() {
  gmNetProgressBuild(&gmNetProgress[0], 0);
  gmNetProgress[1] = gmNetProgress[0];
  gmNetProgressFlags.online = 0;
  gmNetProgressFlags.exchanged = 0;
}

void gmNetProgressResetOnline() {
  gmNetProgressResetLocal();
  gmNetProgressFlags.online = 1;
}

// Packs the record into 24 bytes: three masks at 0, 4 and 8, entries at 12 to 18, special clears
// at 19, flags at 20. gmNetProgressRead must keep the same offsets.
void gmNetProgressWrite(const GM_NET_PROGRESS& in, uint8_t out[kGmNetProgressSize]) {
  aoSyncStore32(out, in.openMask);
  aoSyncStore32(out + 4, in.clearedMask);
  aoSyncStore32(out + 8, in.markedMask);
  std::memcpy(out + 12, in.entryStage, 7);
  out[19] = in.specialCleared;
  aoSyncStore32(out + 20, in.flags);
}

// Fills a local record first, so *out is unchanged when an entry is refused and false is returned.
// Bits beyond the seven special stages and the 28 flags are dropped.
bool gmNetProgressRead(GM_NET_PROGRESS* out, const uint8_t in[kGmNetProgressSize]) {
  GM_NET_PROGRESS p{};
  p.openMask = aoSyncLoad32(in);
  p.clearedMask = aoSyncLoad32(in + 4);
  p.markedMask = aoSyncLoad32(in + 8);
  for (int k = 0; k < 7; ++k) {
    const uint8_t e = in[12 + k];
    if (e != kGsStageNone && !isAct(e)) return false;
    p.entryStage[k] = e;
  }
  p.specialCleared = in[19] & 0x7F;
  p.flags = aoSyncLoad32(in + 20) & 0x0FFFFFFFu;
  *out = p;
  return true;
}

int gmNetProgressIsOpen(int32_t slot, int32_t stage) {
  const uint32_t bit = stageBit(stage);
  // Before the exchange the slot is ignored and the stage must be open in both records.
  if (!gmNetProgressFlags.exchanged) return (gmNetProgress[0].openMask & gmNetProgress[1].openMask & bit) != 0;
  return validSlot(slot) && (gmNetProgress[slot].openMask & bit) != 0;
}

int gmNetProgressIsCleared(int32_t slot, int32_t stage) {
  return validSlot(slot) && (gmNetProgress[slot].clearedMask & stageBit(stage)) != 0;
}

// Tells whether a slot lacks the stage, which keeps the clear, mark and entry setters from
// changing that slot. Before the exchange nothing is missing. With the rule flag an open stage is
// enough; without it the stage must be cleared.
int gmNetProgressMissing(int32_t slot, int32_t stage) {
  if (!gmNetProgressFlags.exchanged || !validSlot(slot)) return 0;
  const GM_NET_PROGRESS& p = gmNetProgress[slot];
  if (gmNetProgressFlags.rule) {
    if (isSpecial(stage) && isAct(gmStageNo)) return 0;
    return (p.openMask & stageBit(stage)) == 0;
  }
  return (p.clearedMask & stageBit(stage)) == 0;
}

void gmNetProgressSetClear(int32_t stage) {
  if (stage < 0 || stage >= 32) return;
  for (int32_t slot = 0; slot < 2; ++slot) {
    if (gmNetProgressMissing(slot, stage)) continue;
    GM_NET_PROGRESS& p = gmNetProgress[slot];
    p.openMask |= stageBit(stage);
    p.clearedMask |= stageBit(stage);
    openFollowing(p, stage);
  }
}

void gmNetProgressSetMarked(int32_t stage) {
  if (!isAct(stage) && stage != 16) return;
  for (int32_t slot = 0; slot < 2; ++slot)
    if (!gmNetProgressMissing(slot, stage)) gmNetProgress[slot].markedMask |= stageBit(stage);
}

int gmNetStageSelectable(int32_t stage) {
  if (!gmNetProgressFlags.rule || __builtin_popcount(gmNetProgress[0].specialCleared & 0x7Fu) >= 7) return 0;
  return isEntry(gmNetProgress[1], stage) && !isEntry(gmNetProgress[0], stage);
}

int gmNetStageCanHoldEntry(int32_t stage) {
  if (!isAct(stage)) return 0;
  const bool open = (gmNetProgress[0].specialCleared & 0x7F) != 0x7F || (gmNetProgress[1].specialCleared & 0x7F) != 0x7F;
  return open && !isEntry(gmNetProgress[0], stage) && !isEntry(gmNetProgress[1], stage);
}

// Stores the act in each slot that is not missing the special stage, has not cleared it and has no
// entry for it yet. An act that is already an entry in that slot is skipped, so none is stored
// twice.
void gmNetSetEntryStage(int32_t special, int32_t stage) {
  if (!isAct(stage) || !isSpecial(special)) return;
  const int32_t k = special - kSpecialFirst;
  for (int32_t slot = 0; slot < 2; ++slot) {
    GM_NET_PROGRESS& p = gmNetProgress[slot];
    if (gmNetProgressMissing(slot, special) || (p.specialCleared >> k & 1) || p.entryStage[k] <= 35) continue;
    if (isEntry(p, stage)) continue;
    p.entryStage[k] = static_cast<uint8_t>(stage);
  }
}

// Takes the first special stage not cleared in both slots. With masks 0000011 and 0000101 only bit
// 0 is common, so the answer is kSpecialFirst + 1. With all seven common it returns the first one.
int32_t gmNetNextSpecialStage() {
  const uint8_t both = gmNetProgress[0].specialCleared & gmNetProgress[1].specialCleared;
  for (int k = 0; k < 7; ++k)
    if (!(both >> k & 1)) return kSpecialFirst + k;
  return kSpecialFirst;
}

int gmNetSpecialClearOwn(int32_t k) { return k >= 0 && k < 7 && (gmNetProgress[0].specialCleared >> k & 1); }

int gmNetSpecialClearBoth(int32_t k) {
  return k >= 0 && k < 7 && ((gmNetProgress[0].specialCleared & gmNetProgress[1].specialCleared) >> k & 1);
}

int gmNetAllSpecialClear() { return (gmNetProgress[0].specialCleared & gmNetProgress[1].specialCleared & 0x7F) == 0x7F; }

int gmNetFlagBoth(int32_t bit) {
  if (bit < 0 || bit > 31) return 0;
  return (gmNetProgress[0].flags & gmNetProgress[1].flags) >> bit & 1;
}

void gmNetFlagSetBoth(int32_t bit) {
  if (bit < 0 || bit > 31) return;
  gmNetProgress[0].flags |= 1u << bit;
  gmNetProgress[1].flags |= 1u << bit;
}

// The mask keeps bits 0 to 24, so stages from 25 up never show as open here.
uint32_t gmNetOpenBothMask() { return gmNetProgress[0].openMask & gmNetProgress[1].openMask & 0x1FFFFFFu; }

int gmNetSaveStageCleared(int32_t stage) {
  int32_t n = 0;
  const GS_SAVE_RESULT* r = saveResults(stage, &n);
  for (int32_t i = 0; i < n; ++i)
    if (r[i].time & (kScoreValid | kTimeValid)) return 1;
  return 0;
}

uint32_t gmNetSaveBestScore(int32_t stage) {
  int32_t n = 0;
  const GS_SAVE_RESULT* r = saveResults(stage, &n);
  uint32_t best = 0;
  for (int32_t i = 0; i < n; ++i)
    if (r[i].time & kScoreValid) best = std::max(best, r[i].score);
  return best;
}

int gmNetSaveHasTime(int32_t stage) {
  int32_t n = 0;
  const GS_SAVE_RESULT* r = saveResults(stage, &n);
  for (int32_t i = 0; i < n; ++i)
    if (r[i].time & kTimeValid) return 1;
  return 0;
}

// Gives 36000 when no time is valid. Times 5000 and 4200 give 4200, or 5000 if only the first
// carries the time flag.
uint32_t gmNetSaveBestTime(int32_t stage) {
  int32_t n = 0;
  const GS_SAVE_RESULT* r = saveResults(stage, &n);
  uint32_t best = kTimeNone;
  for (int32_t i = 0; i < n; ++i)
    if (r[i].time & kTimeValid) best = std::min(best, r[i].time & 0xFFFFu);
  return best;
}

// --- the exchange ----------------------------------------------------------------

gmNetExchange::gmNetExchange(const GM_NET_PROGRESS& own, GM_NET_PROGRESS* slots, GM_NET_PROGRESS_FLAGS* flags)
    : ctx_(&aoCtx()), own_(own), slots_(slots), flags_(flags) {
  // A context holds one exchange: the old one goes first, and its destructor clears the pointer
  // before this object takes its place.
  delete ctx_->exchange;
  ctx_->exchange = this;
  SetStep(&gmNetExchange::StepMeet);
  Bind("Exchange", 0);
}

gmNetExchange::~gmNetExchange() {
  if (ctx_->exchange == this) ctx_->exchange = nullptr;
  Unbind();
}

int gmNetExchange::Update(int index) {
  aoContextScope scope(ctx_);
  aoLobbySession* s = aoSessionGet();
  // Checked before the step runs, so no step starts without a two-member session. After the delete
  // no member may be touched.
  if (!aoSessionInGame() || !s || s->MemberCount() != 2) {
    delete this;
    return 1;
  }
  return gm::CStepTaskOwner::Update(index);
}

void gmNetExchange::StepMeet() {
  // Moves to a new step once, then waits each frame for the peer to reach it; the phase changes
  // only after that.
  if (FramesBefore() == 0) aoSyncNextStep();
  if (!aoSyncPeersAtStep()) return;
  aoSyncSetPhase(kExchangePhase);
  SetStep(&gmNetExchange::StepWarmUp);
}

void gmNetExchange::StepWarmUp() {
  const uint32_t frame = FramesBefore();
  if (frame == 0) {
    aoSyncOpenMsg(4, 4);
    aoSyncNextStep();
    stateOpen_ = 0;
  }
  // Until the state channel opens, a zero message goes out every fourth frame (3, 7, 11 and so
  // on). Opening needs frame 29 or later and the peer at this step, so a late peer prolongs the
  // messages.
  if (!stateOpen_) {
    if (frame >= 29 && aoSyncPeersAtStep()) {
      aoSyncOpenState(kGmNetExchangeElement, 10);
      // A second meeting point: the swap starts only when the peer has opened its state channel
      // too.
      aoSyncNextStep();
      stateOpen_ = 1;
    } else if ((frame & 3) == 3) {
      const uint8_t zero[4] = {};
      aoSyncMsgWrite(zero);
    }
    return;
  }
  if (aoSyncPeersAtStep()) SetStep(&gmNetExchange::StepSwap);
}

void gmNetExchange::WriteOwn() {
  uint8_t e[kGmNetExchangeElement];
  // The leading 1 marks the element as filled; StepSwap ignores a peer element until it reads this
  // value.
  aoSyncStore32(e, 1);
  gmNetProgressWrite(own_, e + 4);
  aoSyncStateWrite(e);
}

void gmNetExchange::StepSwap() {
  if (FramesBefore() == 0) ownValid_ = peerValid_ = 0;
  const int32_t other = aoSessionOwnIndex() != 0 ? 0 : 1;
  const uint8_t* e = aoSyncStatePeer(other);
  if (e && aoSyncLoad32(e) == 1 && !peerValid_) {
    if (!gmNetProgressRead(&peer_, e + 4)) {
      // A record this side cannot use: the session ends, the game goes on offline.
      // The next update finds the session gone and deletes the object.
      aoSyncFail();
      return StepEnd();
    }
    peerValid_ = 1;
  }
  if (aoSyncStateInSync()) {
    ownValid_ = 1;
    WriteOwn();
  }
  if (ownValid_ && peerValid_) SetStep(&gmNetExchange::StepFinish);
}

void gmNetExchange::StepFinish() {
  if (FramesBefore() == 0) aoSyncNextStep();
  // Keeps sending the own record while waiting, because the peer may still be in StepSwap without
  // it.
  if (aoSyncStateInSync()) WriteOwn();
  if (!aoSyncPeersAtStep()) return;
  // Slots and flags change together, after the peer has also reached this step, so queries never
  // see half an exchange.
  slots_[0] = own_;
  slots_[1] = peer_;
  flags_->online = 1;
  flags_->exchanged = 1;
  aoSyncOpenMsg(4, 4);
  StepEnd();
}

gmNetExchange* gmNetExchangeCreate() {
  // The new object registers itself in the context and deletes itself when the two-member session
  // ends, so fetch it through gmNetExchangeGet instead of keeping the pointer.
  GM_NET_PROGRESS own;
  gmNetProgressBuild(&own, 0);
  return new gmNetExchange(own);
}

gmNetExchange* gmNetExchangeGet() { return aoCtx().exchange; }
