// The least of the special stage's course controller ("SPL_STG_CTRL") that
// the course gimmicks and the player use: its record, whose second word is
// the status word (the manager's state the player's steering reads), and the
// course rings it places, keeps and ends. The special stage built later
// completes this.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

struct GM_GMK_HOOKS;

// Status bits: 0x1 an ordinary bounce was given, 0x2 an upward bounce was
// given (a jump clears it), 0x4 the course has ended.
inline constexpr uint32_t kSsCourseBounced = 0x1;
inline constexpr uint32_t kSsCourseBouncedUp = 0x2;
inline constexpr uint32_t kSsCourseEnded = 0x4;

inline constexpr int32_t kSsCourseRingMax = 64;

struct SS_COURSE_CTRL {
  uint32_t mode;
  uint32_t status;
  uint32_t reserved[6];
};
static_assert(sizeof(SS_COURSE_CTRL) == 32);
extern SS_COURSE_CTRL ssCourseCtrl;

uint32_t ssCourseStatus();
void ssCourseSetBits(uint32_t bits);
void ssCourseClearBits(uint32_t bits);

// Places a course ring and keeps it; 0 when the list is full or no ring
// could be made.
int ssCourseRingPlace(const GM_VEC3& point, const QX_MATRIX& orientation);
// The rings kept, and their end.
int32_t ssCourseRingCount();
void ssCourseRingsEnd();

void ssCourseGmkHooksFill(GM_GMK_HOOKS* hooks);
