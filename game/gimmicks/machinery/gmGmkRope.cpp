/*
 * Simulates a swinging rope with integer angles, where 0x4000 is a quarter turn. word[1] holds the
 * amplitude, signed toward the side the rope is heading for, and word[2] the angle; each step
 * moves the angle toward the amplitude, and passing it flips the sign with a small loss.
 * gmGmkRopeGrab starts one frame of SwingFirst, which hands over to Swing; a jump or a lost rider
 * leads to Free, where the swing dies down. The rider is placed from the matrix that the rope's
 * draw left in node.
 */
#include "game/gimmicks/machinery/gmGmkRope.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/manager/play/gmPadVib.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmModelNode.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxModelFormat.h"
#include "shell/gmMathUtil.h"

namespace {

constexpr int32_t kRopeQuarter = 0x4000;
constexpr int32_t kRopeBigSwing = 1792;
constexpr int32_t kRopeDecay = 48;
constexpr int32_t kRopeRest = 208;
constexpr uint32_t kRopeCountMask = 0xFF;
constexpr uint32_t kRopeNoJumpFrames = 0xA;
constexpr int32_t kRopeTurnFrame = 34;
constexpr int32_t kRopeRiderSwing = 129, kRopeRiderHang = 130;
constexpr int32_t kRopeMaxDistance = 96;
constexpr uint16_t kRopeJumpButtons = 0x3000;

int8_t ropeByte6(const GM_GMK_ROPE* w) { return w->so.rec ? int8_t(w->so.rec->param[0]) : 0; }
// word[0] is shared: the upper half holds the rope's kind, the low byte the frames left before a
// jump is allowed.
int32_t ropeIndex(const GM_OBJ_WORK* o) { return int32_t(o->word[0].u >> 16); }
int32_t& ropeA(GM_OBJ_WORK* o) { return o->word[1].i; }
int32_t& ropeT(GM_OBJ_WORK* o) { return o->word[2].i; }
uint32_t ropeCount(const GM_OBJ_WORK* o) { return o->word[0].u & kRopeCountMask; }

bool ropeBig(int32_t a, int32_t t) { return std::abs(a) >= kRopeBigSwing || std::abs(t) >= kRopeBigSwing; }

// A motion frame of the rope model's current motion, with its first and
// last frame; false without a motion.
bool ropeMotionFrames(const GM_OBJ_WORK* o, float* first, float* last) {
  if (!o->model || !o->model->motion) return false;
  const int32_t id = int32_t(o->model->motionId[0]);
  *first = kyMotionFirstFrame(o->model->motion, id);
  *last = kyMotionLastFrame(o->model->motion, id);
  return true;
}

float riderFirstFrame(const GM_PLY_WORK* p) {
  const GM_MODEL* m = p->group[0];
  if (!m || !m->motion) return 0.0f;
  return kyMotionFirstFrame(m->motion, int32_t(m->motionId[0]));
}
float& riderFrame(GM_PLY_WORK* p) {
  // A rider without a model gets this shared dummy, so callers can write the frame without a test.
  static float none = 0.0f;
  GM_MODEL* m = p->group[0];
  return m ? m->motionFrame[0] : none;
}

// The model's node hook (game thread, every posed draw).
void ropeNodeHook(KY_MOTION* motion, QX_OBJECT* obj, void* arg) {
  auto* w = static_cast<GM_GMK_ROPE*>(arg);
  // The pose is recorded while someone hangs on; without a rider the last matrix stays.
  if (gmObjGet(w->rider)) gmModelNodePosed(&w->node, motion, obj, kGmGmkRopeHoldNode);
}

// Gives ropeHoldRider a usable matrix before the first recorded pose. The matrix has y pointing
// up, so y changes sign here and again when the rider is placed.
void ropeNodeAtRest(GM_GMK_ROPE* w) {
  qxMatrixIdentity(&w->node);
  w->node.m[12] = w->so.obj.pos.x;
  w->node.m[13] = -w->so.obj.pos.y;
  w->node.m[14] = w->so.obj.pos.z;
}

void ropeSetBox(GM_GMK_ROPE* w, int32_t index) {
  const int16_t len = int16_t(gmGmkRopeLength(ropeByte6(w)));
  GM_HIT_BOX& b = w->so.box[2];
  // Kinds 1 and 2 stretch to the left and right of the pivot, the default hangs down. A byte of 50
  // gives a length of 96, so the hanging box spans y -32 to 64.
  switch (index) {
    case 1: gmHitBoxSet(&b, int16_t(-len), -48, 0, -16, -500, 500); break;
    case 2: gmHitBoxSet(&b, 0, -48, len, -16, -500, 500); break;
    default: gmHitBoxSet(&b, -32, -32, 32, int16_t(len - 32), -500, 500); break;
  }
  b.flags = (b.flags & ~kGmHitWasHit) | kGmHitActive | kGmHitOnce;
  b.guardMask = 0xFFFE;
  b.resistance = 1;
  b.onDefence = gmGmkRopeGrab;
}

void ropeDraw(GM_OBJ_WORK* o) {
  float first = 0.0f, last = 0.0f;
  // The frame follows from the angle, so the motion itself need not play.
  if (ropeMotionFrames(o, &first, &last)) o->model->motionFrame[0] = gmGmkRopeFrame(ropeT(o), first, last);
  gmObjDraw(o);
}

// Amplitude and angle stay as they are, so the rope swings on from where the rider left it.
void ropeLetGo(GM_GMK_ROPE* w) {
  w->so.obj.main2 = gmGmkRopeFree;
  w->rider = {};
}

// Turning point: the rider's motion frame at the end of the swing.
void ropeTurnFrame(GM_PLY_WORK* p, int32_t t) {
  const float first = riderFirstFrame(p);
  const bool left = gmPlyFacingLeft(p);
  if (t < 0) riderFrame(p) = left ? first : float(kRopeTurnFrame);
  if (t > 0) riderFrame(p) = left ? float(kRopeTurnFrame) : first;
  // Releases the motion that ropeRiderMotion held while it waited for this turn.
  p->obj.dispFlags &= ~kGmDispHeld;
}

// The amplitude's decay toward 0 with its turning points against angle t.
// True when a turning point was passed.
bool ropeDecay(int32_t& a, int32_t t) {
  if (a > 0) {
    a -= kRopeDecay;
    // An amplitude of 4096 drops to 4048; an angle of 4100 has passed that, so the amplitude
    // becomes -4048 and the rope heads back. The clamp keeps the new swing within a quarter turn,
    // however hard it was pumped.
    const int32_t lim = std::clamp(a, 0, kRopeQuarter);
    if (t >= lim) {
      a = -lim;
      return true;
    }
  } else if (a < 0) {
    a += kRopeDecay;
    const int32_t lim = std::clamp(a, -kRopeQuarter, 0);
    if (t <= lim) {
      a = -lim;
      return true;
    }
  }
  return false;
}

void ropeRiderMotion(GM_PLY_WORK* p, int32_t a, int32_t t, int32_t stick) {
  if (ropeBig(a, t)) {
    if (p->motion == kRopeRiderHang) {
      gmGmkPly().setMotion(p, kRopeRiderSwing);
      p->obj.dispFlags |= kGmDispLoop;
      return;
    }
    const float f = riderFrame(p);
    const bool left = gmPlyFacingLeft(p);
    const bool pos = a > 0 && t > 0, neg = a < 0 && t < 0;
    // Which side of frame 34 counts as passed depends on the facing and the swing direction. Once
    // there, the motion is held until ropeTurnFrame sets it for the way back.
    const bool passed = left ? ((pos && f > kRopeTurnFrame) || (neg && f < kRopeTurnFrame))
                             : ((pos && f < kRopeTurnFrame) || (neg && f > kRopeTurnFrame));
    if (passed) p->obj.dispFlags |= kGmDispHeld;
  } else if (p->motion != kRopeRiderHang && std::abs(stick) < kRopeRest) {
    // A small swing goes back to hanging when the stick is near its centre; a rider still pushing
    // keeps the swing motion.
    gmGmkPly().setMotion(p, kRopeRiderHang);
    p->obj.dispFlags |= kGmDispLoop;
  }
}

void ropeHoldRider(GM_GMK_ROPE* w, GM_PLY_WORK* p) {
  const KY_MATRIX& n = w->node;
  const bool left = gmPlyFacingLeft(p);
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  // The rope turns about z and the rider's pose about x, so the cosine entries go to 5 and 10 and
  // the sine entries to 6 and 9. A rope at rest gives the identity; facing left flips the sines.
  m.m[5] = n.m[5];
  m.m[6] = n.m[4];
  m.m[9] = n.m[1];
  m.m[10] = n.m[0];
  QX_MATRIX r;
  gmMatRotationOnly(&m, &r);
  if (left) {
    r.m[6] = -r.m[6];
    r.m[9] = -r.m[9];
  }
  p->poseMatrix = r;
  // The grip moves 6 a frame until the distance is 96. h falls from 15 at distance 0 through 5 at
  // 48 to -5 at 96, measured along the rope's own y axis.
  w->distance = std::min(w->distance + 6, kRopeMaxDistance);
  const float h = 15.0f - 20.0f * float(w->distance) / float(kRopeMaxDistance);
  p->obj.pos.x = n.m[12] + h * n.m[4];
  p->obj.pos.y = h * n.m[5] - n.m[13];
  p->obj.pos.z = n.m[14] + (left ? 5.0f : -5.0f);
  p->action |= kGmPlyAcPose;
}

// Jump off: 1 when the rider left.
int ropeJumpOff(GM_GMK_ROPE* w, GM_PLY_WORK* p) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (ropeCount(o) > 0 || !(p->pressed & kRopeJumpButtons)) return 0;
  GM_OBJ_WORK& po = p->obj;
  po.dispFlags &= ~kGmDispHeld;
  // The rope no longer turns the rider's drawing: left set, the flag would
  // freeze the rider in the rope's last pose.
  p->action &= ~kGmPlyAcPose;
  po.groundSpeed = 0.0f;
  po.speed.x = po.speed.y = 0.0f;
  po.angle[2] = 0;
  po.accel = GM_VEC3{};
  float x = 0.0f, y = 0.0f;
  gmGmkRopeJumpSpeed(ropeA(o), ropeT(o), ropeByte6(w), &x, &y);
  // gmGmkRopeJumpSpeed gives y as positive upward while the object's y grows downward, hence the
  // sign.
  gmGmkPly().launch(p, x, -y, 1);
  gmGmkPly().switchState(p, 17);
  ropeLetGo(w);
  return 1;
}

