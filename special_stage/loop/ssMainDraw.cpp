// The draw state of the game loop (slot 1): it records the frame's draw
// commands and nothing else. The camera, the two characters with their
// shadows and reflections, the course window with its fog and look-ahead
// fade, the course objects, the emerald, the effects and the full-screen
// tints, then the end-of-frame render step. Game thread only: no device
// work happens here.
#include <algorithm>
#include <cmath>

#include "framework/kyDraw.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyRender.h"
#include "special_stage/draw/ssCamera.h"
#include "special_stage/draw/ssChar.h"
#include "special_stage/loop/ssCurves.h"
#include "special_stage/draw/ssDraw.h"
#include "special_stage/draw/ssDrawExec.h"
#include "special_stage/draw/ssEffect.h"
#include "special_stage/draw/ssEmerald.h"
#include "special_stage/course/ssEventMgr.h"
#include "special_stage/screens/ssFix.h"
#include "special_stage/draw/ssGfxPasses.h"
#include "special_stage/draw/ssLightEnv.h"
#include "special_stage/loop/ssMain.h"
#include "special_stage/course/ssMapState.h"
#include "special_stage/course/ssMapTasks.h"
#include "special_stage/base/ssMode.h"
#include "special_stage/online/ssNet.h"
#include "special_stage/online/ssOnlineName.h"
#include "special_stage/base/ssResult.h"
#include "special_stage/course/ssRingBlast.h"
#include "special_stage/draw/ssRingEffect.h"
#include "special_stage/draw/ssRingModel.h"
#include "special_stage/base/ssRun.h"
#include "special_stage/loop/ssSeqCurves.h"
#include "special_stage/draw/ssSpeedEffect.h"
#include "special_stage/draw/ssStageParam.h"
#include "special_stage/course/ssTrailRibbon.h"
#include "special_stage/base/ssUtil.h"

