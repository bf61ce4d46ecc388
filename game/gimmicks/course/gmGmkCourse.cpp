/*
 * Creates and runs the objects of the special stage course: lights, bumping blocks, goal, signs,
 * bonus items, gate and emerald. Each create function goes through courseCreate, which takes its
 * model from the sets registered with gmGmkCourseSetModels, then adds a solid or a touch box and a
 * per-frame step where the kind needs one. Solid kinds look for the lead as their rider each frame
 * and most pass it to gmGmkCourseBump; touch kinds act in their hit callback. General words 0 to 2
 * hold state whose meaning differs by kind, and the course status bits are shared by all.
 */
#include "game/gimmicks/course/gmGmkCourse.h"

#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyEffect.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/manager/scenery/gmDeco.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/flow/gmGameFlow.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "shell/gsSysSettings.h"

namespace {

struct CourseSet {
  const GM_MODEL* set;
  int32_t count;
};
// Holds pointers to sets owned elsewhere, so a registered set must outlive the objects made from
// it. An entry not registered is null with a count of 0.
CourseSet courseSets[kGmGmkCourseSets] = {};

// The emerald's effect while it waits to be taken.
GM_OBJ_HANDLE courseEmeraldEffect;

constexpr int32_t kCourseDepth = 2;
constexpr int16_t kCourseMarginDrop = 128;
constexpr uint32_t kCourseModelLit = 0x1;
constexpr uint32_t kCourseModelFlag2 = 0x2;
constexpr uint32_t kCourseModelTranslucent = 0x800000;  // drawn with its opacity
constexpr uint32_t kCourseSolidFlag = 0x20;
constexpr int32_t kCourseEffectRow = 5;
constexpr uint32_t kCourseGoalReached = 0x20000;
constexpr uint32_t kCourseEmeraldTaken = 0x10000;
constexpr int32_t kCourseFlashFrames = 30;
constexpr int32_t kCourseLightCycle = 24;
constexpr int32_t kCourseMatSlotLight = 2123;
constexpr int32_t kCourseMatSlotCounter = 2058;
constexpr int32_t kCourseMatSlotSign = 2126;
constexpr int32_t kCourseMatSlotBlink = 2053;
constexpr int32_t kCourseMotionSlotEmerald = 2063;
// Indexed by hits left, 0 to 4; the flash after a hit runs through entries 1 to 4.
constexpr int32_t kCourseCounterTex[5] = {0, 3, 2, 4, 1};
constexpr int32_t kCourseSignTex[4] = {68, 67, 66, 65};
constexpr int32_t kCourseBonusPoints[3] = {300, 600, 900};
constexpr int32_t kCourseBonusText[6] = {16, 12, 14, 15, 10, 13};
// What the bonus text effect keeps in its first general word.
constexpr int32_t kCourseBonusTextSetting = 11;
constexpr uint32_t kCourseFixBonus = 0x1;

uint32_t courseStatus() { return gmGmkHookSsCourseStatus(); }
// Also marks the object for removal, so a step that gets true must return at once and do no
// further work.
bool courseEnded(GM_OBJ_WORK* o) {
  if (!(courseStatus() & kGmGmkCourseEnded)) return false;
  o->flags |= kGmObjKill;
  return true;
}
// The upper byte of the record's last word, where a counter block keeps the hits it has taken.
int32_t courseByte11(const GM_EVT_REC* rec) { return rec ? rec->last >> 8 : 0; }
uint16_t courseFlags(const GM_EVT_REC* rec) { return rec ? rec->flags : 0; }
int8_t courseParam(const GM_EVT_REC* rec, int i) { return rec ? int8_t(rec->param[i]) : 0; }

// The lead when it stands on the item (the solid's rider).
GM_PLY_WORK* courseRider(GM_OBJ_WORK* o) {
  // Just the lead in slot 0 counts; a partner standing on the item gives null and so cannot bump,
  // count down or reach the goal.
  GM_OBJ_WORK* lead = gmPlayerObjects[0];
  if (!lead || gmObjGet(gmStageObj(o)->solid.rider) != lead) return nullptr;
  return gmPlyWork(lead);
}

// The common frame of the creates.
GM_GMK_COURSE* courseCreate(GM_EVT_REC* rec, float x, float y, int32_t kind, int32_t model, bool lowerMargin = true) {
  GM_GMK_COURSE* w = gmGmkCreate<GM_GMK_COURSE>(rec, x, y, GM_GMK_CREATE{.dispSet = kGmDispNoFacing});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (lowerMargin) o->viewMargin = int16_t(o->viewMargin - kCourseMarginDrop);
  // The kind is used as an index without a check, so callers must pass one of the set constants.
  const CourseSet& s = courseSets[kind];
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, s.set, s.count, model, kCourseDepth)) {
    m->flags = (m->flags & ~kCourseModelLit) | kCourseModelFlag2;
  }
  o->pos.z = gmDepthEntry(kCourseDepth);
  // All three boxes start off; a kind taken by touch has to arm box 2 after this call, not before.
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  return w;
}