// The swing frame; `first` runs the grab frame's subset.
void ropeSwing(GM_OBJ_WORK* o, bool first) {
  GM_GMK_ROPE* w = gmGmkWork<GM_GMK_ROPE>(o);
  GM_PLY_WORK* lead = gmPlyOfSlot(0);
  GM_OBJ_WORK* ro = gmObjGet(w->rider);
  GM_PLY_WORK* p = ro ? gmPlyWork(ro) : nullptr;
  // The lead is checked as well as the rider, and losing either ends the ride. p may be null here,
  // and a remaining rider must lose the pose flag or he would keep the rope's last pose.
  if (!lead || !p || (lead->status & kGmPlyStCarried) || lead->state == 22) {
    ropeLetGo(w);
    if (p) p->action &= ~kGmPlyAcPose;
    return;
  }
  if (first) {
    // Blocks the jump at first: Swing counts the 10 down and allows it in the frame that reaches
    // 0. Since the count stops at 0, the decrement does not borrow from the kind in the upper
    // half.
    o->word[0].u |= kRopeNoJumpFrames;
  } else if (ropeCount(o) > 0) {
    --o->word[0].u;
  }
  if (ropeJumpOff(w, p)) return;
  int32_t& a = ropeA(o);
  int32_t& t = ropeT(o);
  const int32_t s = gmPlyStickStrength(p);
  if (!first) {
    // The sign of the amplitude picks the pump. At 0 both are asked, so the stick can start a
    // resting rope either way: a push forward leaves the back pump at 0, and the forward pump then
    // gives 1792.
    bool forward = a > 0;
    if (a <= 0) {
      a = gmGmkRopePumpBack(a, t, s);
      forward = a >= 0;
    }
    if (forward) a = gmGmkRopePumpForward(a, t, s);
  }
  t = gmGmkRopeStep(a, t);
  if (ropeDecay(a, t)) ropeTurnFrame(p, t);
  if (!first) ropeRiderMotion(p, a, t, s);
  // gmGmkRopeStep moves the angle by about 96 even at rest, so without this cut-off the rope would
  // go on trembling.
  if (std::abs(a) < kRopeRest && std::abs(t) < kRopeRest) a = t = 0;
  ropeHoldRider(w, p);
  if (first) o->main2 = gmGmkRopeSwing;
}

}  // namespace

