// The zone 4 body's timed moves and turns, the lunge and the drift, the
// presets of its rotation, solids and hit boxes, and the pose table.
#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4Body.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "shell/gmMathUtil.h"

namespace {

// Moves the boss along scripted paths: a start call fills a move, turn or lunge record and puts
// the part at its first position or rotation, then the matching step is called until it returns
// true. Moves store x relative to the view reference, so a path travels with the scrolling view.
// The lunge chains two moves and two turns on the body's own records, while the drift left works
// through speed and acceleration instead. The remaining functions look up preset rows by number
// and write them to the parts, their solids' flags and two sets of hit boxes.
constexpr float kZ4Degree = 182.04443f;

struct Z4Angles {
  int32_t x, y, z;
};
// Angles are 16-bit, 0x10000 to the full circle: 0x3FFF is just under 90 degrees, 0x1555 is 30 and
// 0x071C is 10.
constexpr Z4Angles kZ4Rotations[7] = {{0, 0x3FFF, 0},       {0, -0x3FFF, 0},      {0, 0x3FFF, 0x1555},
                                      {0, 0x3FFF, -0x1555}, {0, -0x3FFF, 0x1555}, {0, -0x3FFF, -0x1555},
                                      {0, 0x3FFF, -0x071C}};

// Bit k of a mask switches box k on. The own boxes go to the body's array and the obj boxes to its
// stage object; each is {x1, y1, x2, y2}.
struct Z4Layout {
  uint8_t noLife;
  uint32_t ownMask;
  int16_t own[3][4];
  uint32_t objMask;
  int16_t obj[3][4];
};
constexpr Z4Layout kZ4Layouts[5] = {
    {0, 0, {}, 0, {}},
    {0, 0, {}, 0x3, {{-16, -16, 16, 16}, {-288, -48, 0, 32}, {}}},
    {1, 0, {}, 0x1, {{-32, -32, 32, 32}, {}, {}}},
    {0, 0x2, {{}, {0, -20, 80, 20}, {}}, 0x3, {{-16, -16, 16, 16}, {-288, -48, 0, 32}, {}}},
    {0, 0, {}, 0x3, {{-32, -16, 32, 64}, {-288, -48, 0, 32}, {}}},
};

// The columns are body and rider. A 1 clears flag 0x100 of that solid and a 0 sets it, so row 1
// clears the body's and sets the rider's.
constexpr uint8_t kZ4Solids[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};

// onlyForced skips the motion unless the caller forces it; keep skips it when that motion is
// already playing, so asking again does not restart it.
struct Z4Pose {
  int32_t motion;
  uint8_t onlyForced, keep, loop, blended;
};
// Body and rider records of each pattern; speed 1.0 and blend 0.125 in all.
constexpr Z4Pose kZ4Poses[kGmZ4PosePatterns][2] = {
    {{0, 0, 0, 1, 0}, {90, 0, 0, 1, 0}},   {{0, 0, 1, 1, 1}, {90, 0, 1, 1, 1}},   {{0, 1, 1, 1, 1}, {95, 0, 0, 0, 1}},
    {{0, 0, 0, 1, 0}, {90, 0, 0, 1, 0}},   {{24, 0, 0, 1, 0}, {90, 0, 0, 1, 0}},  {{23, 0, 0, 0, 1}, {96, 0, 0, 0, 1}},
    {{18, 0, 1, 1, 1}, {97, 0, 0, 1, 1}},  {{18, 0, 1, 1, 1}, {98, 0, 0, 0, 1}},  {{0, 0, 1, 1, 1}, {97, 0, 0, 1, 1}},
    {{0, 0, 1, 1, 1}, {98, 0, 0, 0, 1}},   {{24, 0, 0, 1, 0}, {90, 0, 0, 1, 0}},  {{0, 0, 0, 1, 0}, {100, 0, 0, 1, 0}},
    {{0, 0, 1, 1, 1}, {100, 0, 0, 1, 1}},  {{0, 0, 1, 1, 1}, {99, 0, 0, 1, 1}},   {{0, 0, 0, 1, 1}, {100, 0, 0, 1, 1}},
    {{16, 0, 0, 0, 1}, {89, 0, 0, 0, 1}},  {{19, 0, 1, 1, 1}, {100, 0, 1, 1, 1}}, {{19, 0, 1, 1, 1}, {100, 0, 1, 1, 1}},
    {{19, 0, 1, 1, 1}, {100, 0, 1, 1, 1}}, {{22, 0, 1, 1, 1}, {100, 0, 1, 1, 1}}, {{21, 0, 1, 1, 1}, {100, 0, 1, 1, 1}},
    {{16, 0, 0, 0, 1}, {89, 0, 0, 0, 1}},  {{17, 0, 0, 0, 1}, {89, 0, 0, 0, 1}},  {{14, 0, 0, 0, 1}, {89, 0, 0, 0, 1}},
    {{15, 0, 0, 1, 1}, {100, 0, 0, 1, 1}},
};
constexpr float kZ4PoseSpeed = 1.0f;
constexpr float kZ4PoseBlend = 0.125f;

// Degrees become 16-bit angle units, masked to one circle: t = 0.5 of 180 degrees gives 0x4000, a
// quarter turn.
QX_ANGLE z4Angle(float t, float degrees) { return QX_ANGLE(int32_t(t * degrees * kZ4Degree) & 0xFFFF); }

// Kind 1 eases at both ends, 2 starts fast, 3 starts slowly: halfway in time they have covered
// 0.5, about 0.71 and about 0.29 of the way. Param matters to kinds 4 and 5 alone, and an unlisted
// kind runs linearly.
float z4Ease(uint32_t kind, int32_t param, float a, float b, float t) {
  switch (kind) {
    case 1: return a + (b - a) * (1.0f - qxCosAngle(z4Angle(t, 180.0f))) * 0.5f;
    case 2: return a + (b - a) * qxSinAngle(z4Angle(t, 90.0f));
    case 3: return a + (b - a) * (1.0f - qxCosAngle(z4Angle(t, 90.0f)));
    case 4: return gmBossApproachRepeat(param, a, b, t);
    case 5: return gmBossPowerEaseIn(param, a, b, t);
    default: return a + (b - a) * t;
  }
}

void z4Rotation(QX_QUATERNION* q, int32_t row) {
  const Z4Angles& a = kZ4Rotations[row >= 0 && row < 7 ? row : 0];
  qxQuatRotationZXY(q, a.x, a.y, a.z);
}

void z4BoxBounds(GM_HIT_BOX* b, const int16_t v[4]) {
  const GM_OBJ_WORK* owner = b->owner;
  // For a mirrored owner x changes sign, so {-288, -48, 0, 32} is passed on as 288, -48, 0, 32,
  // without the sorting done below.
  if ((b->flags & kGmHitAbsolute) && owner && (owner->dispFlags & kGmDispMirrorX)) {
    gmHitBoxInit(b, int16_t(-v[0]), v[1], int16_t(-v[2]), v[3]);
    return;
  }
  const int16_t x1 = v[0] < v[2] ? v[0] : v[2], x2 = v[0] < v[2] ? v[2] : v[0];
  const int16_t y1 = v[1] < v[3] ? v[1] : v[3], y2 = v[1] < v[3] ? v[3] : v[1];
  gmHitBoxSet(b, x1, y1, x2, y2, -16, 16);
  b->offset[0] = b->offset[1] = b->offset[2] = 0.0f;
}

}  // namespace