namespace {

constexpr uint32_t kKeyCamera = 0;
constexpr uint32_t kKeyClear = 4;
constexpr uint32_t kKeyCourse = 5;
constexpr uint32_t kKeyFar = 2;
constexpr uint32_t kKeyResultTint = 29;
constexpr uint32_t kKeyStartTint = 32;
constexpr uint32_t kKeyNamePlates = 31;
constexpr uint32_t kKeyNamePlatesLate = 33;  // once the result is recorded
// A tint whose absolute factor is below this is not recorded, so a fade resting at zero costs no
// command.
constexpr float kOverlayMin = 0.01f;
// Angles count 32767 to the half turn, so 16383 is a quarter turn.
constexpr int32_t kQuarterTurn = 16383;
constexpr int32_t kCourseWindow = 8;
constexpr int32_t kCourseWindowTurned = 3;
constexpr int32_t kCourseExtraTurned = 6;
constexpr int32_t kKindClosedTube = 2;
constexpr float kSectionLength = 500.0f;
constexpr float kFadeInLength = 250.0f;
constexpr float kFarScale = 40.0f;
// A stick value of 1 turns the light by 8191 units, about an eighth of a turn.
constexpr float kStickLightTurn = 8191.0f;
constexpr float kEmeraldGlowLift = 2.5f;
constexpr float kGlowAbove = 5.0f;

const QX_VECTOR kUp = {0.0f, 1.0f, 0.0f};

// The course frame at the cursor: the entry's start frame and the section
// pose there.
void cursorFrame(QX_MATRIX* out) {
  // The result follows the map state's cursor, so ssMapStateSetDistance has to run first with the
  // distance that is wanted. Without a map state or a path the frame is the identity.
  const SS_MAP_STATE* st = ssMapStateInst;
  if (!st || !ssMapStateHasPath()) {
    qxMatrixIdentity(out);
    return;
  }
  qxMatrixMultiply(out, &st->paths[st->currentPath].frames[st->entry], &st->frame);
}

// The direction is rotated in place about the axis, so successive calls add up. The angle is cut
// to whole angle units first.
void turnLight(ss::CLight* light, const QX_VECTOR& axis, float angle) {
  QX_MATRIX r;
  qxMatrixRotationAxis(&r, axis.x, axis.y, axis.z, qxTruncInt(angle));
  QX_VECTOR d;
  qxVecTransformNormal(&d, &r, &light->direction);
  light->direction = d;
}

// The factor is copied into memory from the draw allocator, because the command is only recorded
// here and carries a pointer to it. If the allocation fails the tint is dropped for this frame.
void pushTint(uint32_t key, float factor) {
  auto* f = static_cast<float*>(kyDrawAlloc(sizeof(float)));
  if (!f) return;
  *f = factor;
  kyDrawPush(key, kSsDrawTint, f);
}

void pushClearColour() {
  auto* c = static_cast<uint8_t*>(kyDrawAlloc(4));
  if (!c) return;
  c[0] = c[1] = c[2] = c[3] = 0;
  kyDrawPush(kKeyClear, kSsDrawClearColor, c);
}

// The entry index e must already lie inside the path, which both callers check before the call. A
// section number not below sectionCount gives -1, which matches no kind and so ends a run of
// closed tube.
int32_t sectionKind(const SS_MAP_STATE* st, const SS_MAP_PATH& p, int64_t e) {
  const uint32_t s = p.entries[e].section;
  return int32_t(s) < st->sectionCount ? int32_t(st->sections[s].kind) : -1;
}

// The character's matrix in the course's local frame (the caller's frame
// then places it in the world) and its height above the floor.
void charLocal(const SS_MAP_MOTION& r, const SS_MAP_STATE* st, QX_MATRIX* out, float* height) {
  const float roll = st ? st->roll : 0.0f;
  const float radius = st ? st->tubeRadius : 0.0f;
  qxMatrixIdentity(out);
  // In the air the position comes from a stored point turned by the roll. On the wall, further
  // down, it is derived from the angle and the tube radius.
  if (r.falling || r.jumping) {
    qxMatrixRotateZ(out, out, qxTruncInt(roll));
    // A jumping character is placed at the shadow point and a falling one at the offset, yet the
    // height below is measured from the offset in both cases.
    const QX_VECTOR& at = r.jumping ? r.shadow : r.offset;
    qxMatrixTranslate(out, out, at.x, at.y, at.z);
    // The drop is 12 units at angle 0 and fades to none at half a turn; at 16383 it is about 6.
    qxMatrixTranslate(out, out, 0.0f, -12.0f * (1.0f - std::fabs(ssWrapAngleSigned(r.angle)) / 32767.0f), 0.0f);
    QX_MATRIX rz;
    qxMatrixRotationZ(&rz, qxTruncInt(r.angle));
    const QX_VECTOR down = {0.0f, -5.0f, 0.0f};
    QX_VECTOR side;
    qxVecTransformNormal(&side, &rz, &down);
    // Only the sideways part of the turned 5 unit vector is used: nothing at angle 0 or half a
    // turn, the full 5 at a quarter turn.
    qxMatrixTranslate(out, out, side.x, 0.0f, 0.0f);
    qxMatrixRotateY(out, out, qxTruncInt(r.lateralRate));
    if (r.jumping) qxMatrixRotateZ(out, out, qxTruncInt(r.launchAngle));
    *height = std::fabs(radius - qxVecLength(&r.offset));
    return;
  }
  // Angle 32767 is the bottom of the tube and gives a = 0. With no roll the translation by -radius
  // then goes straight down.
  const float a = ssWrapAngleSigned(r.angle - 32767.0f);
  qxMatrixRotateZ(out, out, qxTruncInt(a + roll));
  qxMatrixTranslate(out, out, 0.0f, -radius, 0.0f);
  qxMatrixRotateY(out, out, qxTruncInt(3.0f * r.lateralRate));
  // The last rotation takes back some of the turn to the wall. A settle of 0 leaves the character
  // standing square on the wall; the full a, as in a path switch, cancels that turn and leaves
  // just the roll.
  const float settle = ssPathSwitchCurve ? a : ssMapMotionLandFade(&r) * a;
  qxMatrixRotateZ(out, out, qxTruncInt(-settle));
  *height = 0.0f;
}

// The character mirrored across the floor plane under it.
void mirrorMatrix(const SS_MAP_MOTION& r, const SS_MAP_STATE* st, const QX_MATRIX& frame, const QX_MATRIX& local,
                  QX_MATRIX* out) {
  const float roll = st ? st->roll : 0.0f;
  const float radius = st ? st->tubeRadius : 0.0f;
  QX_MATRIX floor, back, mirror, m;
  // The floor frame is built from the same angle, roll and radius as the wall placement in
  // charLocal, so its y = 0 plane touches the tube under the character. Going into that frame,
  // negating y and coming back puts a point 2 above the plane 2 below it. The course frame is
  // applied last.
  qxMatrixRotationZ(&floor, qxTruncInt(ssWrapAngleSigned(r.angle - 32767.0f) + roll));
  qxMatrixTranslate(&floor, &floor, 0.0f, -radius, 0.0f);
  qxMatrixInverse(&back, &floor);
  qxMatrixScale(&mirror, &floor, 1.0f, -1.0f, 1.0f);
  qxMatrixMultiply(&m, &mirror, &back);
  qxMatrixMultiply(&mirror, &m, &local);
  qxMatrixMultiply(out, &frame, &mirror);
}

// Holds what one pass of the player loop in Draw works out. The array lives in Draw itself, past
// the loop, since the character passes take addresses of up, env and reflectEnv and ssCharSubmit
// runs after the loop.
struct PlayerDraw {
  int32_t drawn = 0;
  float height = 0.0f;
  float shade = 0.0f;
  QX_MATRIX world;
  QX_MATRIX mirror;
  QX_VECTOR up{};
  ss::CLightEnv env;
  ss::CLightEnv reflectEnv;
};

}  // namespace

