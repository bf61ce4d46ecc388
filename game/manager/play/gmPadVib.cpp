/*
 * Turns rumble requests into motor values for up to two pads. A start call copies a request into a
 * slot's record and drives the motors at once; the task callback then recomputes both values from
 * that record frame by frame, until the duration runs out, a stop clears it or the task ends. The
 * record's priority decides whether a later request may replace the running one. Creation has to
 * come first, since starts and stops do nothing while the shared work pointer is null.
 */
#include "game/manager/play/gmPadVib.h"

#include <algorithm>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyPad.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "shell/gsSysRecord.h"

GM_PAD_VIB_WORK* gmPadVibWork = nullptr;

namespace {

GS_TASK_HEAD* gPadVibTask = nullptr;

bool padVibAllowed() {
  return (gmGameFlags & kGmGfVibration) != 0;
}

bool padValid(int32_t pad) {
  return pad >= 0 && pad <= 3;
}

// Back to "off": the convention of the creation reset and of every stop.
void padVibClear(GM_PAD_VIB* r) {
  r->kind = kGmPadVibOff;
  r->duration = -1.0f;
  r->fade = r->onTime = r->offTime = r->elapsed = 0.0f;
  r->strength[0] = r->strength[1] = 0;
  r->priority = 0;
  r->pauseLevel = 0;
  // The hold bits are left alone here; padVibStep sets or clears them on its next pass.
  r->flags &= ~kGmPadVibPulseOff;
  kyPadVibration(r->pad, 0, 0);
}

// A strength scaled by part / whole, rounded by adding a half and truncating.
uint16_t padVibScaled(uint16_t strength, float part, float whole) {
  // For example 1001 at 1/2 gives 500.5, and the added half makes it 501.
  return static_cast<uint16_t>(static_cast<int32_t>(static_cast<float>(strength) * (part / whole) + 0.5f));
}

void padVibStep(GM_PAD_VIB* r) {
  uint32_t hold = 0;
  // A pause below the record's own level lets the rumble go on; that level comes with the request.
  if ((gmObjSys.sysFlags & kGmSysPaused) && gmObjSys.pauseCur >= r->pauseLevel) {
    hold = kGmPadVibHeldPause;
  } else if (gsSysHold) {
    hold = kGmPadVibHeldHold;
  } else if (gmMainStatus & kGmStMissBlocked) {
    hold = kGmPadVibHeldStatus;
  }
  if (hold) {
    r->flags |= hold;
    kyPadVibration(r->pad, 0, 0);
    // Returning before the timers advance freezes the request, so it resumes with the time it had
    // left once the hold ends.
    return;
  }
  r->flags &= ~(kGmPadVibHeldPause | kGmPadVibHeldHold | kGmPadVibHeldStatus);
  if (r->duration > 0.0f) {
    r->elapsed = gmTimerInc(r->elapsed);
    // An expired request reaches the default case below with both motors at 0, so the pad goes
    // quiet in this same frame. Priority 0 opens the slot to weaker requests again.
    if (r->duration <= r->elapsed) {
      r->kind = kGmPadVibOff;
      r->duration = -1.0f;
      r->priority = 0;
    }
  }
  uint16_t left = 0, right = 0;
  switch (r->kind) {
    case kGmPadVibConstant:
      left = r->strength[0];
      right = r->strength[1];
      break;
    case kGmPadVibFadeOut: {
      const float remain = r->duration - r->elapsed;
      // With duration 60 and fade 20 the strength stays full until 20 frames remain; at elapsed 45
      // the factor is 15/20.
      if (r->fade > remain) {
        left = padVibScaled(r->strength[0], remain, r->fade);
        right = padVibScaled(r->strength[1], remain, r->fade);
      } else {
        left = r->strength[0];
        right = r->strength[1];
      }
      break;
    }
    case kGmPadVibFadeIn:
      // elapsed starts at 0 and counts up, so a fade of 0 fails this test and the division is
      // skipped.
      if (r->fade > r->elapsed) {
        left = padVibScaled(r->strength[0], r->elapsed, r->fade);
        right = padVibScaled(r->strength[1], r->elapsed, r->fade);
      } else {
        left = r->strength[0];
        right = r->strength[1];
      }
      break;
    case kGmPadVibPulse:
      r->pulseTime = gmTimerInc(r->pulseTime);
      if (r->flags & kGmPadVibPulseOff) {
        // The frame that ends the off phase already drives the motors, and the frame that ends the
        // on phase already sends 0.
        if (r->pulseTime >= r->offTime) {
          r->pulseTime = 0.0f;
          r->flags &= ~kGmPadVibPulseOff;
          left = r->strength[0];
          right = r->strength[1];
        }
      } else if (r->pulseTime >= r->onTime) {
        r->pulseTime = 0.0f;
        r->flags |= kGmPadVibPulseOff;
      } else {
        left = r->strength[0];
        right = r->strength[1];
      }
      break;
    default:
      break;
  }
  kyPadVibration(r->pad, left, right);
}

void padVibMain(GS_TASK_HEAD* head) {
  auto* work = static_cast<GM_PAD_VIB_WORK*>(head->extra);
  for (GM_PAD_VIB& r : work->rec) {
    if (padValid(r.pad)) padVibStep(&r);
  }
}

void padVibDestroy(GS_TASK_HEAD* head) {
  auto* work = static_cast<GM_PAD_VIB_WORK*>(head->extra);
  for (GM_PAD_VIB& r : work->rec) {
    if (!padValid(r.pad)) continue;
    kyPadVibration(r.pad, 0, 0);
    kyPadEnableVibration(r.pad, 0);
  }
  // The globals are cleared just when they still refer to this task, so a newer task's pointers
  // survive the end of an older one.
  if (gmPadVibWork == work) gmPadVibWork = nullptr;
  if (gPadVibTask == head) gPadVibTask = nullptr;
}

}  // namespace