int32_t gmGmkRopeLength(int8_t byte6) { return int32_t((float(byte6) / 100.0f + 1.0f) * 64.0f); }

int32_t gmGmkRopeModel(int8_t byte6) {
  // The model numbers do not follow the length: values from 20 to 49 take model 2, and from 50 on
  // model 1.
  if (byte6 < 20) return 0;
  return byte6 < 50 ? 2 : 1;
}

int32_t gmGmkRopeStep(int32_t a, int32_t t) {
  // Slow near the turning points and fast in the middle. With an amplitude of 4096 the step is
  // about 96 at angle -4096 and about 480 at 0; the cap of 0.55 limits it to about 1152. As it
  // does not shrink to 0, the angle gets past the amplitude and ropeDecay can see the turn.
  float c = float(std::abs(a) - std::abs(t)) / 20480.0f;
  c = std::min(std::fabs(c), 0.55f);
  const int32_t d = int32_t((c + 0.05f) * 1920.0f);
  return a < t ? t - d : t + d;
}

float gmGmkRopeFrame(int32_t angle, float first, float last) {
  const float t = float(std::clamp(angle, -kRopeQuarter, kRopeQuarter));
  const float d = last - first;
  // With frames 0 to 60 the hanging rope shows frame 30, a quarter turn one way 15 and the other
  // way 45.
  return d * 0.5f - d * (t / 16384.0f) * 0.25f;
}

