/*
 * Builds and runs the HUD of a stage: rings, score, time, lives, cards, prompts, bonus panel and
 * name plates. The stage client loads the texture lists first, because gmFixCreate hands their
 * pointers to the elements it makes. A manager task then calls gmFixStep every frame, which walks
 * the part slots and runs each part's update, to gather values, before its apply, to write them to
 * the elements. An element is a game object with its own animation, and a digit is shown by
 * holding that animation on a chosen frame. gmFixWork points into the task's memory and is null
 * while no HUD exists.
 */
#include "game/manager/screens/gmFix.h"
#include "game/objects/gmObjHandle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyArchive.h"
#include "framework/kyInput.h"
#include "framework/kyScreen.h"
#include "framework/kyTask.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "platform/plCallLog.h"
#include "shell/gsSysSettings.h"
#include "shell/gsTimeDigits.h"

GM_FIX_WORK* gmFixWork = nullptr;

// Turns a digit into an animation frame. Indices 0 to 9 and 10 to 19 both give frames 0 to 9, and
// index 20 gives frame 10. The ring counter adds 10 to its digits, so its digit value 10 reaches
// that last frame.
const float gmFixDigitFrames[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

namespace {

constexpr uint16_t kFixPriority = 0x4800;
constexpr uint8_t kFixGroup = 5;
constexpr int32_t kFixLayoutEntry = 0;
constexpr int32_t kFixSpecialEntry = 2;
constexpr int32_t kFixTimeCap = 35999;
constexpr int32_t kFixClockCap = 215999;
constexpr uint32_t kFixWarnColor = 0xff0000ffu;
constexpr uint32_t kFixPlainColor = 0xffffffffu;
constexpr uint32_t kFixPlySuper = 0x4000;

// Cockpit archive rows of the four texture lists, by language.
constexpr int32_t kFixLanguageRows[6][4] = {{1, 3, 11, 23}, {1, 3, 15, 27}, {1, 3, 5, 17},
                                            {1, 3, 9, 21},  {1, 3, 7, 19},  {1, 3, 13, 25}};
constexpr int32_t kFixAddTexEntry = 1;

// A list counts only while its used flag is set. The load, release and lookup functions pass over
// the others, so a missing archive costs textures but does not stall the stage.
struct FixTex {
  AO_TEX_LIST lists[kGmFixTexLists];
  bool used[kGmFixTexLists];
};
FixTex gFixTex;
GS_TASK_HEAD* gFixTask = nullptr;

KY_ARCHIVE* fixArchive(const GM_LOADED_BLOCK& block) {
  auto* a = static_cast<KY_ARCHIVE*>(block.data);
  if (!a || block.size < sizeof(KY_ARCHIVE) || std::memcmp(a->tag, "KYB", 3) != 0) return nullptr;
  // A mark of '!' means the archive has been relocated already, so calling this again on the same
  // block is harmless and does not relocate it twice.
  if (a->mark != '!' && kyArchiveRelocateAll(a, block.size) < 0) return nullptr;
  return a;
}

void fixTexStart(int n, const KY_ARCHIVE* sub) {
  if (!sub) return;
  AO_TEX_LIST& l = gFixTex.lists[n];
  aoTexListInit(&l, sub);
  if (!l.bundle) return;
  aoTexListLoad(&l);
  // A list that could not start (its member is no texture bundle) is given
  // up: the HUD goes on without it.
  gFixTex.used[n] = l.texList != nullptr;
}

const KY_ARCHIVE* fixSubArchive(const KY_ARCHIVE* a, int32_t row) {
  KY_ARCHIVE_ENTRY* e = nullptr;
  const auto* sub = static_cast<const KY_ARCHIVE*>(kyArchiveEntry(a, uint32_t(row), &e));
  // The member must carry the relocated mark too, and nothing here sets it. Callers therefore pass
  // the outer archive through fixArchive first.
  if (!sub || !e || e->size < sizeof(KY_ARCHIVE) || sub->mark != '!') return nullptr;
  return sub;
}

// --- elements ---

void fixShow(GM_FIX_ELEMENT* e, bool shown) {
  if (!e) return;
  if (shown) {
    e->obj.dispFlags &= ~kGmDispHidden;
  } else {
    e->obj.dispFlags |= kGmDispHidden;
  }
}
// Sets the time and stops the clip, so the frame holds until someone changes it. Call it after
// fixPlay when both touch an element, as fixPlay sets the speed back to 1.
void fixStill(GM_FIX_ELEMENT* e, float frame) {
  if (!e) return;
  e->kya.time = frame;
  e->kya.speed = 0.0f;
}
void fixColor(GM_FIX_ELEMENT* e, uint32_t word) {
  if (e) std::memcpy(e->kya.colorA, &word, 4);
}

// --- parts ---

void fixBlinkStart(GM_FIX_PART* p) {
  // Parts ask for the blink every frame while their condition holds; without this return the
  // countdown would start over each time and the part would not get to its hidden phase.
  if (p->state & kGmFixPartBlink) return;
  p->state |= kGmFixPartBlink;
  p->blinkCount = 20;
  p->blinkOff = 10;
  p->blinkOn = 10;
}
void fixBlinkStop(GM_FIX_PART* p) { p->state &= ~(kGmFixPartBlink | kGmFixPartBlinkOff); }
// One frame of the blink: true while the blink hides the part.
bool fixBlinkStep(GM_FIX_PART* p) {
  if (!(p->state & kGmFixPartBlink)) return false;
  // The countdown restarts at on + off once it has run out, so each phase
  // lasts its full length.
  if (p->blinkCount <= 0) p->blinkCount = p->blinkOn + p->blinkOff;
  // With 10 and 10 the count starts at 20 and steps to 19. The part shows for counts 19 to 10 and
  // is hidden for 9 to 0, ten frames each, then the count is refilled to 20.
  --p->blinkCount;
  if (p->blinkCount < p->blinkOn) {
    p->state |= kGmFixPartBlinkOff;
  } else {
    p->state &= ~kGmFixPartBlinkOff;
  }
  return (p->state & kGmFixPartBlinkOff) != 0;
}


// The values both peers share, in online play with status bits 0x4 and 0x1.
const GM_NET_SHARED* fixShared() {
  // Both bits must be set. On null the callers fall back to the local game state.
  if ((gmMainStatus & 0x5u) != 0x5u || !gmGameHooks().netShared) return nullptr;
  return gmGameHooks().netShared();
}

uint32_t fixPlyWord(GM_OBJ_WORK* ply) {
  const auto f = gmGameHooks().plyState;
  return ply && f ? f(ply) : 0u;
}
uint32_t fixPlyScore(GM_OBJ_WORK* ply) {
  const auto f = gmGameHooks().plyScore;
  return ply && f ? f(ply) : 0u;
}

// Part 0: rings.
void fixRingsUpdate(GM_FIX_PART* p) {
  const GM_NET_SHARED* shared = fixShared();
  int32_t rings = shared ? shared->rings : gmMainState.players[0] ? gmMainState.rings : 0;
  rings = std::clamp<int32_t>(rings, 0, 999);
  if (rings == 0) {
    fixBlinkStart(p);
    // No ring is shown as digit value 10 in all three places, which gives index 20 and frame 10 of
    // the table, not the frame of a plain zero.
    p->digits[0] = p->digits[1] = p->digits[2] = 10;
  } else {
    fixBlinkStop(p);
    gsSplitDigits(rings, p->digits, 3);
  }
}
void fixRingsApply(GM_FIX_PART* p) {
  const bool off = fixBlinkStep(p);
  for (int i = 0; i < p->count; ++i) fixShow(p->elements[i], !off);
  // Digits are stored with the units first, so digit 0 goes to element 3, the last one.
  for (int k = 0; k < 3; ++k) fixStill(p->elements[3 - k], gmFixDigitFrames[10 + p->digits[k]]);
}

// Part 1: score.
void fixScoreUpdate(GM_FIX_PART* p) {
  const GM_NET_SHARED* shared = fixShared();
  // Summed in 64 bits because two 32-bit scores can overflow 32. The remainder keeps nine digits
  // and fits an int: 1000000005 is shown as 5.
  const uint64_t sum = shared ? shared->score
                              : uint64_t(fixPlyScore(gmMainState.players[0])) + fixPlyScore(gmMainState.players[1]);
  gsSplitDigits(int(sum % 1000000000u), p->digits, 9);
}
void fixScoreApply(GM_FIX_PART* p) {
  for (int k = 0; k < 9; ++k) fixStill(p->elements[1 + k], gmFixDigitFrames[p->digits[k]]);
}

// Part 2: time. Elements: 0, 1 labels, 2 minutes, 3 and 6 separators, 4 and
// 5 seconds, 7 and 8 hundredths.
void fixTimeUpdate(GM_FIX_PART* p) {
  const GM_NET_SHARED* shared = fixShared();
  int32_t frames = shared ? shared->time : std::min(gmMainState.actTimer, kFixTimeCap);
  frames = std::clamp(frames, 0, kFixClockCap);
  int minutes = 0, seconds = 0, hundredths = 0;
  gsFramesToClock(frames, &minutes, &seconds, &hundredths);
  gsSplitDigits(hundredths, &p->digits[0], 2);
  gsSplitDigits(seconds, &p->digits[2], 2);
  gsSplitDigits(minutes, &p->digits[4], 1);
  const bool special = p->owner && (p->owner->flags & kGmFixSpecial);
  // In a special stage the warning covers the last 20 seconds, from 0:19 down. Elsewhere 9:39 is
  // still plain and 9:40 warns.
  const bool warning = special ? (minutes == 0 && seconds < 20) : (minutes >= 9 && seconds >= 40);
  if (warning) {
    fixBlinkStart(p);
    // The cue plays once per displayed second, not once per frame. Because lastSeconds is -1
    // outside the warning, the first warning second sounds as well; fixTimeApply also reads that
    // value to tell whether the warning is on.
    if (seconds != p->lastSeconds) gsSndPlayCue(nullptr, "Countdown", 0);
    p->lastSeconds = seconds;
  } else {
    fixBlinkStop(p);
    p->lastSeconds = -1;
  }
  if (p->owner && (p->owner->requests & 1u)) {
    // The request is used up here. Phase 0 starts the pulse that fixTimeApply carries on; -1 means
    // none is running.
    p->owner->requests &= ~1u;
    p->pulsePhase = 0;
    p->pulseAlpha = 0.0f;
    p->pulseScale = 0.0f;
  }
}
void fixTimeApply(GM_FIX_PART* p) {
  const bool warning = p->lastSeconds >= 0;
  const bool off = fixBlinkStep(p);
  // The variant clips have their own warning frames, ten further on: digit 7 is held on frame 17
  // and the separators on frame 1. The plain clips are tinted with the warning colour in the loop
  // below.
  const bool look = warning && p->variant;
  const float offset = look ? 10.0f : 0.0f;
  fixStill(p->elements[2], gmFixDigitFrames[p->digits[4]] + offset);
  fixStill(p->elements[4], gmFixDigitFrames[p->digits[3]] + offset);
  fixStill(p->elements[5], gmFixDigitFrames[p->digits[2]] + offset);
  fixStill(p->elements[7], gmFixDigitFrames[p->digits[1]] + offset);
  fixStill(p->elements[8], gmFixDigitFrames[p->digits[0]] + offset);
  fixStill(p->elements[3], look ? 1.0f : 0.0f);
  fixStill(p->elements[6], look ? 1.0f : 0.0f);
  for (int i = 0; i < p->count; ++i) {
    // Element 1, a label, takes part in neither the blink nor the tint.
    if (i == 1) continue;
    fixShow(p->elements[i], !off);
    if (!p->variant) fixColor(p->elements[i], warning ? kFixWarnColor : kFixPlainColor);
  }
  if (p->pulsePhase < 0) return;
  if (p->pulsePhase == 0) {
    p->pulseAlpha = std::min(1.0f, p->pulseAlpha + 0.5f);
    // The scale grows by 0.25 a frame and so peaks after four frames, when the elements stand at
    // 1.5 times their size. The alpha then needs about 50 frames to fade at 0.02 each, the scale
    // 20 at 0.05.
    p->pulseScale = std::min(1.0f, p->pulseScale + 0.25f);
    if (p->pulseScale >= 1.0f) p->pulsePhase = 1;
  } else {
    p->pulseAlpha = std::max(0.0f, p->pulseAlpha - 0.02f);
    p->pulseScale = std::max(0.0f, p->pulseScale - 0.05f);
  }
  // On the last frame the loop still runs once more, to put the scale back to 1 and clear the
  // colour, before the phase turns to -1.
  const bool done = p->pulsePhase == 1 && p->pulseAlpha <= 0.0f;
  for (int i = 2; i <= 8; ++i) {
    GM_FIX_ELEMENT* e = p->elements[i];
    if (!e) continue;
    const float s = done ? 1.0f : 1.0f + p->pulseScale / 2.0f;
    e->obj.scale = {s, s, s};
    if (done) {
      std::memset(e->kya.colorB, 0, 4);
    } else {
      e->kya.colorB[0] = e->kya.colorB[1] = e->kya.colorB[2] = 255;
      e->kya.colorB[3] = uint8_t(255.0f * p->pulseAlpha);
    }
  }
  if (done) p->pulsePhase = -1;
}

// Part 3: lives. Elements: 0 player 1's icon, 1 and 2 player 2's, 3..5 the
// digits, 6 hidden.
void fixLivesApply(GM_FIX_PART* p) {
  const bool two = gmMainState.players[1] != nullptr;
  // Campaign stages hide the first two icons and hold the third on frame 0. Elsewhere icon 0
  // follows a state bit of player 1, and the other two depend on whether a second player exists.
  if (gmStageIsCampaign(gmStageNo)) {
    fixShow(p->elements[0], false);
    fixShow(p->elements[1], false);
    fixStill(p->elements[2], 0.0f);
  } else {
    fixStill(p->elements[0], (fixPlyWord(gmMainState.players[0]) & kFixPlySuper) ? 1.0f : 0.0f);
    fixShow(p->elements[1], two);
    fixStill(p->elements[2], two ? 1.0f : 0.0f);
  }
  fixShow(p->elements[6], false);
  gsSplitDigits(std::clamp(gmMainState.lives, 0, 999), p->digits, 3);
  for (int k = 0; k < 3; ++k) fixStill(p->elements[5 - k], gmFixDigitFrames[p->digits[k]]);
}

// Part 6: pad icon.
void fixPadApply(GM_FIX_PART* p) { fixStill(p->elements[0], gsButtonLayout ? 0.0f : 1.0f); }

// Part 8: the bonus panel.
void fixPlay(GM_FIX_ELEMENT* e, bool shown) {
  if (!e) return;
  // Showing an element again each frame does not restart its clip, since the time is left alone.
  // Hiding sets it to 0, so the next showing plays from the beginning.
  fixShow(e, shown);
  if (shown) {
    e->kya.speed = 1.0f;
  } else {
    fixStill(e, 0.0f);
  }
}

void fixBonusUpdate(GM_FIX_PART* p) {
  // The triggers are requests set from outside: 0 keeps the panel open, 1 runs the digit change, 2
  // shows the prompt and 3 plays element 16. This code clears 1 and 3 when their animation is
  // over, and clears 1 to 3 when the panel closes.
  int32_t* trig = p->trigger;
  switch (p->bonusState) {
    case kGmFixBonusWaiting:
      if (!trig[0]) return;
      p->slide = 0;
      for (int i = 0; i < p->count; ++i) fixStill(p->elements[i], 0.0f);
      for (int i = 6; i <= 15; ++i) fixPlay(p->elements[i], true);
      p->bonusState = kGmFixBonusSliding;
      return;
    case kGmFixBonusSliding:
      ++p->slide;
      // Moves on slides 1 to 4 only: 4 times 26 is 104, which takes the panel from 750 to 646. The
      // slide count itself runs on to 14, because fixBonusApply uses it as a frame offset.
      if (p->slide < 5) p->panelY -= 26.0f;
      if (p->slide > 14) {
        p->slide = 14;
        p->bonusState = kGmFixBonusShown;
      }
      break;
    case kGmFixBonusShown:
      // The tick counts from 1 to 14 while the trigger is set; the fifteenth step ends the change
      // and returns it to 0.
      if (trig[1] && ++p->tick > 14) {
        trig[1] = 0;
        p->tick = 0;
      }
      for (int i = 6; i <= 10; ++i) fixShow(p->elements[i], trig[1] != 0);
      for (int i : {0, 3, 4, 5}) fixPlay(p->elements[i], trig[2] != 0);
      // Has to follow the loop above, which would otherwise leave this icon's clip running.
      fixStill(p->elements[3], kyInputIsKeyboard() ? 1.0f : 0.0f);
      if (trig[3]) {
        fixPlay(p->elements[16], true);
        if (p->elements[16] && p->elements[16]->kya.time > 160.0f) {
          trig[3] = 0;
          fixPlay(p->elements[16], false);
        }
      }
      if (!trig[0]) {
        for (int i = 0; i <= 5; ++i) fixShow(p->elements[i], false);
        p->bonusState = kGmFixBonusClosing;
      }
      break;
    default:
      for (int i = 0; i <= 5; ++i) fixShow(p->elements[i], false);
      // The closing state comes here one frame after the panel was dismissed and sets everything
      // up for the next opening.
      p->panelY = 750.0f;
      trig[1] = trig[2] = trig[3] = 0;
      p->slide = p->tick = 0;
      p->bonusState = kGmFixBonusWaiting;
      return;
  }
  gsSplitDigits(p->value % 100000, p->bonusDigits, 5);
}

void fixBonusApply(GM_FIX_PART* p) {
  for (int k = 0; k < 5; ++k) {
    GM_FIX_ELEMENT* first = p->elements[15 - k];
    GM_FIX_ELEMENT* second = p->elements[10 - k];
    // Each digit owns 15 frames of the clip, and the slide or tick, 0 to 14, picks one inside
    // them. Digit 7 with slide 14 is frame 119; with tick 3 it is frame 108.
    const float digit = gmFixDigitFrames[std::clamp(p->bonusDigits[k], 0, 9)] * 15.0f;
    fixStill(first, digit + float(p->slide));
    fixStill(second, digit + float(p->tick));
    for (GM_FIX_ELEMENT* e : {first, second}) {
      if (e) e->obj.pos = {p->panelX, p->panelY, e->obj.pos.z};
    }
  }
}

// Part 5: the co-op prompt. Elements: 0 the frame, 1 player 1 calls, 2
// player 2 calls, 3 the button icon, 4 its frame.
float fixCoopCall(GM_OBJ_WORK* ply) {
  const auto f = gmGameHooks().plyCoopCall;
  return ply && f ? f(ply) : 0.0f;
}
bool fixCoopReady(GM_OBJ_WORK* ply) {
  const auto f = gmGameHooks().plyCoopReady;
  return ply && f && f(ply) != 0;
}
float fixButtonFrame(float on, float off) { return (gsButtonLayout ? on : off) + (kyInputIsKeyboard() ? 2.0f : 0.0f); }

void fixCoopApply(GM_FIX_PART* p) {
  const bool one = fixCoopCall(gmMainState.players[0]) > 0.0f;
  const bool two = fixCoopCall(gmMainState.players[1]) > 0.0f;
  // The prompt is for exactly one caller. With both calling or neither, everything in the part is
  // hidden.
  const bool shown = one != two;
  const bool ready = fixCoopReady(gmMainState.players[0]) || fixCoopReady(gmMainState.players[1]);
  const bool want[5] = {shown, shown && one, shown && two, shown && ready, shown && ready};
  for (int i = 0; i < 5; ++i) fixPlay(p->elements[i], want[i]);
  // The button icon is held on one of four frames: the button layout chooses 0 or 1, and a
  // keyboard adds 2.
  if (want[3]) fixStill(p->elements[3], fixButtonFrame(1.0f, 0.0f));
}

// Part 4: the card rows, 12 icons per player slot.
constexpr int kFixCards = 12;
constexpr float kFixCardY = 600.0f;
constexpr float kFixCardMergeY = 536.0f;
constexpr uint32_t kFixDispClipEnded = 0x8;
constexpr uint32_t kFixDispHeld = 0x1000;

// Card 0 rests at x 640, card 1 at 576, and so on, 64 further left for each number.
float fixCardHome(int32_t n) { return float(64 * (10 - n)); }
bool fixCardFree(const GM_FIX_PART* p, int i) { return p->cardActive[i] && !p->cardMerging[i] && !p->cardFinishing[i]; }
bool fixRowAny(const GM_FIX_PART* p, int row) {
  for (int k = 0; k < kFixCards; ++k) {
    if (p->cardActive[row * kFixCards + k]) return true;
  }
  return false;
}
void fixCardFinish(GM_FIX_PART* p, int i) {
  p->cardMerging[i] = 0;
  p->cardFinishing[i] = 1;
  // Letting the clip run is all it takes to retire the card: fixCardsRow frees the slot once the
  // clip-ended flag appears.
  if (p->elements[i]) p->elements[i]->kya.speed = 1.0f;
}

// The 12 slots of a row are used as a ring, and last is the slot filled most recently, so a scan
// from last + 1 meets the oldest cards first. Requests are handled in the order add, merge,
// finish, and only then are the cards moved.
void fixCardsRow(GM_FIX_PART* p, int row) {
  const int base = row * kFixCards;
  int32_t& last = p->cardLast[row];
  while (p->cardPending[row] > 0) {
    const int next = (last + 1) % kFixCards;
    const int i = base + next;
    // The next slot is still busy, so the ring is full at this point. The request stays counted
    // and is tried again next frame.
    if (p->cardActive[i]) break;
    p->cardActive[i] = 1;
    p->cardMerging[i] = p->cardFinishing[i] = 0;
    // Card numbers are shared by both rows, so all cards line up in one queue in the order they
    // came.
    p->cardNo[i] = p->cardCount++;
    if (GM_FIX_ELEMENT* e = p->elements[i]) {
      // Starts 700 to the left of its resting place: card 0 enters at -60 and reaches 640 after 35
      // frames at 20 each.
      e->obj.pos = {fixCardHome(p->cardNo[i]) - 700.0f, kFixCardY, 10.0f};
      // Left over from the slot's last card; if it stayed set, the new card would be retired as
      // soon as it was told to finish.
      e->obj.dispFlags &= ~kFixDispClipEnded;
      fixStill(e, 0.0f);
      fixShow(e, true);
    }
    --p->cardPending[row];
    last = next;
  }
  if (p->cardMerge[row] > 0) {
    int found[3];
    int n = 0;
    for (int k = 1; k <= kFixCards && n < 3; ++k) {
      const int i = base + (last + k) % kFixCards;
      if (fixCardFree(p, i)) found[n++] = i;
    }
    // A merge takes the three oldest free cards. With fewer it waits for more, and it is dropped
    // only when the row is empty.
    if (n == 3) {
      const float x1 = p->elements[found[0]] ? p->elements[found[0]]->obj.pos.x : 0.0f;
      const float x3 = p->elements[found[2]] ? p->elements[found[2]]->obj.pos.x : 0.0f;
      for (int i : found) {
        p->cardMerging[i] = 1;
        // All three meet halfway between the first and the third: with those at 640 and 512 the
        // goal is 576.
        p->cardMergeX[i] = x3 + (x1 - x3) * 0.5f;
      }
      --p->cardMerge[row];
    } else if (!fixRowAny(p, row)) {
      --p->cardMerge[row];
    }
  }
  if (p->cardFinish[row] > 0) {
    bool inRun = false, marked = false;
    for (int k = 1; k <= kFixCards && !marked; ++k) {
      const int i = base + (last + k) % kFixCards;
      if (!p->cardActive[i]) {
        // Empty slots before the first card are passed over, but a gap after it ends the search,
        // so only the oldest unbroken run is looked at.
        if (inRun) break;
        continue;
      }
      inRun = true;
      if (fixCardFree(p, i)) {
        fixCardFinish(p, i);
        marked = true;
      }
    }
    // One card at most is finished per frame. If cards exist but none in the run is free, the
    // request is kept.
    if (marked || !fixRowAny(p, row)) --p->cardFinish[row];
  }
  const bool paused = (gmObjSys.sysFlags & kGmSysPaused) != 0;
  for (int k = 0; k < kFixCards; ++k) {
    const int i = base + k;
    GM_FIX_ELEMENT* e = p->elements[i];
    if (!p->cardActive[i] || !e) continue;
    // A pause holds the clips and stops the movement, but the requests above are still taken while
    // it lasts.
    if (paused) {
      e->obj.dispFlags |= kFixDispHeld;
      continue;
    }
    e->obj.dispFlags &= ~kFixDispHeld;
    GM_VEC3& pos = e->obj.pos;
    if (p->cardMerging[i]) {
      // First the card rises from 600 to 536 at 5 a frame; it starts moving sideways only after it
      // has arrived there.
      if (pos.y > kFixCardMergeY) {
        pos.y = std::max(kFixCardMergeY, pos.y - 5.0f);
        continue;
      }
      const float goal = p->cardMergeX[i];
      const bool right = pos.x < goal;
      pos.x = right ? std::min(goal, pos.x + 5.0f) : std::max(goal, pos.x - 5.0f);
      if (right && std::abs(goal - pos.x) <= 10.0f) {
        // The card's place is in HUD coordinates while the effect belongs to the stage, so the
        // point is scaled by the camera zoom and moved by the scroll origin.
        const float scale = kGmCameraZoomScale * gmCameraMgr.zoom;
        if (GM_EFF_WORK* fx = gmEffSpawnZone(7, nullptr, 2)) {
          fx->obj.pos = {gmScrollOriginX() + (goal + 160.0f) * scale, gmScrollOriginY() + kFixCardMergeY * scale,
                         fx->obj.pos.z};
        }
      }
      if (std::abs(goal - pos.x) <= 5.0f) {
        pos.x = goal;
        fixCardFinish(p, i);
      }
    } else if (!p->cardFinishing[i]) {
      const float home = fixCardHome(p->cardNo[i]);
      // This covers both the entry and closing up: when an earlier card goes, the number drops,
      // home moves 64 to the right and the card follows at 20 a frame.
      pos.x = pos.x < home ? std::min(home, pos.x + 20.0f) : home;
    } else if (e->obj.dispFlags & kFixDispClipEnded) {
      p->cardActive[i] = p->cardFinishing[i] = 0;
      fixPlay(e, false);
      --p->cardCount;
      // Closes the gap in the numbering across both rows. If card 0 of 0, 1 and 2 goes, the others
      // become 0 and 1 and head for 640 and 576.
      for (int j = 0; j < 2 * kFixCards; ++j) {
        if (p->cardActive[j] && p->cardNo[j] > p->cardNo[i]) --p->cardNo[j];
      }
    }
  }
}

void fixCardsUpdate(GM_FIX_PART* p) {
  for (int row = 0; row < 2; ++row) fixCardsRow(p, row);
}

// Part 7: the carry marker over the first player that carries (state 33)
// and shows it (no player flag 0x400000).
constexpr int32_t kFixCarryState = 33;
constexpr uint32_t kFixCarryHidden = 0x400000;

int32_t fixPlyStateNo(GM_OBJ_WORK* ply) {
  const auto f = gmGameHooks().plyStateNo;
  return ply && f ? f(ply) : -1;
}

void fixCarryApply(GM_FIX_PART* p) {
  GM_OBJ_WORK* carrier = nullptr;
  for (GM_OBJ_WORK* ply : gmMainState.players) {
    if (ply && fixPlyStateNo(ply) == kFixCarryState && !(fixPlyWord(ply) & kFixCarryHidden)) {
      carrier = ply;
      break;
    }
  }
  const GM_CAMERA* cam = gmCameraGet(0);
  if (!carrier || !cam) {
    for (int i = 0; i < p->count; ++i) fixPlay(p->elements[i], false);
    return;
  }
  // The height is negated because object positions count downwards while the camera's space counts
  // upwards.
  const QX_VECTOR4 world{carrier->pos.x, -carrier->pos.y, carrier->pos.z, 1.0f};
  QX_VECTOR4 eye, clip;
  qxVec4Transform(&eye, &cam->view, &world);
  qxVec4Transform(&clip, &cam->projection, &eye);
  // Avoids a division by zero for a point whose w is 0.
  const float w = clip.w != 0.0f ? clip.w : 1.0f;
  const float px = clip.x / w;
  const float py = clip.y / w;
  const GM_CAMERA_PIXELS& inUse = (gmGameFlags & kGmGfWide) ? gmCameraPixelViewWide : gmCameraPixelView;
  // The distance from the centre is rescaled by the width in use, so the centre itself is
  // unaffected: with px and py at 0 the marker lands at half the width, and at half the height
  // less 96.
  const float sx = (((px + 1.0f) / 2.0f - 0.5f) * 1280.0f / float(inUse.w) + 0.5f) * float(gmCameraPixelView.w);
  const float sy = (1.0f - py) / 2.0f * float(gmCameraPixelView.h) - 96.0f;
  for (int i = 0; i < p->count; ++i) {
    GM_FIX_ELEMENT* e = p->elements[i];
    if (!e) continue;
    e->obj.pos = {sx, sy, 0.0f};
    fixPlay(e, true);
  }
  fixStill(p->elements[1], fixButtonFrame(1.0f, 0.0f));
}

// Part 10: the name plates of online play. Elements 0 and 17 the plates,
// 1..16 and 18..33 the glyphs of player 1's and player 2's names.
constexpr int32_t kFixPlateFrames = 180;
constexpr int32_t kFixPlateStep = 10;

void fixPlatesUpdate(GM_FIX_PART* p) {
  // fixPlatesApply adds its shift to these positions, so the base has to be written anew every
  // frame or the plates would drift further each time.
  for (int plate : {0, 17}) {
    if (GM_FIX_ELEMENT* e = p->elements[plate]) e->obj.pos = {0.0f, 0.0f, e->obj.pos.z};
  }
  bool both = false;
  if (gmGameFlags & kGmGfOnline) {
    both = true;
    for (int a = 0; a < 2; ++a) {
      const auto f = gmGameHooks().netMemberName;
      const char* name = f ? f(a) : nullptr;
      if (!name) both = false;
      // A name of 16 characters has no end mark: nothing past it is read.
      bool ended = !name;
      for (int i = 0; i < 16; ++i) {
        const char c = ended ? '\0' : name[i];
        if (c == '\0') ended = true;
        GM_FIX_ELEMENT* e = p->elements[1 + 17 * a + i];
        if (!e) continue;
        // The character code is the frame number: 'A' is held on frame 65, and the places after
        // the end of the name on frame 0.
        fixStill(e, float(static_cast<unsigned char>(c)));
        e->obj.pos = {float((a ? 355 : 315) + 18 * i), a ? 625.0f : 598.0f, e->obj.pos.z};
      }
    }
  }
  if (both) {
    // The alpha moves by 10 a frame and is clamped, so a full fade takes 26 frames. The plates
    // need both names; if one is missing, the alpha drops to 0 at once and a waiting request is
    // cancelled.
    p->plateAlpha = std::clamp(p->plateAlpha + p->plateStep, 0, 255);
  } else {
    p->plateStep = kFixPlateStep;
    p->plateShow = 0;
    p->plateAlpha = 0;
  }
  for (int i = 0; i < p->count; ++i) {
    fixColor(p->elements[i], 0xFFFFFF00u | uint32_t(p->plateAlpha));
    fixShow(p->elements[i], p->plateAlpha > 0);
  }
  if (p->plateState == 0) {
    if (p->plateShow) {
      p->plateState = 1;
      p->plateTimer = kFixPlateFrames;
      p->plateStep = kFixPlateStep;
    }
  } else if (--p->plateTimer <= 0) {
    p->plateShow = 0;
    // Turning the step negative is what fades the plates out once the countdown is over; the next
    // request makes it positive again.
    p->plateStep = -kFixPlateStep;
    p->plateState = 0;
  }
}

void fixPlatesApply(GM_FIX_PART* p) {
  const uint32_t moved = 0x10000;
  const bool shift = (gmMainStatus & 0x4u) || (fixPlyWord(gmMainState.players[0]) & moved) ||
                     (fixPlyWord(gmMainState.players[1]) & moved);
  if (!shift) return;
  const float dx = 250.0f + (kyScreen.widescreen ? 300.0f : 0.0f);
  for (int i = 0; i < p->count; ++i) {
    if (GM_FIX_ELEMENT* e = p->elements[i]) {
      e->obj.pos.x += dx;
      e->obj.pos.y -= 470.0f;
    }
  }
}

// --- builders ---

struct FixPartDesc {
  const int32_t* clips;
  int32_t count;
  GM_FIX_PART_FUNC update;
  GM_FIX_PART_FUNC apply;
  int32_t entry;      // layout entry of the cockpit archive (-1: the second archive)
  uint32_t dispFlags; // element display flags at creation
};

constexpr int32_t kClipsRings[] = {0, 1, 2, 3};
// The digit clips are listed backwards, 13 down to 5, so that element 1 + k takes digit k with the
// units first.
constexpr int32_t kClipsScore[] = {4, 13, 12, 11, 10, 9, 8, 7, 6, 5};
constexpr int32_t kClipsTime[] = {14, 15, 16, 17, 18, 19, 20, 21, 22};
// Must keep the element order of kClipsTime, since fixTimeApply addresses both sets by the same
// indices.
constexpr int32_t kClipsTimeMode1[] = {31, 30, 32, 33, 34, 35, 36, 37, 38};
constexpr int32_t kClipsLives[] = {23, 24, 26, 27, 28, 29, 25};
// Zero-filled, so all 24 card icons use clip 0.
constexpr int32_t kClipsCards[24] = {};
constexpr int32_t kClipsCoop[] = {39, 40, 41, 42, 43};
constexpr int32_t kClipsPad[] = {44, 45, 46, 47};
constexpr int32_t kClipsCarry[] = {49, 50, 48, 51};
// Elements 6 to 10 and 11 to 15 are two sets of five digits, driven in fixBonusApply by the tick
// and by the slide.
constexpr int32_t kClipsBonus[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 3, 4, 5, 6, 7, 2};
constexpr int32_t kClipsPlates[] = {53, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52,
                                    54, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52, 52};

// Resets the part in place and returns its address, so the result is not null even when elements
// could not be made. Those stay null, and the part functions test for that.
GM_FIX_PART* fixBuild(GM_FIX_WORK* w, int32_t slot, const FixPartDesc& d, QX_TEXLIST* tex) {
  GM_FIX_PART* p = &w->parts[slot];
  *p = GM_FIX_PART{};
  p->owner = w;
  p->slot = slot;
  p->state = kGmFixPartActive;
  p->update = d.update;
  p->apply = d.apply;
  p->lastSeconds = -1;
  p->pulsePhase = -1;
  p->count = d.count;
  for (int32_t i = 0; i < d.count; ++i) {
    GM_FIX_ELEMENT* e = gmFixElementCreate(d.entry, d.clips[i], tex);
    p->elements[i] = e;
    // The handle is what lasts; gmFixStep reads the pointer anew from it every frame, so an object
    // that is gone is not used through an old pointer.
    p->handles[i] = gmObjHandle(e ? &e->obj : nullptr);
    if (!e) continue;
    fixStill(e, 0.0f);
    e->obj.dispFlags |= d.dispFlags;
  }
  w->slots[slot] = p;
  return p;
}

void fixBuildTime(GM_FIX_WORK* w, const int32_t* clips, bool variant) {
  GM_FIX_PART* p = fixBuild(w, 2, {clips, 9, fixTimeUpdate, fixTimeApply, kFixLayoutEntry, 0}, gmFixTexList(0));
  p->variant = variant ? 1 : 0;
}

void fixBuildSpecialTime(GM_FIX_WORK* w) {
  fixBuildTime(w, kClipsTime, true);
  // Its second element comes from the special-stage layout with the second list.
  GM_FIX_PART* p = &w->parts[2];
  if (p->elements[1]) p->elements[1]->obj.flags |= kGmObjKill;
  p->elements[1] = gmFixElementCreate(kFixSpecialEntry, kClipsTime[1], gmFixTexList(1));
  // The handle has to be replaced along with the pointer, or the next step would fetch the killed
  // element again.
  p->handles[1] = gmObjHandle(p->elements[1] ? &p->elements[1]->obj : nullptr);
}

void fixTaskMain(GS_TASK_HEAD*) { gmFixStep(); }

void fixTaskDestroy(GS_TASK_HEAD* head) {
  // A task that has already been replaced must not clear the pointers of the new one.
  if (gFixTask != head) return;
  gFixTask = nullptr;
  gmFixWork = nullptr;
}

}  // namespace

// --- resources ---

void gmFixLoad() {
  gFixTex = FixTex{};
  GM_STAGE_ARCHIVES& a = gmStageArchives();
  if (const KY_ARCHIVE* main = fixArchive(a.cockpitMain)) {
    // A language outside the table falls back to row 1.
    const int32_t lang = gsLanguage >= 0 && gsLanguage < 6 ? gsLanguage : 1;
    for (int i = 0; i < 4; ++i) fixTexStart(i, fixSubArchive(main, kFixLanguageRows[lang][i]));
  }
  if (const KY_ARCHIVE* add = fixArchive(a.cockpitAdd)) fixTexStart(4, fixSubArchive(add, kFixAddTexEntry));
}

int gmFixIsLoaded() {
  for (int i = 0; i < kGmFixTexLists; ++i) {
    if (gFixTex.used[i] && !aoTexListIsLoaded(&gFixTex.lists[i])) return 0;
  }
  return 1;
}

void gmFixRelease() {
  for (int i = 0; i < kGmFixTexLists; ++i) {
    if (gFixTex.used[i]) aoTexListRelease(&gFixTex.lists[i]);
  }
}

int gmFixFree() {
  for (int i = 0; i < kGmFixTexLists; ++i) {
    if (gFixTex.used[i] && !aoTexListIsReleased(&gFixTex.lists[i])) return 0;
  }
  // Forgotten only after every used list has reported its release; until then the stage loader
  // keeps asking.
  gFixTex = FixTex{};
  return 1;
}

QX_TEXLIST* gmFixTexList(int32_t n) {
  if (n < 0 || n >= kGmFixTexLists || !gFixTex.used[n]) return nullptr;
  return gFixTex.lists[n].texList;
}

void gmFixStageClientInstall() {
  gmStageClientSet(kGmClientHud, GM_STAGE_CLIENT{gmFixLoad, gmFixIsLoaded, gmFixRelease, gmFixFree});
}

// --- the task ---

GM_FIX_ELEMENT* gmFixElementCreate(int32_t entry, int32_t clip, QX_TEXLIST* texList) {
  GM_STAGE_ARCHIVES& a = gmStageArchives();
  KY_ARCHIVE* archive = fixArchive(entry < 0 ? a.cockpitAdd : a.cockpitMain);
  // A negative entry selects the second archive and its layout 0.
  return gmFixElementCreateOn(archive, entry < 0 ? 0 : entry, clip, texList);
}

GM_FIX_ELEMENT* gmFixElementCreateOn(KY_ARCHIVE* archive, int32_t entry, int32_t clip, QX_TEXLIST* texList) {
  GM_OBJ_WORK* o = gmObjCreate(kFixPriority, kFixGroup, 0, sizeof(GM_FIX_ELEMENT), "HUD");
  if (!o) return nullptr;
  // The object system returns the object part, and the block was requested at full element size.
  // The cast relies on obj being the first member.
  auto* e = reinterpret_cast<GM_FIX_ELEMENT*>(o);
  o->flags |= 0x12u;
  o->moveFlags |= kGmMoveNoMap;
  o->kind = 6;
  o->gravity = 0.1640625f;
  o->fallSpeedMax = 15.0f;
  o->draw = gmFixElementDraw;
  gmKyaInstInit(archive, &e->kya, entry, texList, clip, 0);
  e->kya.speed = 0.0f;
  o->kya = &e->kya;
  return e;
}

bool gmFixElementDrawn(const GM_OBJ_WORK* obj) {
  if (!gmFixWork || !obj) return false;
  // Hiding the HUD spares elements with the show-hidden flag, which gmFixCreate gives to the name
  // plates.
  return !(gmFixWork->flags & kGmFixHidden) || (obj->dispFlags & kGmFixShowHidden);
}

void gmFixElementDraw(GM_OBJ_WORK* obj) {
  if (gmFixElementDrawn(obj)) gmObjDraw(obj);
}

GS_TASK_HEAD* gmFixCreate() {
  plCallLog("gmFixCreate");
  if (gFixTask) gmFixEnd();
  gFixTask = gsTaskCreate("GM_FIX_MGR", kFixGroup, fixTaskMain, fixTaskDestroy, 0, 0, kFixPriority,
                          sizeof(GM_FIX_WORK));
  if (!gFixTask) return nullptr;
  // The work is built inside the task's own memory, so it lives as long as the task and is not
  // freed separately.
  auto* w = new (gFixTask->extra) GM_FIX_WORK{};
  gmFixWork = w;
  QX_TEXLIST* tex = gmFixTexList(0);
  const int32_t stage = gmStageNo;
  // A special stage has the clock as its only part.
  if (gmStageKind(stage) == 2) {
    w->flags |= kGmFixSpecial;
    fixBuildSpecialTime(w);
    return gFixTask;
  }
  const bool mode1 = gmPlayMode == 1;
  const bool main = !gmStageIsCampaign(stage);
  fixBuild(w, 0, {kClipsRings, 4, fixRingsUpdate, fixRingsApply, kFixLayoutEntry, 0}, tex);
  if (!mode1) fixBuild(w, 1, {kClipsScore, 10, fixScoreUpdate, fixScoreApply, kFixLayoutEntry, 0}, tex);
  fixBuildTime(w, mode1 ? kClipsTimeMode1 : kClipsTime, mode1);
  if (!mode1) fixBuild(w, 3, {kClipsLives, 7, nullptr, fixLivesApply, kFixLayoutEntry, 0}, tex);
  GM_FIX_PART* cards = fixBuild(w, 4, {kClipsCards, 24, fixCardsUpdate, nullptr, kFixLayoutEntry, kGmDispHidden}, tex);
  for (int i = 0; i < 24; ++i) {
    // Parked left of the screen until fixCardsRow gives a card its entry position.
    if (cards->elements[i]) cards->elements[i]->obj.pos = {-60.0f, kFixCardY, 10.0f};
  }
  if (main) {
    fixBuild(w, 5, {kClipsCoop, 5, nullptr, fixCoopApply, kFixLayoutEntry, kGmDispHidden}, tex);
    fixBuild(w, 6, {kClipsPad, 4, nullptr, fixPadApply, kFixLayoutEntry, kGmDispLoop | kGmDispHidden}, tex);
    fixBuild(w, 7, {kClipsCarry, 4, nullptr, fixCarryApply, kFixLayoutEntry, kGmDispHidden}, tex);
  }
  if (fixArchive(gmStageArchives().cockpitAdd)) {
    GM_FIX_PART* bonus = fixBuild(w, kGmFixPartBonus, {kClipsBonus, 17, fixBonusUpdate, fixBonusApply, -1, kGmDispHidden},
                                  gmFixTexList(4));
    bonus->panelX = 480.0f;
    bonus->panelY = 750.0f;
  }
  GM_FIX_PART* plates =
      fixBuild(w, 10, {kClipsPlates, 34, fixPlatesUpdate, fixPlatesApply, kFixLayoutEntry, kGmDispHidden | kGmFixShowHidden},
               tex);
  plates->plateStep = kFixPlateStep;
  return gFixTask;
}

void gmFixEnd() {
  plCallLog("gmFixEnd");
  if (gFixTask) kyTaskEnd(gFixTask->task);
}

void gmFixOnlineShow(int32_t frames) {
  plCallLog("gmFixOnlineShow " + std::to_string(frames));
  if (!gmFixWork || !gmFixWork->slots[10]) return;
  GM_FIX_PART* p = gmFixWork->slots[10];
  p->plateShow = 1;
  p->plateTimer = frames;
}

void gmFixCardFlipped(int32_t face) {
  if (face < 1 || face > 2 || !gmFixWork || !gmFixWork->slots[4]) return;
  // Only counted here, so several flips in one frame are all kept; fixCardsRow turns them into
  // cards as slots come free.
  ++gmFixWork->slots[4]->cardPending[face - 1];
}

void gmFixStep() {
  GM_FIX_WORK* w = gmFixWork;
  if (!w) return;
  if (w->frame) w->frame(w);
  for (GM_FIX_PART*& slot : w->slots) {
    GM_FIX_PART* p = slot;
    if (!p || !(p->state & kGmFixPartActive)) continue;
    // Once the owner's flag 0x1 is set, each part is detached from its slot and from the owner,
    // and is not run again.
    if (p->owner && !(p->owner->flags & 0x1u) && gFixTask) {
      for (int32_t i = 0; i < p->count; ++i)
        p->elements[i] = reinterpret_cast<GM_FIX_ELEMENT*>(gmObjGet(p->handles[i]));
      if (p->update) p->update(p);
      if (!(p->state & kGmFixPartNoApply) && p->apply) p->apply(p);
    } else {
      slot = nullptr;
      p->state &= ~kGmFixPartActive;
      p->slot = -1;
      p->owner = nullptr;
    }
  }
}