// Tells Draw whether the two characters are close enough for the linked pass. From a separation of
// 7 up, or during a path switch, the flag is 0 and both factors are 1. Closer than that the second
// factor falls from 1 to 0.5, reached at 6; a separation of 6.5 gives 0.75. The first factor stays
// 1.
void ssCoopLink(float separation, int32_t* flag, float pair[2]) {
  pair[0] = pair[1] = 1.0f;
  *flag = 0;
  if (ssPathSwitchCurve || separation >= 7.0f) return;
  *flag = 1;
  pair[1] = separation < 6.0f ? 0.5f : 0.5f + 0.5f * (separation - 6.0f);
}

void ssCamApplyYawPitch(ss::CLightEnv* env, const SS_CAMERA* cam) {
  if (!env || !cam) return;
  const QX_VECTOR side = {1.0f, 0.0f, 0.0f};
  QX_VECTOR upAxis, sideAxis;
  // Both axes come from the camera frame before anything turns, so the pitch axis does not depend
  // on the yaw just applied.
  qxVecTransformNormal(&upAxis, &cam->frame, &kUp);
  qxVecTransformNormal(&sideAxis, &cam->frame, &side);
  for (ss::CLight& light : env->light) {
    if (cam->yaw != 0) turnLight(&light, upAxis, float(cam->yaw));
    if (cam->pitch != 0) turnLight(&light, sideAxis, float(cam->pitch));
  }
}

