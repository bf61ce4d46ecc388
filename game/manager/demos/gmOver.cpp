/*
 * Plays the closing sequence of a lost stage: it reveals prepared elements in timed steps and then
 * sets the end-request bit in gmMainStatus. The stage client functions come first, taking member 1
 * of two overlay archives and loading its texture list. gmOverStart then creates a task and its
 * hidden elements, and overMain moves through the steps. Step 1 leads to 2 or directly to 3, and
 * the sequence closes through the fade and step 6, or through step 4 when the result screen is
 * shown in online play. The archives and lists sit in one static object, while the sequence state
 * belongs to the task in gOver.
 */
#include "game/manager/demos/gmOver.h"

#include <cstring>
#include <new>

#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyPad.h"
#include "framework/kyTrace.h"
#include "game/manager/demos/gmDemoHolder.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageLoad.h"
#include "ui/dmFade.h"
#include "ui/dmTexHolder.h"
#include "ui/erFileObject.h"

namespace {

constexpr int kOverGroup = 5;  // group bit 0x20
constexpr uint16_t kSkipButtons = 0xF000;  // bits 12 to 15
constexpr uint32_t kStEndRequest = 0x100;
constexpr uint32_t kStResultDone = 0x10;

struct OverLists {
  KY_ARCHIVE* member[2] = {};
  er::script::CTexListObject lists[2];
};

OverLists& lists() {
  alignas(OverLists) static unsigned char storage[sizeof(OverLists)];
  // Placement new into static storage means that no destructor runs for the lists at program exit.
  static OverLists* l = new (storage) OverLists();
  return *l;
}

struct OverWork {
  int32_t mode;
  int32_t step;
  int32_t counter;
  GM_FIX_ELEMENT* slots[kGmOverSlots];
};

GS_TASK_HEAD* gOver = nullptr;

OverWork* work() { return gOver ? static_cast<OverWork*>(gOver->extra) : nullptr; }

KY_ARCHIVE* overlayArchive(const GM_LOADED_BLOCK& block) {
  auto* a = static_cast<KY_ARCHIVE*>(block.data);
  // The size is tested before the tag, so a block too short for the header is not read.
  if (!a || block.size < sizeof(KY_ARCHIVE) || std::memcmp(a->tag, "KYB", 3) != 0) return nullptr;
  // An archive already marked '!' is not relocated a second time.
  if (a->mark != '!' && kyArchiveRelocateAll(a, block.size) < 0) return nullptr;
  return a;
}

void show(OverWork* w, int32_t slot) {
  if (GM_FIX_ELEMENT* e = w->slots[slot]) e->obj.dispFlags &= ~kGmOverHidden;
}

bool ended(OverWork* w, int32_t slot) {
  GM_FIX_ELEMENT* e = w->slots[slot];
  // An element without layout data has nothing to play: it counts as ended.
  return !e || !(e->kya.flags & kGmKyaHasData) || (e->obj.dispFlags & kGmDispEnded);
}

bool skipHeld() {
  if (gmIsOnlinePlay()) return false;
  // Either pad can skip. The index goes straight into kyPads, so it is range-checked first.
  for (int32_t pad : {gsMainPadIndex, gsSubPadIndex}) {
    if (pad >= 0 && pad < kKyPadCount && (kyPads[pad].held & kSkipButtons)) return true;
  }
  return false;
}

void fadeOut(OverWork* w) {
  dmFadeStart(1, 0, 1.0f);
  w->step = 6;
}

void overMain(GS_TASK_HEAD*) {
  OverWork* w = work();
  if (!w) return;
  const bool campaign = gmStageNo >= 28;
  switch (w->step) {
    case 1:
      // Counts down before testing: from the 30 set by gmOverStart, 29 calls leave here and the
      // 30th shows the first elements.
      if (--w->counter > 0) break;
      if (w->mode == 0) {
        show(w, 0);
        if (campaign) show(w, 1);
        if (!campaign) {
          show(w, 8);
          show(w, 6);
        }
        w->counter = 480;
        w->step = 2;
      } else {
        show(w, 2);
        if (campaign) show(w, 3);
        if (!campaign) {
          show(w, 10);
          show(w, 6);
          w->counter = 130;
          w->step = 2;
        } else {
          // From stage 28 on, a time over shows slot 5 together with the text; below that, slot 5
          // waits for the 130 counts of step 2.
          show(w, 5);
          w->step = 3;
        }
      }
      break;
    case 2:
      // Zeroing the counter lets this same call move on to the next step. A time over cannot be
      // skipped.
      if (w->mode == 0 && skipHeld()) w->counter = 0;
      if (w->counter > 0) --w->counter;
      if (w->counter > 0) break;
      if (w->mode == 1) {
        show(w, 5);
        w->step = 3;
      } else if (gmIsOnlinePlay() && (gmGameFlags & kGmGfOnline)) {
        gmClearDemoStartMode1();
        w->step = 4;
      } else {
        show(w, 4);
        w->step = 3;
      }
      break;
    case 3:
      if (ended(w, w->mode == 0 ? 4 : 5)) fadeOut(w);
      break;
    case 4:
      if (!(gmMainStatus & kStResultDone)) break;
      gmMainStatus |= kStEndRequest;
      // Step 0 matches no case, so the request is made once and the task idles until gmOverEnd.
      w->step = 0;
      break;
    case 6:
      // Stand-in: no wait on the special stage's transition object.
      // The special stage has no transition object (its progress value and
      // target are not given): the fade that ends step 5 is the last wait.
      gmMainStatus |= kStEndRequest;
      w->step = 0;
      break;
    default:
      break;
  }
}

void overDestroy(GS_TASK_HEAD* head) {
  // Clears gOver for its own task alone, so the late destruction of an older task leaves its
  // replacement reachable.
  if (gOver == head) gOver = nullptr;
}

}  // namespace