int32_t gmGmkRopePumpBack(int32_t a, int32_t t, int32_t s) {
  // In a big swing a push along with it adds 132, more than the 48 lost to decay, while a push
  // against it takes off 31. A small swing gets a start of 1792 instead. gmGmkRopePumpForward is
  // the mirror image.
  if (ropeBig(a, t)) {
    if (a >= 0 || s == 0) return a;
    return a + (s < 0 ? -132 : 31);
  }
  return s >= 0 ? a : a - kRopeBigSwing;
}

int32_t gmGmkRopePumpForward(int32_t a, int32_t t, int32_t s) {
  if (ropeBig(a, t)) {
    if (a <= 0 || s == 0) return a;
    return a + (s > 0 ? 132 : -31);
  }
  return s <= 0 ? a : a + kRopeBigSwing;
}

void gmGmkRopeJumpSpeed(int32_t a, int32_t t, int8_t byte6, float* x, float* y) {
  const float k = float(byte6) / 10000.0f + 1.0f;
  *x = 0.8f * float(a) * k;
  *y = 2.3f * float(std::abs(t)) * k;
  // A resting rope throws the rider straight up, and so does one whose angle and amplitude lie on
  // opposite sides with a sum of 1792 or more, such as 4096 and -1000. With 2000 and -1900 the sum
  // is 100, and the sideways speed is reversed instead.
  if ((a == 0 && t == 0) || ((a < 0) != (t < 0) && a != 0 && t != 0 && std::abs(a + t) >= kRopeBigSwing)) {
    *x = 0.0f;
    *y = 4.0f;
  } else if (a != 0 && t != 0 && (a < 0) != (t < 0)) {
    *x = -*x;
  }
}