void ssEmeraldGlow(const QX_MATRIX* world, ss::CLightEnv* env, const QX_VECTOR* point) {
  if (!world || !env || !point) return;
  // With no clear curve the blend factor is 0.
  const float g = ssEmeraldClearCurve ? ssEmeraldClearCurve->glow : 0.0f;
  const QX_VECTOR above = {0.0f, kGlowAbove, 0.0f};
  QX_VECTOR top, q;
  qxVecTransform(&top, world, &above);
  // The direction runs from the given point to a spot 5 units above the character's origin, so it
  // is the way light from that point would travel.
  qxVecSub(&q, &top, point);
  qxVecNormalize(&q, &q);
  // The row holds nine values from 0 to 255 here, three each for the ambient colour, light 0 and
  // light 1; k = 2 reads values 6 to 8. Alpha passes through unchanged.
  const int32_t* tint = ssStageParamRow() + kSsParamTints;
  QX_RGBA* colours[3] = {&env->ambient, &env->light[0].colour, &env->light[1].colour};
  for (int32_t k = 0; k < 3; ++k) {
    QX_RGBA& c = *colours[k];
    const float t[4] = {float(tint[3 * k]) / 255.0f, float(tint[3 * k + 1]) / 255.0f,
                        float(tint[3 * k + 2]) / 255.0f, c.a};
    const float from[4] = {c.r, c.g, c.b, c.a};
    float out[4];
    ssColourBlendYCbCr(t, from, g, out);
    c = {out[0], out[1], out[2], c.a};
  }
  for (ss::CLight& light : env->light) {
    QX_VECTOR d;
    ssDirLerp(&light.direction, &d, &q, g);
    light.direction = d;
  }
}

// Works out the course fade from how far the closed tube reaches around the cursor, looking n
// sections each way. r is the distance into the current section. Anywhere but in a closed tube the
// result is 1.
float ssCourseLookAheadFade(int32_t n, float r) {
  const SS_MAP_STATE* st = ssMapStateInst;
  if (!st || !st->closedTube || !ssMapStateHasPath() || n <= 0) return 1.0f;
  const SS_MAP_PATH& p = st->paths[st->currentPath];
  const int64_t e = st->entry;
  int32_t ahead = 1;
  // The current section already counts as one. Reaching the path's end counts as tube all the way,
  // so the fade does not come back towards an end that has nothing beyond it.
  for (int32_t j = 1; j <= n; ++j) {
    if (e + j >= int64_t(p.count)) {
      ahead = n + 1;
      break;
    }
    if (sectionKind(st, p, e + j) != kKindClosedTube) break;
    ++ahead;
  }
  int32_t behind = 0;
  // The path's start is treated the same way, as n tube sections behind. A run that begins there
  // therefore skips the fade-in below.
  for (int32_t j = 1; j <= n; ++j) {
    if (e - j < 0) {
      behind = n;
      break;
    }
    if (sectionKind(st, p, e - j) != kKindClosedTube) break;
    ++behind;
  }
  // A tube of no more than n sections in all is too short to fade for.
  if (ahead + behind <= n) return 1.0f;
  // In the first section of a longer tube the value falls from 1 to 0 over 250 units; at r = 100
  // it is 0.6.
  if (behind == 0) return r < kFadeInLength ? 1.0f - r / kFadeInLength : 0.0f;
  // Deep inside the tube, with its end more than n sections away, the value stays 0.
  if (ahead > n) return 0.0f;
  // Towards the end it climbs back to 1. With n = 4, ahead = 3 and r = 250 it is (500 + 250) /
  // 2000 = 0.375; at the end of the last section it is 2000 / 2000.
  return (float(n - ahead) * kSectionLength + r) / (float(n) * kSectionLength);
}

void ssCourseWindow(int32_t* first, int32_t* count, int32_t* extra) {
  *first = *count = *extra = 0;
  const SS_MAP_STATE* st = ssMapStateInst;
  if (!st || !ssMapStateHasPath()) return;
  // The window opens one section behind the cursor and is cut at the path's end. Entry 10 of a
  // long path gives sections 9 to 16; entry 97 of 100 gives first 96 and count 4.
  const SS_MAP_PATH& p = st->paths[st->currentPath];
  *first = st->entry > 0 ? st->entry - 1 : 0;
  *count = std::min(kCourseWindow, int32_t(p.count) - *first);
  bool turned;
  // While the start curve lives its yaw alone decides, and the checkpoint curve is not consulted.
  // Once turned by a quarter or more, the window shrinks to 3 sections and extra becomes 6.
  if (ssStartCurve) {
    turned = std::fabs(ssStartCurve->yaw) >= float(kQuarterTurn);
  } else {
    turned = ssCheckpointPassCurve && std::abs(ssCheckpointPassCurve->yaw) >= kQuarterTurn;
  }
  if (turned) {
    *count = std::min(*count, kCourseWindowTurned);
    *extra = kCourseExtraTurned;
  }
}

