// The in-game special stage's course controller ("SPL_STG_CTRL"): the
// course's build (pieces, the node and the object on it) and release, the
// task that draws the course, the status record whose second word the
// course items and the player read (it lives here, not in the task's work,
// so it outlasts the task and the items still see the end bit), and the
// course rings it places, keeps and ends.
#pragma once
#include <cstdint>

#include "game/objects/gmObjWork.h"
#include "graphics/qxMath.h"

struct GM_GMK_HOOKS;
struct GM_PLY_HOOKS;
struct GS_TASK_HEAD;
struct SS_COURSE_PATH;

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
// The player's view of the status word (the manager's state).
int32_t ssMgrState();
void ssPlyHooksFill(GM_PLY_HOOKS* hooks);

// Task "SPL_STG_CTRL": priority 0x1050, group 0x20, pause level 0, 32 bytes
// of work; its main draws the course.
inline constexpr uint16_t kSsCourseTaskPriority = 0x1050;
inline constexpr int kSsCourseTaskGroup = 5;  // group bit 0x20
inline constexpr int32_t kSsCourseDrawNodes = 15;

// Builds the five pieces and the single node at the origin (straight piece,
// identity orientation) with its course ring 100 units along and 160 toward
// the floor; clears the course-ended bit. Without pieces the node has no
// path data; without any node the players start off the course.
void ssCourseBuild();
// Chains a further node at the end of the built course: the piece of slot
// and index placed at position with orientation (no object on it). Null
// before a build or when it could not be made.
const SS_COURSE_PATH* ssCourseNodeAdd(int32_t slot, int32_t piece, const GM_VEC3& position,
                                      const QX_MATRIX& orientation);
void ssCourseCreate();
// Sets the course-ended bit (the items remove themselves), ends the task,
// clears the game manager's status bits 0x70000 and frees the node and the
// pieces.
void ssCourseRelease();
GS_TASK_HEAD* ssCourseTask();
// The first node (null before a build) and the first node to draw.
const SS_COURSE_PATH* ssCourseFirstNode();
const SS_COURSE_PATH* ssCourseFirstDrawNode();
// The node's objects: count, and the live object at i (null when none or
// gone).
int32_t ssCourseNodeObjectCount(const SS_COURSE_PATH* node);
GM_OBJ_WORK* ssCourseNodeObject(const SS_COURSE_PATH* node, int32_t i);
// The per-frame draw (the task's main): the draw camera, then at most 15
// nodes from the first node to draw; once 7 are drawn, a next node that is
// player 1's current node becomes the first to draw.
void ssCourseDraw(GS_TASK_HEAD* head);