void courseSolid(GM_OBJ_WORK* o, uint16_t width, uint16_t height) {
  GM_SOLID& s = gmStageObj(o)->solid;
  s.owner = o;
  s.width = width;
  s.height = height;
  // Centres the solid on the object: a width of 24 gives a left edge of -12. The sizes are filled
  // in before the block call that uses the solid.
  s.boxLeft = int16_t(-width / 2);
  s.boxTop = int16_t(-height / 2);
  s.flags |= kCourseSolidFlag;
  gmGmkSolidBlock(&s);
}

// A looping material animation from a resource slot.
void courseMatLoop(GM_OBJ_WORK* o, int32_t slot) {
  gmGmkBindSlotMatAnims(o->model, slot);
  // The old loop and ended marks go before the animation is selected, and looping is switched on
  // afterwards.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmGmkSelectMatAnim(o->model, 0);
  o->dispFlags |= kGmDispLoop;
}

// The box the emerald and the bonus item are taken by.
void courseTouchBox(GM_OBJ_WORK* o, int16_t half, GM_HIT_FUNC hit) {
  GM_HIT_BOX& b = gmStageObj(o)->box[2];
  gmHitBoxSet(&b, -half, -half, half, half, -16, 16);
  gmGmkTouchBox(&b, 0, 1, hit);
}

// The player of a touching box, when it is not held by the item.
GM_PLY_WORK* courseToucher(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!own || !own->owner || !po || po->kind != kGmObjKindPlayer) return nullptr;
  GM_PLY_WORK* p = gmPlyWork(po);
  // A player whose holder is this same item gives null, so the callbacks ignore it.
  return gmObjGet(p->holder) == own->owner ? nullptr : p;
}

// The textured kinds draw only the nodes of the texture in general word 1.
// The number travels as the callback's own value, so the render thread
// reads a copy made now.
void courseTexDraw(GM_OBJ_WORK* o) {
  if (GM_MODEL* m = o->model) {
    m->matCb = gmDecoDrawNodeCb;
    m->matCbArg = reinterpret_cast<void*>(intptr_t(o->word[1].i));
  }
  gmObjDraw(o);
}

// ---- the kinds' steps ----

void courseLightMain(GM_OBJ_WORK* o) {
  if ((gmGameFlags & kGmGfSpecial) && courseEnded(o)) return;
  // The counter starts at the phase worked out on creation and restarts the animation when it
  // reaches 24, in place of the loop flag.
  if (++o->word[2].i < kCourseLightCycle) return;
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  o->word[2].i = 0;
  gmGmkSelectMatAnim(o->model, 0);
}

void courseSpinnerMain(GM_OBJ_WORK* o) {
  if (courseEnded(o)) return;
  // An eighth of a turn every 16 frames, a full turn in 128. The stage frame drives it, so all
  // spinners turn on the same frames.
  if (uint32_t(gmStageFrame) % 16u == 0) o->angle[2] = uint16_t(o->angle[2] + 0x2000);
  gmGmkCourseBump(o);
}

void courseCounterMain(GM_OBJ_WORK* o);

// Word 0 holds the hits left together with the contact latch, so the latch bit has to be masked
// out on reading and preserved on writing.
int32_t courseHitsLeft(const GM_OBJ_WORK* o) { return int32_t(o->word[0].u & ~kGmGmkCourseLatch); }
void courseSetHitsLeft(GM_OBJ_WORK* o, int32_t n) {
  o->word[0].u = (o->word[0].u & kGmGmkCourseLatch) | uint32_t(std::max(n, 0));
}
void courseCounterScale(GM_OBJ_WORK* o) {
  const float s = gmGmkCourseCounterScaleOf(courseHitsLeft(o));
  o->scale = GM_VEC3{s, s, s};
}

