// The course items of the special stage: lights, spinners, the counting
// block, the goal pad, the emerald, signs, the blinking block, bonus items
// and the ring gate. They read the course controller's status word (through
// GM_GMK_HOOKS): its course-ended bit removes them, and its two bounce bits
// record the one ordinary and the one upward bounce the standing items give
// per course. Their model sets, which no stage loads, are set per kind with
// gmGmkCourseSetModels; without its set an item is made and runs undrawn.
#pragma once
#include <cstdint>

#include "game/gimmicks/common/gmGmkCommon.h"

inline constexpr uint32_t kGmGmkCourseBlinkType = 193;
inline constexpr uint32_t kGmGmkCourseSpinnerType = 194;
inline constexpr uint32_t kGmGmkCourseGhostType = 195;
inline constexpr uint32_t kGmGmkCourseCounterType = 197;
inline constexpr uint32_t kGmGmkCourseGoalType = 198;
inline constexpr uint32_t kGmGmkCourseEmeraldType = 199;
inline constexpr uint32_t kGmGmkCourseBonusType = 200;
inline constexpr uint32_t kGmGmkCourseGateType = 201;
inline constexpr uint32_t kGmGmkCourseLightType = 291;
inline constexpr uint32_t kGmGmkCourseSignType = 292;

// The controller's status bits the items read and set.
inline constexpr uint32_t kGmGmkCourseBounced = 0x1;
inline constexpr uint32_t kGmGmkCourseBouncedUp = 0x2;
inline constexpr uint32_t kGmGmkCourseEnded = 0x4;
// Bit 31 of the standing items' first general word: the bounce of this stay
// on the item has been given.
inline constexpr uint32_t kGmGmkCourseLatch = 0x80000000u;
// The upward bounce's y speed.
inline constexpr float kGmGmkCourseUpSpeed = -17408.0f / 4096.0f;

// The items' model sets, one per kind.
enum : int32_t {
  kGmGmkCourseSetLight,
  kGmGmkCourseSetSpinner,
  kGmGmkCourseSetCounter,
  kGmGmkCourseSetGoal,
  kGmGmkCourseSetEmerald,
  kGmGmkCourseSetEmeraldHeld,
  kGmGmkCourseSetSign,
  kGmGmkCourseSetBlink,
  kGmGmkCourseSetBonus,
  kGmGmkCourseSetGate,
  kGmGmkCourseSets,
};
// Stand-in: only tests hand in these models; the program draws none.
void gmGmkCourseSetModels(int32_t kind, const GM_MODEL* set, int32_t count);

struct GM_GMK_COURSE {
  GM_STAGE_OBJ_WORK so;
  GM_MODEL model;
};

GM_OBJ_WORK* gmGmkCourseLightCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCourseSpinnerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCourseCounterCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCourseGoalCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCourseEmeraldCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCourseSignCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCourseBlinkCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCourseBonusCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);
GM_OBJ_WORK* gmGmkCourseRingGateCreate(GM_EVT_REC* rec, float x, float y, int32_t extra);

// The bounce the standing items give the lead standing on them.
void gmGmkCourseBump(GM_OBJ_WORK* item);
// The offset (x, y) as a unit direction ((1, 0) for a zero offset), turned
// by the negated cart direction of the stage.
void gmGmkCourseBumpDir(float x, float y, float* outX, float* outY);
// z angle = the negated roll of the active camera, when there is one.
void gmGmkCourseFaceCamera(GM_OBJ_WORK* obj);
// The counting block's texture and scale by hits left.
int32_t gmGmkCourseCounterTexture(int32_t hitsLeft);
float gmGmkCourseCounterScaleOf(int32_t hitsLeft);
// The sign's texture at stage frame f.
int32_t gmGmkCourseSignTexture(int32_t frame);
// The bonus text's effect column for a language, -1 for none.
int32_t gmGmkCourseBonusTextColumn(int32_t language);
