/*
 * Holds the course's status word and a fixed list of handles to the course rings placed so far.
 * Placing appends a ring's handle; ending marks the rings that still exist to be killed and
 * empties the list, so its places are free again.
 */
#include "special_stage/ssCourseCtrl.h"

#include "game/gimmicks/gmGmkCourseRing.h"
#include "game/gimmicks/gmGmkHooks.h"

SS_COURSE_CTRL ssCourseCtrl{};

namespace {

GM_OBJ_HANDLE courseRings[kSsCourseRingMax];
int32_t courseRingCount = 0;

}  // namespace

uint32_t ssCourseStatus() { return ssCourseCtrl.status; }
void ssCourseSetBits(uint32_t bits) { ssCourseCtrl.status |= bits; }
void ssCourseClearBits(uint32_t bits) { ssCourseCtrl.status &= ~bits; }

int ssCourseRingPlace(const GM_VEC3& point, const QX_MATRIX& orientation) {
  if (courseRingCount >= kSsCourseRingMax) return 0;
  GM_OBJ_WORK* ring = gmGmkCourseRingCreate(point, orientation);
  if (!ring) return 0;
  courseRings[courseRingCount++] = gmObjHandle(ring);
  return 1;
}

int32_t ssCourseRingCount() { return courseRingCount; }

void ssCourseRingsEnd() {
  for (int32_t i = 0; i < courseRingCount; ++i) {
    // A ring that has gone in the meantime comes back as null from its handle and is skipped.
    if (GM_OBJ_WORK* ring = gmObjGet(courseRings[i])) ring->flags |= kGmObjKill;
    courseRings[i] = {};
  }
  courseRingCount = 0;
}

void ssCourseGmkHooksFill(GM_GMK_HOOKS* h) {
  h->ssCourseStatus = ssCourseStatus;
  h->ssCourseSetBits = ssCourseSetBits;
}