void courseCounterHitMain(GM_OBJ_WORK* o) {
  if (courseEnded(o)) return;
  if (--o->word[2].i != 0) {
    // The shift holds each texture for four frames: 27 to 24 give entry 3, 23 to 20 entry 2. No
    // new hit is counted during this countdown.
    o->word[1].i = kCourseCounterTex[1 + ((o->word[2].i >> 2) & 3)];
    gmGmkCourseBump(o);
    return;
  }
  const int32_t left = courseHitsLeft(o) - 1;
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  // Adds one to the upper byte and keeps the lower: 0x0203 becomes 0x0303. A block created again
  // from this record then starts with that hit already taken off.
  if (so->rec) so->rec->last = uint16_t((so->rec->last & 0xFF) | (((so->rec->last >> 8) + 1) & 0xFF) << 8);
  if (left > 0) {
    courseSetHitsLeft(o, left);
    courseCounterScale(o);
    o->word[1].i = gmGmkCourseCounterTexture(left);
    // A lead still standing here when the step changes back starts another countdown, so staying
    // on the block costs further hits.
    o->main2 = courseCounterMain;
  } else {
    courseSetHitsLeft(o, 0);
    o->flags |= kGmObjKill;
    so->stageFlags |= kGmStageObjGone;
    // The burst effect is parented to the block being removed, so it needs the flag to outlive it.
    if (GM_EFF_WORK* e = gmEffSpawnZone(8, o, kCourseEffectRow)) e->obj.flags |= kGmObjKeepOnParentKill;
  }
  gmGmkCourseBump(o);
}

void courseCounterMain(GM_OBJ_WORK* o) {
  if (courseEnded(o)) return;
  // The hit is taken off when the 30-frame countdown runs out, not on landing; the bump below
  // still happens in the same frame.
  if (courseRider(o)) {
    o->main2 = courseCounterHitMain;
    o->word[2].i = kCourseFlashFrames;
    gsSndPlayCue(nullptr, "Special3", 0);
  }
  gmGmkCourseBump(o);
}

void courseGoalMain(GM_OBJ_WORK* o) {
  if (courseEnded(o)) return;
  gmGmkCourseFaceCamera(o);
  GM_PLY_WORK* p = courseRider(o);
  // Both sides must agree: the solid names the lead as its rider and the lead names this object as
  // what it rides.
  if (!p || !(p->obj.rideOn == o->handle)) return;
  gmStageFlags |= kCourseGoalReached;
  // With no step left, the goal flag and the cue come once, and the goal stops turning with the
  // camera.
  o->main2 = nullptr;
  gsSndPlayCue(nullptr, "Special4", 0);
}

void courseSignMain(GM_OBJ_WORK* o) {
  if (courseEnded(o)) return;
  o->word[1].i = gmGmkCourseSignTexture(gmStageFrame);
  gmGmkCourseBump(o);
}

void courseBlinkMain(GM_OBJ_WORK* o) {
  if (courseEnded(o)) return;
  const int32_t a = o->word[2].i;
  if (a != 0) {
    const int32_t base = int32_t(o->word[0].u & ~kGmGmkCourseLatch);
    const int32_t b = (gmStageFrame >> 3) & 7;
    // The phase b advances every 8 frames and repeats after 64. With a at 3, phases 2 and 4 show
    // the other texture and phase 3 the base one, a double blink. The other texture is the one
    // before the base in the ring 1 to 4: base 3 gives 2, base 1 gives 4. When a is 0 the base
    // texture stays.
    o->word[1].i = ((a - 1) & 7) == b || ((a + 1) & 7) == b ? ((base - 2) & 3) + 1 : base & 7;
  }
  gmGmkCourseBump(o);
}

void courseBonusMain(GM_OBJ_WORK* o) {
  if (courseEnded(o)) return;
  gmGmkCourseFaceCamera(o);
}

void courseEmeraldHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  if (!courseToucher(own, other)) return;
  GM_OBJ_WORK* o = own->owner;
  gmSoundPlayJingle(kGmMusicRowEmerald);
  gsSndPlayCue(nullptr, "Special5", 0);
  gmEffSpawn53At(o->pos.x, o->pos.y);
  // The waiting effect is reached by handle and stopped before the handle is cleared; if the
  // object is gone there is nothing to stop.
  if (GM_OBJ_WORK* e = gmObjGet(courseEmeraldEffect)) {
    if (e->effect && e->effect->effect) kyEffectStop(e->effect->effect);
  }
  courseEmeraldEffect = {};
  o->flags |= kGmObjKill;
  gmStageFlags |= kCourseEmeraldTaken;
}