GM_OBJ_WORK* gmGmkRopeCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const int32_t type = rec ? int32_t(rec->type) : -1;
  // A null record gives type -1 and is turned away here, so rec can be read without a test below.
  if (type < kGmGmkRopeTypeHang || type > kGmGmkRopeTypeRight) return nullptr;
  const int32_t index = type - kGmGmkRopeTypeHang;
  GM_GMK_CREATE c;
  c.dispSet = 0x400000;
  GM_GMK_ROPE* w = gmGmkCreate<GM_GMK_ROPE>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  const int8_t b6 = int8_t(rec->param[0]);
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkRopeModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, gmGmkRopeModel(b6), -1)) {
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkRopeMotionSlot)) gmModelLoadMotion(nullptr, m, 0, 0, slot, nullptr, 0, 64, 16);
    m->preDrawCb = ropeNodeHook;
    m->preDrawArg = w;
    // Raised by the model's base length, scaled by the rope's length value.
    if (m->modelObj) o->pos.y -= m->modelObj->sphereRadius * float(b6) / 30.0f;
  }
  ropeSetBox(w, index);
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  if (o->model) o->model->flags |= 0x20;
  gmGmkSetMotion(o, 0, false);
  // ropeDraw sets the frame from the angle, so the motion is held instead of looping.
  o->dispFlags = (o->dispFlags & ~(kGmDispLoop | kGmDispEnded)) | kGmDispHeld;
  o->word[0].u |= uint32_t(index) << 16;
  // Side ropes start level, a quarter turn out, and having no second main callback they stay there
  // until gmGmkRopeGrab.
  const int32_t start = index == 1 ? -kRopeQuarter : (index == 2 ? kRopeQuarter : 0);
  ropeA(o) = start;
  ropeT(o) = start;
  o->main2 = nullptr;
  o->draw = ropeDraw;
  // Comes after pos.y was raised, so the matrix holds the final height.
  ropeNodeAtRest(w);
  return o;
}

void gmGmkRopeGrab(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  if (!o || !po || po->kind != kGmObjKindPlayer) return;
  GM_PLY_WORK* p = gmPlyWork(po);
  if (p->state == 107) return;
  GM_GMK_ROPE* w = gmGmkWork<GM_GMK_ROPE>(o);
  if (p->state == 19) {
    const GM_PAD_VIB_REQUEST q{kGmPadVibConstant, 30.0f, 0.0f, 0.0f, 0.0f, 0x2000, 0x2000, 0};
    gmPadVibStart(0, q);
  }
  gmGmkPly().holdStill(p, o);
  o->main2 = gmGmkRopeSwingFirst;
  w->rider = gmObjHandle(po);
  const int32_t index = ropeIndex(o);
  int32_t a = ropeT(o);
  if (index == 0) {
    a = int32_t(po->speed.x * 0.25f);
    const int32_t vy = int32_t(std::fabs(po->speed.y) * 0.25f);
    if (a > 240) a += vy;
    if (a < -240) a -= vy;
    a = std::clamp(a, -kRopeQuarter, kRopeQuarter);
  }
  // Where along the rope the hands took hold: downward from the top of the box for a hanging rope,
  // sideways from the pivot for the others. A player on the other side of that point counts as 0.
  w->distance = 0;
  if (index == 0) {
    const int16_t top = int16_t(o->pos.y - 32.0f), py = int16_t(po->pos.y);
    if (top < py) w->distance = py - top;
  } else if (index == 1 && po->pos.x < o->pos.x) {
    w->distance = int32_t(o->pos.x - po->pos.x);
  } else if (index == 2 && o->pos.x < po->pos.x) {
    w->distance = int32_t(po->pos.x - o->pos.x);
  }
  ropeA(o) = a;
  // Once grabbed, a side rope swings down and hangs, so it gets the hanging box too.
  ropeSetBox(w, 0);
  // Cleared after the amplitude was worked out, which for a hanging rope needs the player's speed.
  po->groundSpeed = 0.0f;
  po->speed.x = po->speed.y = 0.0f;
  po->angle[2] = 0;
}

void gmGmkRopeSwingFirst(GM_OBJ_WORK* o) { ropeSwing(o, true); }
void gmGmkRopeSwing(GM_OBJ_WORK* o) { ropeSwing(o, false); }

void gmGmkRopeFree(GM_OBJ_WORK* o) {
  int32_t& a = ropeA(o);
  int32_t& t = ropeT(o);
  // The turning point is tested against the angle from before the step, and rest is judged before
  // it as well. At 0 and 0 the step moves the angle to about 96, and the last line puts it back to
  // 0.
  const int32_t before = t;
  const bool rest = std::abs(a) < kRopeRest && std::abs(t) < kRopeRest;
  t = gmGmkRopeStep(a, t);
  ropeDecay(a, before);
  if (rest) a = t = 0;
}