// A running knock timer makes the character flicker in steps of five frames: 12 leaves a remainder
// of 2 and is shown, 17 leaves 7 and is hidden.
int32_t ssCharVisible(int32_t knockTimer) {
  return knockTimer == 0 || knockTimer % 10 < 5 ? 1 : 0;
}

void ssCharSortKeys(const QX_VECTOR world[2], const QX_VECTOR* eye, int32_t keys[2]) {
  const float d0 = qxVecDistance(&world[0], eye), d1 = qxVecDistance(&world[1], eye);
  // At equal distances the second player counts as nearer, so the two keys always differ.
  const int32_t nearer = d0 < d1 ? 0 : 1;
  keys[nearer] = kSsCharSortNear;
  keys[1 - nearer] = kSsCharSortFar;
}

aoMethodStateTable::Method ssMainDrawState() {
  return static_cast<aoMethodStateTable::Method>(&SsMain::Draw);
}

void SsMain::Draw() {
  SS_MAP_STATE* st = ssMapStateInst;
  const SS_CAMERA* cam = ssCameraInst;
  const int32_t* row = ssStageParamRow();
  ssEffectKeyReset();
  kyMatrixPush(nullptr);
  qxMatrixIdentity(kyMatrixCurrent());
  pushClearColour();

  int32_t linked = 0;
  float pair[2];
  // Uses the separation left by the last MeasureSeparation.
  ssCoopLink(separation, &linked, pair);

  // Sets 0 and 1 light the characters, 2 and 3 the course sections, 4 and 5 the course objects.
  // ssStageLightsInit is given all six again in each pass of the loop, so the course and the
  // objects are drawn with them as the second player's pass leaves them.
  ss::CLightEnv sets[6];
  ss::CLightEnv* setPtrs[6] = {&sets[0], &sets[1], &sets[2], &sets[3], &sets[4], &sets[5]};
  QX_MATRIX view;
  qxMatrixIdentity(&view);
  QX_MATRIX lead;
  qxMatrixIdentity(&lead);
  PlayerDraw pd[2];
  for (int32_t i = 0; i < 2; ++i) {
    PlayerDraw& d = pd[i];
    // Moves the shared map cursor to this player. The frame, roll, entry and distance into the
    // entry read below all depend on it.
    ssMapStateSetDistance(distance[i]);
    QX_MATRIX f;
    cursorFrame(&f);
    const float roll = st ? st->roll : 0.0f;
    // The camera is recorded once, under two keys, and its view matrix is kept for the light setup
    // of both passes.
    if (i == 0 && cam) {
      const QX_CAMERA camera = cam->camera;
      view = cam->view;
      ssDrawPushCamera(&camera, kKeyCamera);
      ssDrawPushCamera(&camera, kKeyClear);
    }
    ssStageLightsInit(&view, setPtrs, &f, qxTruncInt(roll));
    if (cam) {
      for (int32_t s = 2; s <= 3; ++s) turnLight(&sets[s].light[0], cam->camera.up, cam->stick * kStickLightTurn);
      ssCamApplyYawPitch(&sets[0], cam);
      ssCamApplyYawPitch(&sets[1], cam);
      // The object lights follow the camera's yaw and pitch only during the start and the emerald
      // clear.
      if (ssStartCurve || ssEmeraldClearCurve) {
        ssCamApplyYawPitch(&sets[4], cam);
        ssCamApplyYawPitch(&sets[5], cam);
      }
    }
    d.shade = st ? ssMapEntryHasFloorEased(st->entry, st->intoEntry) : 0.0f;
    // One shadow light serves both characters. It points down the course frame of the first
    // player.
    if (i == 0) {
      const QX_VECTOR down = {0.0f, -1.0f, 0.0f}, back = {0.0f, 0.0f, -1.0f};
      QX_VECTOR dir, up;
      qxVecTransformNormal(&dir, &f, &down);
      qxVecTransformNormal(&up, &f, &back);
      ssShadowSetLight(dir, up);
    }
    QX_MATRIX local;
    charLocal(motion[i], st, &local, &d.height);
    qxMatrixMultiply(&d.world, &f, &local);
    mirrorMatrix(motion[i], st, f, local, &d.mirror);
    if (i == 0) {
      // The lead matrix is saved before the curve's offset is added below, so the emerald follows
      // the unshifted pose.
      lead = d.world;
      // The glow has to change set 0 before the blend and before the reflection copy below, so
      // that both pick it up.
      if (ssEmeraldClearCurve && ssClearCurveEmeraldShown() && ssClearCurveGlowOn()) {
        QX_MATRIX em;
        ssEmeraldMatrix(&em, &lead);
        const QX_VECTOR lift = {0.0f, kEmeraldGlowLift, 0.0f};
        QX_VECTOR at;
        qxVecTransform(&at, &em, &lift);
        ssEmeraldGlow(&d.world, &sets[0], &at);
      }
    }
    ssLightEnvBlend(&d.env, &sets[1], &sets[0], d.shade);

    const SS_RUN_RECORD* run = ssRunInst;
    d.drawn = run ? ssCharVisible(run->player[i].knockTimer) : 1;
    QX_VECTOR offset{};
    // The path switch takes precedence over the start curve; without either the offset stays zero.
    if (ssPathSwitchCurve) {
      offset = ssPathSwitchCurve->touching == i ? ssPathSwitchCurve->offsetTouching : ssPathSwitchCurve->offsetOther;
    } else if (ssStartCurve && ssStartCurve->steering[i]) {
      offset = ssStartCurve->charOffset[i];
      if (!ssStartCurve->visible[i]) d.drawn = 0;
    }
    QX_VECTOR move;
    // The offset is given in the course frame, so it is rotated into world space and added to the
    // translations. The mirrored matrix gets the same shift, not a flipped one.
    qxVecTransformNormal(&move, &f, &offset);
    d.world.m[12] += move.x, d.world.m[13] += move.y, d.world.m[14] += move.z;
    d.mirror.m[12] += move.x, d.mirror.m[13] += move.y, d.mirror.m[14] += move.z;
    qxVecTransformNormal(&d.up, &d.world, &kUp);
    // The reflection uses set 0 with its first light turned half a turn about the course's forward
    // axis.
    d.reflectEnv = sets[0];
    const QX_VECTOR ahead = {0.0f, 0.0f, -1.0f};
    QX_VECTOR axis;
    qxVecTransformNormal(&axis, &f, &ahead);
    turnLight(&d.reflectEnv.light[0], axis, 32767.0f);

    ss::CChar* c = ssCharOf(i);
    // A hidden character skips the passes, but its matrices, and the lead matrix with them, have
    // been worked out by now.
    if (!d.drawn || !c) continue;
    kyMatrixPush(&d.world);
    if (linked) {
      ssCharPassSecond(c, d.height, &d.up, d.shade, pair[i], &d.env);
    } else {
      ssCharPassMain(c, d.height, &d.up, d.shade, &d.env);
    }
    ssCharPassShadow(c);
    kyMatrixPop();
    kyMatrixPush(&d.mirror);
    // The reflection pass is handed the real position, although the matrix on the stack is the
    // mirrored one.
    const QX_VECTOR at = {d.world.m[12], d.world.m[13], d.world.m[14]};
    ssCharPassReflect(c, &at, &eye, &d.reflectEnv);
    kyMatrixPop();
  }
  // The farther character is recorded first.
  ssCharSortKeys(world, &eye, sortKey);
  const int32_t farther = sortKey[0] == kSsCharSortFar ? 0 : 1;
  ssCharSubmit(ssCharOf(farther));
  ssCharSubmit(ssCharOf(1 - farther));

  // The course window.
  ssMapStateSetDistance(cameraDistance);
  // The cursor now stands at the camera, so the entry and the distance into it used for the course
  // below are the camera's, not a player's.
  ssShadowSetStrength(ssMapFloorEdgeFactor(cameraDistance));
  if (!(ssPathSwitchCurve && ssPathSwitchCurve->courseHidden) && st && ssMapStateHasPath()) {
    // Fog is switched on and off again under the same key, so it brackets the sections and does
    // not spill over to later draws of that key.
    kyDrawPushFogEnable(kKeyCourse, 1);
    kyDrawPushFogColor(kKeyCourse, 0.0f, 0.0f, 0.0f);
    kyDrawPushFogRange(kKeyCourse, float(row[kSsParamFogStart]) * 100.0f, float(row[kSsParamFogEnd]) * 100.0f);
    int32_t first, count, extra;
    ssCourseWindow(&first, &count, &extra);
    const float fade = ssCourseLookAheadFade(row[kSsParamSectionsAround], st->intoEntry);
    ssMapDrawSections(st->currentPath, first, count, &sets[2], &sets[3], extra, fade);
    kyDrawPushFogEnable(kKeyCourse, 0);
  }

  ssEventMgrDraw(&eye, &sets[4], &sets[5]);
  // Pushed ahead of the draws that follow under the object key, so this light set is in place for
  // them.
  ssLightEnvPush(kSsObjectDrawKey, &sets[4]);
  if (ssRingBlastInst && ssRingBlastInst->built) ssRingBlastDraw();
  if (ssClearCurveEmeraldShown()) {
    QX_MATRIX em;
    ssEmeraldMatrix(&em, &lead);
    kyMatrixPush(&em);
    ssEmeraldDraw(kSsObjectDrawKey);
    kyMatrixPop();
  }
  if (ssStartCurve && ssStartCurve->ringModelShown) {
    kyMatrixPush(nullptr);
    QX_MATRIX* top = kyMatrixCurrent();
    const QX_VECTOR& p = ssStartCurve->ringPoint;
    // The ring model is placed relative to the first player's world position, without the course's
    // rotation.
    qxMatrixTranslate(top, top, world[0].x + p.x, world[0].y + p.y, world[0].z + p.z);
    ssRingModelDraw();
    kyMatrixPop();
  }
  if (ssRingEffectAnyLive()) ssRingEffectDraw();
  if (ssMapFarCtrl) {
    ssMapFarCamera();
    kyMatrixPush(nullptr);
    QX_MATRIX* top = kyMatrixCurrent();
    // Only x and y are enlarged; z keeps its scale.
    qxMatrixScale(top, top, kFarScale, kFarScale, 1.0f);
    ssDrawPushCtrl(kKeyFar, ssMapFarCtrl, ssMapFarCtrl->wordA, ssMapFarCtrl->wordB, nullptr);
    kyMatrixPop();
  }
  ssFixDraw();
  if (ssCoopMode == kSsCoopOnline) {
    const char* name0 = ssNetMemberRecord(0);
    const char* name1 = ssNetMemberRecord(1);
    // Both names are needed; with one of them absent no plate is drawn at all.
    if (name0 && name1) ssOnlineNameDraw(ssOnlineNameInst, ssResult.recorded ? kKeyNamePlatesLate : kKeyNamePlates, name0, name1);
  }
  ssEffectPoolDraw();
  ssSpeedEffectDraw(ssSpeedEffectInst);
  // The ribbon is updated in every frame of play but shown only while the trigger countdown runs.
  if (ssRunInst && ssRunInst->triggerCountdown > 0 && ssTrailRibbonInst) ssTrailRibbonInst->Draw(kSsObjectDrawKey);

  // The absolute value is tested, so a negative factor is recorded as a tint too.
  if (std::fabs(ssResultFadeFactor) >= kOverlayMin) pushTint(kKeyResultTint, ssResultFadeFactor);
  if (std::fabs(ssStartLightFactor) >= kOverlayMin) pushTint(kKeyStartTint, ssStartLightFactor);
  ssDrawMainStepPush();
  // Matches the push at the top; an early return between the two would leave the matrix stack one
  // level too deep.
  kyMatrixPop();
}