// Member 0 is part 1 and member 1 is part 2 of the part list. A pattern or member out of range, or
// a part without an object, changes nothing.
void gmBossZone4SetPose(int32_t pattern, int32_t member, bool forced) {
  if (pattern < 0 || pattern >= kGmZ4PosePatterns || member < 0 || member > 1) return;
  gm::boss::CPart* part = gm::boss::CPartList::Get()->Find(member == 0 ? 1 : 2);
  GM_OBJ_WORK* obj = part ? part->object : nullptr;
  if (!obj) return;
  const Z4Pose& r = kZ4Poses[pattern][member];
  // The motion number sits in the low 16 bits of the id, so the upper half is masked off before
  // comparing.
  const bool playing = obj->model && (obj->model->motionId[0] & 0xFFFF) == uint32_t(r.motion);
  // A skipped motion still gets its loop flag, so one that was started to play once goes on
  // looping. Speed and blend step are written in either case.
  if (!((r.onlyForced && !forced) || (r.keep && playing)))
    gmBossSetMotion(uint32_t(r.motion), obj, r.loop, r.blended);
  else if (r.loop)
    obj->dispFlags |= kGmDispLoop;
  if (obj->model) {
    obj->model->motionSpeed[0] = kZ4PoseSpeed;
    obj->model->blendStep = kZ4PoseBlend;
  }
}