GM_EFF_WORK* courseFacingEffect(GM_OBJ_WORK* o, int32_t column) {
  GM_EFF_WORK* e = gmEffSpawnZone(column, o, kCourseEffectRow);
  if (!e) return nullptr;
  e->obj.flags |= kGmObjKeepOnParentKill;
  // The effect outlives the item and takes over the camera-facing step, so it stays level on
  // screen after the item is removed.
  e->obj.main2 = gmGmkCourseFaceCamera;
  return e;
}

void courseBonusHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = courseToucher(own, other);
  if (!p) return;
  GM_OBJ_WORK* o = own->owner;
  courseFacingEffect(o, 17);
  // The text in the player's language; none for a language without one.
  const int32_t column = gmGmkCourseBonusTextColumn(gsLanguage);
  if (column >= 0) {
    // A negative column means no text, and the rest of the pickup goes on without it.
    if (GM_EFF_WORK* text = courseFacingEffect(o, column)) text->obj.word[0].i = kCourseBonusTextSetting;
  }
  gmStageObj(o)->stageFlags |= kGmStageObjGone;
  gsSndPlayCue(nullptr, "Special6", 0);
  if (gmFixWork) gmFixWork->flags |= kCourseFixBonus;
  // Word 1 is the value class chosen on creation: 0 gives 300 points, 1 gives 600, 2 gives 900.
  p->score += kCourseBonusPoints[std::min<int32_t>(o->word[1].i, 2)];
  o->flags |= kGmObjKill;
}

}  // namespace

void gmGmkCourseSetModels(int32_t kind, const GM_MODEL* set, int32_t count) {
  // A kind out of range is ignored, and a null set forces the count to 0 so that the two cannot
  // disagree.
  if (kind < 0 || kind >= kGmGmkCourseSets) return;
  courseSets[kind] = CourseSet{set, set ? count : 0};
}

int32_t gmGmkCourseCounterTexture(int32_t hitsLeft) { return kCourseCounterTex[std::clamp(hitsLeft, 0, 4)]; }

// A block shrinks by a tenth with each hit: full size at four left, 0.7 at one. Zero also falls to
// full size.
float gmGmkCourseCounterScaleOf(int32_t hitsLeft) {
  switch (hitsLeft) {
    case 1:
      return 0.7f;
    case 2:
      return 0.8f;
    case 3:
      return 0.9f;
    default:
      return 1.0f;
  }
}

// Each texture stays for 32 frames in a cycle of 128. Because of the added 1, the first change
// comes at frame 31, from 68 to 67.
int32_t gmGmkCourseSignTexture(int32_t frame) { return kCourseSignTex[((uint32_t(frame) + 1u) >> 5) & 3u]; }

int32_t gmGmkCourseBonusTextColumn(int32_t language) {
  return language >= 0 && language < 6 ? kCourseBonusText[language] : -1;
}

// Turns an offset into a unit vector and rotates it against the world angle. An offset of 3, 4
// becomes 0.6, 0.8 before the rotation; a zero offset uses 1, 0 to avoid dividing by zero.
void gmGmkCourseBumpDir(float x, float y, float* outX, float* outY) {
  const float len = std::sqrt(x * x + y * y);
  float nx = 1.0f, ny = 0.0f;
  if (len != 0.0f) {
    nx = x / len;
    ny = y / len;
  }
  gmRotate2DTo(uint16_t(-gmWorldAngle), nx, ny, outX, outY);
}