void gmOverLoad() {
  GM_STAGE_ARCHIVES& a = gmStageArchives();
  for (int32_t n = 0; n < 2; ++n) {
    OverLists& l = lists();
    // Cleared first, so that a skipped overlay does not keep the pointer of an earlier stage.
    l.member[n] = nullptr;
    KY_ARCHIVE* overlay = overlayArchive(a.cockpitOver[n]);
    // A missing overlay, or one without member 1, shows nothing.
    auto* member = overlay && overlay->count > 1 ? static_cast<KY_ARCHIVE*>(kyArchiveEntry(overlay, 1, nullptr)) : nullptr;
    if (!member) continue;
    l.member[n] = member;
    if (!kyArchiveFindExt(member, "txb", nullptr, nullptr) && !kyArchiveFindExt(member, "TXB", nullptr, nullptr)) continue;
    if (!l.lists[n].IsReleased()) continue;
    l.lists[n].SetArchive(member);
    l.lists[n].Load();
  }
}

int gmOverReady() {
  for (const er::script::CTexListObject& t : lists().lists) {
    // A released list counts as ready, because a skipped overlay does not load one and would
    // otherwise hold up the stage load.
    if (!t.IsReady() && !t.IsReleased()) return 0;
  }
  return 1;
}

void gmOverRelease() {
  for (int32_t n = 0; n < 2; ++n) {
    lists().lists[n].Release();
    lists().member[n] = nullptr;
  }
}

int gmOverReleasePoll() {
  for (const er::script::CTexListObject& t : lists().lists) {
    if (!t.IsReleased()) return 0;
  }
  return 1;
}

GM_STAGE_CLIENT gmOverStageClient() { return {gmOverLoad, gmOverReady, gmOverRelease, gmOverReleasePoll}; }

void* gmOverMember(int32_t n) { return n >= 0 && n < 2 ? lists().member[n] : nullptr; }

void gmOverStart(int32_t mode) {
  kyTrace("%s on stage %d", mode == 1 ? "time over" : "game over", int{gmStageNo});
  if (gOver) gmOverEnd();
  gOver = gsTaskCreate("GM_OVER_MGR", kOverGroup, overMain, overDestroy, 0, 0, kGmOverPriority, sizeof(OverWork));
  OverWork* w = work();
  if (!w) {
    // Without its task nothing would ever end the stage: it ends at once.
    kyDebugPrintf("GM_OVER_MGR: no room for the game over; the stage ends at once\n");
    gmMainStatus |= kStEndRequest;
    return;
  }
  w->mode = mode;
  const bool campaign = gmStageNo >= 28;
  static const int32_t kCampaign0[4] = {2, 3, 0, 1};
  for (int32_t s = 0; s < kGmOverSlots; ++s) {
    int32_t overlay = 0, clip = 0;
    // Slots 0 to 3 come from overlay 1, the rest from overlay 0. Slot 0 plays clip 2 from stage 28
    // on and clip 0 below it; slot 10 takes kClips[4], which is clip 6.
    if (s < 4) {
      overlay = 1;
      clip = campaign ? kCampaign0[s] : s;
    } else if (s < 6) {
      clip = campaign ? (s == 4 ? 1 : 0) : (s == 4 ? 0 : 5);
    } else {
      if (campaign) break;  // slots 6 to 11 only below stage 28
      static const int32_t kClips[6] = {1, 2, 3, 4, 6, 7};
      clip = kClips[s - 6];
    }
    OverLists& l = lists();
    // An overlay whose list has not finished loading gives no texture list.
    QX_TEXLIST* tex = l.lists[overlay].TexList();
    GM_FIX_ELEMENT* e = gmFixElementCreateOn(l.member[overlay], 0, clip, tex);
    w->slots[s] = e;
    if (!e) continue;
    e->obj.dispFlags |= kGmOverHidden;
    if (s == 4 || s == 5) {
      e->obj.pos.z = -16.0f;
      // Step 3 waits for slot 4 or 5 to end, so these two must not loop.
      e->obj.dispFlags &= ~kGmDispLoop;
    }
  }
  w->step = 1;
  w->counter = 30;
}

void gmOverEnd() {
  // gOver is not cleared here; overDestroy does that when the task is destroyed.
  if (gOver) kyTaskEnd(gOver->task);
}

GS_TASK_HEAD* gmOverTask() { return gOver; }
GM_FIX_ELEMENT* gmOverElement(int32_t slot) {
  OverWork* w = work();
  return w && slot >= 0 && slot < kGmOverSlots ? w->slots[slot] : nullptr;
}
int32_t gmOverStep() { return work() ? work()->step : 0; }
int32_t gmOverCounter() { return work() ? work()->counter : 0; }