void gmBossZone4SetPoses(int32_t pattern, bool forced) {
  gmBossZone4SetPose(pattern, 0, forced);
  gmBossZone4SetPose(pattern, 1, forced);
}

// Ends a temporary pose when its source part's motion has ended, its object is gone or a stop was
// asked for, then returns to the requested pattern unforced.
void gmBossZone4PoseQueueStep(gm::boss::CZone4Body* body) {
  if (body->overrideOn) {
    const gm::boss::CPart* src = gm::boss::CPartList::Get()->Find(body->overrideSource == 0 ? 1 : 2);
    const GM_OBJ_WORK* o = src ? src->object : nullptr;
    if (!o || (o->dispFlags & kGmDispEnded) || body->overrideStop) {
      body->overrideOn = 0;
      gmBossZone4SetPoses(body->requestedPattern, false);
    }
  }
  // Cleared even when no override was running, so an old stop request cannot cut short the next
  // one.
  body->overrideStop = 0;
}

void gmBossZone4BodySetRotation(gm::boss::CPart* part, int32_t row) {
  if (part) z4Rotation(&part->rotation, row);
}

void gmBossZone4BodySetSolids(gm::boss::CZone4Body* body, int32_t row) {
  gm::boss::CPart* rider = gm::boss::CPartList::Get()->Find(2);
  // Without a rider the body's solid is left as it was too, so the pair is changed together or not
  // at all.
  if (!rider || !rider->object || row < 0 || row > 5) return;
  GM_SOLID* solids[2] = {&gmStageObj(body->object)->solid, &gmStageObj(rider->object)->solid};
  for (int i = 0; i < 2; ++i) {
    if (kZ4Solids[row][i])
      solids[i]->flags &= ~0x100u;
    else
      solids[i]->flags |= 0x100u;
  }
}

void gmBossZone4BodySetHitLayout(int32_t row, gm::boss::CZone4Body* body) {
  if (row < 0 || row > 4 || !body || !body->object) return;
  const Z4Layout& l = kZ4Layouts[row];
  if (l.noLife)
    body->flags |= kGmZ4BodyNoLife;
  else
    body->flags &= ~kGmZ4BodyNoLife;
  GM_STAGE_OBJ_WORK* so = gmStageObj(body->object);
  GM_HIT_BOX* sets[2] = {body->boxes, so->box};
  const uint32_t masks[2] = {l.ownMask, l.objMask};
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < 3; ++k) {
      GM_HIT_BOX* b = &sets[s][k];
      const bool on = (masks[s] >> k) & 1u;
      z4BoxBounds(b, s == 0 ? l.own[k] : l.obj[k]);
      if (k == 0) {
        // layoutBits remembers what the layout wants for box 0 of each set, even while the guard
        // flag holds that box off. Row 3 clears bit 0 and sets bit 1.
        if (on)
          body->layoutBits |= 1u << s;
        else
          body->layoutBits &= ~(1u << s);
        gmBossZone4BoxSwitch(b, on && !(body->flags & kGmZ4BodyGuard));
      } else {
        gmBossZone4BoxSwitch(b, on);
      }
    }
  }
}