GS_TASK_HEAD* gmPadVibCreate(int count, const int32_t* pads) {
  int32_t pad[2] = {-1, -1};
  for (int i = 0; i < 2 && i < count && pads; ++i) pad[i] = padValid(pads[i]) ? pads[i] : -1;
  for (int32_t p : pad) {
    if (!padValid(p)) continue;
    if (padVibAllowed()) {
      kyPadEnableVibration(p, 1);
      kyPadVibration(p, 0, 0);
    } else {
      kyPadEnableVibration(p, 0);
    }
  }
  GS_TASK_HEAD* head = gsTaskCreate("GM_PAD_VIB", 0, padVibMain, padVibDestroy, 0, 4, 0x1080,
                                    sizeof(GM_PAD_VIB_WORK));
  if (!head) return nullptr;
  auto* work = static_cast<GM_PAD_VIB_WORK*>(head->extra);
  std::memset(work, 0, sizeof *work);
  for (int i = 0; i < 2; ++i) {
    // The pad has to be stored before padVibClear runs, because that sends its stop to r->pad.
    work->rec[i].pad = pad[i];
    if (padVibAllowed() && padValid(pad[i])) padVibClear(&work->rec[i]);
  }
  gmPadVibWork = work;
  gPadVibTask = head;
  return head;
}

GS_TASK_HEAD* gmPadVibTask() {
  return gPadVibTask;
}

int gmPadVibStart(int slot, const GM_PAD_VIB_REQUEST& q) {
  return gmPadVibStartAt(slot, q, std::max(q.left, q.right));
}

int gmPadVibStartAt(int slot, const GM_PAD_VIB_REQUEST& q, int32_t strength) {
  if (!gmPadVibWork || slot < 0 || slot > 1 || !padVibAllowed()) return 0;
  GM_PAD_VIB* r = &gmPadVibWork->rec[slot];
  if (!padValid(r->pad)) return 0;
  // An equal strength replaces the running request: against priority 30000, a request of 20000 is
  // refused and one of 30000 is taken.
  if (strength < r->priority) return 0;
  r->kind = q.kind;
  r->duration = q.duration;
  r->fade = q.fade;
  r->onTime = q.onTime;
  r->offTime = q.offTime;
  r->strength[0] = q.left;
  r->strength[1] = q.right;
  r->elapsed = 0.0f;
  r->flags &= ~kGmPadVibPulseOff;
  r->priority = strength;
  r->pauseLevel = q.pauseLevel;
  kyPadVibration(r->pad, q.left, q.right);
  return 1;
}

void gmPadVibStop(int slot) {
  if (!gmPadVibWork || slot < 0 || slot > 1 || !padVibAllowed()) return;
  GM_PAD_VIB* r = &gmPadVibWork->rec[slot];
  if (padValid(r->pad)) padVibClear(r);
}