// Throws the lead off a block it rides. The latch in word 0 allows one sideways bump per contact
// and is released when the lead is no longer the rider, so the solid kinds call this every frame,
// also without a rider.
void gmGmkCourseBump(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = courseRider(o);
  if (!p) {
    o->word[0].u &= ~kGmGmkCourseLatch;
    return;
  }
  const uint32_t status = courseStatus();
  // The jump case comes first and ignores both the latch and an earlier sideways bounce; just an
  // earlier upward one stops it.
  if (p->ssJumpCooldown[1] != 0 && !(status & kGmGmkCourseBouncedUp)) {
    gmGmkPly().catchBounce(p, 0.0f, kGmGmkCourseUpSpeed, 5, 0, 0.0f);
    gmGmkHookSsCourseSetBits(kGmGmkCourseBounced | kGmGmkCourseBouncedUp);
    o->word[0].u |= kGmGmkCourseLatch;
    return;
  }
  const GM_VEC3& v = p->obj.speed;
  // A sideways bump needs a fresh contact, no bounce recorded yet by any item, and more than 1 of
  // speed along one axis, so a slow touch does not throw the player.
  if (!(o->word[0].u & kGmGmkCourseLatch) && !(status & kGmGmkCourseBounced) &&
      (std::fabs(v.x) > 1.0f || std::fabs(v.y) > 1.0f)) {
    float dx = 0.0f, dy = 0.0f;
    // The direction runs from the item's centre to where the player was on the previous frame,
    // away from the block.
    gmGmkCourseBumpDir(p->obj.prevPos.x - o->pos.x, p->obj.prevPos.y - o->pos.y, &dx, &dy);
    p->obj.angle[2] = 0;
    // Half the current speed: 6, 8 has length 10 and gives 5. It is worked out before the bounce
    // call, since v refers to the player's live speed.
    const float s = std::sqrt(v.x * v.x + v.y * v.y) * 0.5f;
    gmGmkPly().catchBounce(p, s * dx, s * dy, 5, 0, 0.0f);
    gmGmkHookSsCourseSetBits(kGmGmkCourseBounced);
  }
  // Latched even when nothing was thrown, so speeding up while still in contact does not bump
  // later.
  o->word[0].u |= kGmGmkCourseLatch;
}

void gmGmkCourseFaceCamera(GM_OBJ_WORK* o) {
  // Turning by the negated camera roll keeps the object upright on screen; without a camera the
  // angle stays as it was.
  if (const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex)) o->angle[2] = uint16_t(-int16_t(c->roll));
}

GM_OBJ_WORK* gmGmkCourseLightCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_COURSE* w = courseCreate(rec, x, y, kGmGmkCourseSetLight, 0);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->angle[2] = uint16_t((rec ? rec->param[2] : 0) * 256);
  gmGmkBindSlotMatAnims(o->model, kCourseMatSlotLight);
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  gmGmkSelectMatAnim(o->model, 0);
  // Ties the light to the stage clock, so lights made at different times still run in order, 8
  // frames apart. At frame 5 a parameter of 1 gives 5 - 8 = -3, wrapped to 21. A parameter of 3
  // comes out the same as 0.
  int32_t phase = int32_t(uint32_t(gmStageFrame) % 24u) - 8 * std::clamp<int32_t>(courseParam(rec, 0), 0, 3);
  if (phase < 0) phase += kCourseLightCycle;
  o->word[2].i = phase;
  // The picture starts at the same phase as the counter, so the restart at 24 meets the end of the
  // cycle.
  if (o->model) o->model->texAnimFrame = float(phase);
  o->main2 = courseLightMain;
  return o;
}

GM_OBJ_WORK* gmGmkCourseSpinnerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_COURSE* w = courseCreate(rec, x, y, kGmGmkCourseSetSpinner, 0);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  // The ghost type shares the model but is drawn at half opacity, gets no solid and has no step,
  // so it neither turns nor bumps.
  if (gmGmkType(o) == int32_t(kGmGmkCourseGhostType)) {
    o->dispFlags |= kGmDispRenderState;
    if (GM_MODEL* m = o->model) {
      m->flags |= kCourseModelTranslucent;
      m->colorMul[3] = 0.5f;
    }
    o->main2 = nullptr;
    return o;
  }
  courseSolid(o, 24, 24);
  o->main2 = courseSpinnerMain;
  return o;
}

GM_OBJ_WORK* gmGmkCourseCounterCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_COURSE* w = courseCreate(rec, x, y, kGmGmkCourseSetCounter, 0);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  courseMatLoop(o, kCourseMatSlotCounter);
  courseSolid(o, 24, 24);
  // Hits the record has already counted are taken off, never below none.
  const int32_t left = 4 - (courseFlags(rec) & 3) - courseByte11(rec);
  // Stored before the texture and the scale are chosen, since both are read back from it. With
  // flag value 1 and one counted hit, 4 - 1 - 1 leaves 2.
  courseSetHitsLeft(o, left);
  o->word[1].i = gmGmkCourseCounterTexture(courseHitsLeft(o));
  courseCounterScale(o);
  o->draw = courseTexDraw;
  o->main2 = courseCounterMain;
  return o;
}