// Group 1 turns jets 0 to 5 by -90 degrees about x; any other group number means jets 6 and 7,
// turned by +90.
void gmBossZone4BodySetJets(gm::boss::CZone4Body* body, int32_t kind, int32_t group) {
  QX_QUATERNION q;
  qxQuatRotationZXY(&q, group == 1 ? -0x3FFF : 0x3FFF, 0, 0);
  const int first = group == 1 ? 0 : 6, last = group == 1 ? 5 : 7;
  for (int i = first; i <= last; ++i) {
    body->jets[i].rotation = q;
    body->jets[i].requested = kind;
  }
}

void gmBossZone4BodyStartDebris(gm::boss::CZone4Body* body, float width, float height) {
  body->flags |= kGmZ4BodyEmitStart;
  GM_BOSS_EMITTER_PARAM& p = body->emitterParam;
  // The whole record is reset first, so no field left unset here keeps a value from an earlier
  // start.
  p = GM_BOSS_EMITTER_PARAM{};
  p.relative = true;
  p.minInterval = 15;
  p.maxInterval = 30;
  p.centre[0] = 128.0f;
  p.centre[2] = 64.0f;
  p.width = width;
  p.height = height;
}

void gmBossZone4MoveStart(const float end[3], int32_t frames, GM_BOSS_MOVE* m, gm::boss::CPart* body, uint32_t kind,
                          const float start[3], int32_t param) {
  *m = GM_BOSS_MOVE{kind, 1, frames, frames, {start[0], start[1], start[2]}, {end[0], end[1], end[2]}, param};
  const float ref = gmBossZone4ViewRef();
  // With the reference at 1000, a start x of 1128 is kept as 128; if the view has gone on to 1010,
  // the step puts that point at 1138.
  m->start[0] -= ref;
  m->end[0] -= ref;
  if (!body || !body->object) return;
  GM_OBJ_WORK* o = body->object;
  // The step writes the position itself, so leftover speed or acceleration must not add to it.
  o->speed = o->accel = GM_VEC3{};
  o->pos = GM_VEC3{start[0], start[1], start[2]};
}

// Counts down first, so a 60-frame move begins at t = 1/60 and its 60th call lands exactly on the
// end. Further calls return true again and keep the body at the end point, still following the
// view.
bool gmBossZone4MoveStep(gm::boss::CPart* body, GM_BOSS_MOVE* m) {
  if (m->framesLeft > 0) --m->framesLeft;
  float p[3];
  const bool done = m->framesLeft <= 0;
  if (!done) {
    // Reached only with frames left, so a move of 0 frames ends on its first step and never
    // divides by zero.
    const float t = float(m->frames - m->framesLeft) / float(m->frames);
    for (int i = 0; i < 3; ++i) p[i] = z4Ease(m->kind, m->param, m->start[i], m->end[i], t);
  } else {
    for (int i = 0; i < 3; ++i) p[i] = m->end[i];
  }
  p[0] += gmBossZone4ViewRef();
  if (body && body->object) body->object->pos = GM_VEC3{p[0], p[1], p[2]};
  return done;
}

void gmBossZone4TurnStart(const QX_QUATERNION* from, const QX_QUATERNION* to, gm::boss::CPart* part,
                          GM_BOSS_TURN* turn, uint32_t kind, int32_t frames, int32_t param) {
  *turn = GM_BOSS_TURN{kind, frames, frames, *from, *to, param};
  if (part) part->rotation = *from;
}