GM_OBJ_WORK* gmGmkCourseGoalCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_COURSE* w = courseCreate(rec, x, y, kGmGmkCourseSetGoal, 0);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  courseSolid(o, 24, 24);
  o->main2 = courseGoalMain;
  return o;
}

GM_OBJ_WORK* gmGmkCourseEmeraldCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Only the seven special stages have an emerald (and a results record).
  const int32_t i = int32_t(gmStageNo) - 18;
  if (i < 0 || i >= kGmSsResults) return nullptr;
  const bool held = (gmSsResultTable[i].flags & kGmSsEmeraldHeld) != 0;
  // An emerald already held uses model 0 of its own set and effect column 0; otherwise the stage
  // index picks the model, the motion and, plus one, the effect column.
  GM_GMK_COURSE* w = held ? courseCreate(rec, x, y, kGmGmkCourseSetEmeraldHeld, 0)
                          : courseCreate(rec, x, y, kGmGmkCourseSetEmerald, i);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  int32_t column = 0;
  if (!held) {
    gmGmkBindSlotMotions(o->model, kCourseMotionSlotEmerald);
    o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
    if (o->model && o->model->motion) gmObjSetMotion(o, uint32_t(i));
    column = i + 1;
  }
  o->dispFlags |= kGmDispNoFacing | kGmDispLoop;
  courseTouchBox(o, 4, courseEmeraldHit);
  // The handle is kept so that the hit callback can stop this effect when the emerald is taken.
  if (GM_EFF_WORK* e = gmEffSpawnZone(column, o, kCourseEffectRow)) courseEmeraldEffect = e->obj.handle;
  o->main2 = gmGmkCourseFaceCamera;
  return o;
}

GM_OBJ_WORK* gmGmkCourseSignCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_COURSE* w = courseCreate(rec, x, y, kGmGmkCourseSetSign, 0);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  courseMatLoop(o, kCourseMatSlotSign);
  const bool upright = (courseFlags(rec) & 0x1) != 0;
  // The solid is given its upright size directly, 24 by 48, while the quarter turn below is
  // applied to the object's angle; the two must change together.
  courseSolid(o, upright ? 24 : 48, upright ? 48 : 24);
  if (upright) o->angle[2] = 0x4000;
  o->word[1].i = kCourseSignTex[3];
  o->draw = courseTexDraw;
  o->main2 = courseSignMain;
  return o;
}

GM_OBJ_WORK* gmGmkCourseBlinkCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_COURSE* w = courseCreate(rec, x, y, kGmGmkCourseSetBlink, 0);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  courseMatLoop(o, kCourseMatSlotBlink);
  courseSolid(o, 24, 24);
  // Word 0 keeps the base texture, 1 to 4, and word 1 the one drawn now, which the blink step
  // overwrites.
  o->word[0].i = o->word[1].i = (courseFlags(rec) & 3) + 1;
  o->word[2].i = std::clamp<int32_t>(courseParam(rec, 0), 0, 8);
  o->draw = courseTexDraw;
  o->main2 = courseBlinkMain;
  return o;
}

GM_OBJ_WORK* gmGmkCourseBonusCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // A flag value of 3 is treated as 2, so v stays a valid index for the model and the points.
  const int32_t v = std::min(courseFlags(rec) & 3, 2);
  GM_GMK_COURSE* w = courseCreate(rec, x, y, kGmGmkCourseSetBonus, v);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->word[1].i = v;
  o->scale = GM_VEC3{1.5f, 1.5f, 1.5f};
  gmStageObj(o)->solid.flags |= kGmSolidHeightsBorrowed;
  courseTouchBox(o, 6, courseBonusHit);
  o->main2 = courseBonusMain;
  return o;
}

GM_OBJ_WORK* gmGmkCourseRingGateCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // The gate needs no rings, so it is always made open.
  GM_GMK_COURSE* w = courseCreate(rec, x, y, kGmGmkCourseSetGate, 1, false);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->word[0].i = courseFlags(rec) & 1;
  o->word[1].i = 0;
  o->word[2].i = 20;
  if (courseFlags(rec) & 0x1) o->angle[2] = 0x4000;
  o->main2 = nullptr;
  return o;
}