// Counts like the move step, but the kinds are numbered differently: turn kinds 2 and 3 use the
// curves of move kinds 4 and 5.
bool gmBossZone4TurnStep(GM_BOSS_TURN* turn, gm::boss::CPart* part) {
  if (turn->framesLeft > 0) --turn->framesLeft;
  QX_QUATERNION q = turn->to;
  const bool done = turn->framesLeft <= 0;
  if (!done) {
    const float t = float(turn->frames - turn->framesLeft) / float(turn->frames);
    switch (turn->kind) {
      case 1: gmQuatSlerpEased(&q, &turn->from, &turn->to, t); break;
      case 2: qxQuatSlerp(&q, &turn->from, &turn->to, gmBossApproachRepeat(turn->param, 0.0f, 1.0f, t)); break;
      case 3: qxQuatSlerp(&q, &turn->from, &turn->to, gmBossPowerEaseIn(turn->param, 0.0f, 1.0f, t)); break;
      default: qxQuatSlerp(&q, &turn->from, &turn->to, t); break;
    }
  }
  if (part) part->rotation = q;
  return done;
}

void gmBossZone4BodyLungeStart(int32_t frames, GM_BOSS_LUNGE* lunge, gm::boss::CZone4Body* body, float d, float x) {
  *lunge = GM_BOSS_LUNGE{d, 0, frames, 30};
  const float s = d > 0.0f ? -1.0f : 1.0f;
  GM_OBJ_WORK* o = body->object;
  const float start[3] = {x, o->pos.y, gmDepthPlayfieldFront()};
  // The first leg stops 64 short of the offset: d = 100 ends 36 beyond the view's middle, d = -100
  // ends at -36.
  const float end[3] = {x, gmBossZone4ViewMiddleY() + d + 64.0f * s, start[2]};
  gmBossZone4MoveStart(end, frames, &body->move, body, 5, start, 2);
  QX_QUATERNION from, to;
  z4Rotation(&from, 1);
  z4Rotation(&to, d > 0.0f ? 5 : 4);
  gmBossZone4TurnStart(&from, &to, body, &body->turn, 3, frames, 2);
}

// Returns true after both legs, legFrames + 30 calls in all for a positive first leg. The turn
// runs as long as its leg, so the body has its full tilt when the second leg reads its rotation.
bool gmBossZone4BodyLungeStep(gm::boss::CZone4Body* body, GM_BOSS_LUNGE* lunge) {
  gmBossZone4TurnStep(&body->turn, body);
  if (!gmBossZone4MoveStep(body, &body->move)) return false;
  if (lunge->secondLeg) return true;
  lunge->legFrames = lunge->legTwoFrames;
  lunge->secondLeg = 1;
  const float s = lunge->offset > 0.0f ? -1.0f : 1.0f;
  GM_OBJ_WORK* o = body->object;
  const float start[3] = {o->pos.x, o->pos.y, o->pos.z};
  // This leg stops 48 short, so an offset of 100 carries the body on from 36 to 52 while it turns
  // back to row 1.
  const float end[3] = {o->pos.x, gmBossZone4ViewMiddleY() + lunge->offset + 48.0f * s, o->pos.z};
  gmBossZone4MoveStart(end, lunge->legTwoFrames, &body->move, body, 4, start, 2);
  QX_QUATERNION to;
  z4Rotation(&to, 1);
  const QX_QUATERNION from = body->rotation;
  gmBossZone4TurnStart(&from, &to, body, &body->turn, 2, lunge->legTwoFrames, 2);
  return false;
}

// Speeds up to the left until the row's limit, 3 lower when fast: a limit of -1 becomes -4. Going
// back to slow clamps the speed at once.
bool gmBossZone4BodyDriftLeft(gm::boss::CZone4Body* body, int32_t row, bool fast) {
  GM_OBJ_WORK* o = body->object;
  o->accel.x = fast ? -0.15f : -0.1f;
  const float limit = gmBossZone4RowSpeed(row) - (fast ? 3.0f : 0.0f);
  if (o->speed.x <= limit) {
    o->speed.x = limit;
    o->accel.x = 0.0f;
  }
  // True once the body is 128 beyond the view's left edge; its speed then matches the scroll.
  if (o->pos.x <= gmBossZone4ViewLeft() - 128.0f) {
    o->speed.x = gmGmkScroll.speed;
    return true;
  }
  return false;
}
