// The online co-op screen-edge hold: each player not followed by the camera
// is kept inside the shared view, with a lag worked off 2 units a frame, and
// a player squeezed out is sent next to its partner.
#include <algorithm>
#include <cmath>

#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyState.h"

namespace {

// Contact bits that pin a player at an edge, by ground quarter and edge
// (0 left, 1 right): {when the quarter's facing bit is set, when clear}.
// Even quarters read the facing-left bit, odd ones the flipped bit.
constexpr uint32_t kEdgePin[4][2][2] = {
    {{0x8, 0x4}, {0x4, 0x8}},
    {{0x1, 0x2}, {0x2, 0x1}},
    {{0x4, 0x8}, {0x8, 0x4}},
    {{0x2, 0x1}, {0x1, 0x2}},
};

}  // namespace

bool gmPlyEdgePinned(const GM_OBJ_WORK& o, int q, int edge) {
  const bool bit = (o.dispFlags & ((q & 1) ? kGmDispMirrorY : kGmDispMirrorX)) != 0;
  return (o.moveFlags & kEdgePin[q & 3][edge & 1][bit ? 0 : 1]) != 0;
}

namespace {

// The step toward the limit d away (d > 0), with the lag worked off by at
// most 2 a frame; any growth of the gap is added at once.
float edgeStep(float d, float& lag) {
  if (lag <= 0.0f) {
    lag = 0.0f;
    return d;
  }
  const float extra = d > lag ? d - lag : 0.0f;
  if (d < lag) lag = d;
  if (lag <= 2.0f) {
    const float s = extra + lag;
    lag = 0.0f;
    return s;
  }
  lag -= 2.0f;
  return extra + 2.0f;
}

// The camera's unrolled frame around (cx, cy), y negated; turn by -r into
// it and by +r back.
void edgeTurn(float& x, float& y, float cx, float cy, uint16_t r) {
  float u = x - cx;
  float v = -(y - cy);
  gmRotate2D(&u, &v, r);
  x = u + cx;
  y = cy - v;
}

void edgeTurnDisp(float& x, float& y, uint16_t r) {
  float v = -y;
  gmRotate2D(&x, &v, r);
  y = -v;
}

}  // namespace

void gmPlyEdgeHold(GM_PLY_WORK* p) {
  if (gmStageIsCampaign() || gmOnlinePlay != 1 || p->slot > 1) return;
  if ((p->status & (kGmPlyStCarried | kGmPlyStActDone)) || (p->mode & 0x200000u) || (p->extra & 0x800u)) return;
  if (p->state >= 46 && p->state <= 51) return;
  const int32_t follow = gmCameraMgr.followChoice;
  if (follow == p->slot) return;
  GM_PLY_WORK* other = gmPlyOtherPlayer(p);
  if (!other) return;
  GM_OBJ_WORK& o = p->obj;
  const float X = gmScrollOriginX();
  const float Y = gmScrollOriginY();
  const float w0 = gmCameraViewWidth();
  const float h0 = gmCameraViewHeight();
  const float w = std::max(gmCameraViewWidthZoomed(), w0);
  const float h = std::max(gmCameraViewHeightZoomed(), h0);
  const float mapL = float(gmMapBounds().left);
  const float mapT = float(gmMapBounds().top);
  const float mapR = float(gmMapBounds().right);
  const float cx = X + w0 / 2.0f;
  const float cy = Y + h0 / 2.0f;
  const float dx = (w - w0) / 2.0f;
  const float dy = (h - h0) / 2.0f;
  // The margins shrink to the distance from the map's bounds.
  const float leftLimit = mapL + 40.0f < X ? X + 40.0f : X + (X - mapL);
  const float rightLimit = mapR - 40.0f > X + w0 ? (X + w0) - 40.0f : (X + w0) - (mapR - (X + w0));
  const float topLimit = mapT + 40.0f < Y ? Y + 30.0f : Y + (Y - mapT) * 30.0f / 40.0f;
  const float left1 = X - 15.0f - dx, left2 = X - 24.0f - dx;
  const float right1 = X + w0 + 15.0f + dx, right2 = X + w0 + 24.0f + dx;
  const float top1 = Y - 15.0f - dy, top2 = Y - 24.0f - dy;
  const float bottom = Y + h0 + 15.0f + dy;

  const GM_CAMERA* cam = gmCameraGet(gmObjSys.camIndex);
  const uint16_t roll = cam ? uint16_t(cam->roll) : 0;
  float x = o.pos.x, y = o.pos.y;
  float dispX = o.moveDisp.x, dispY = o.moveDisp.y;
  float ox = other->obj.pos.x, oy = other->obj.pos.y;
  if (roll != 0) {
    edgeTurn(x, y, cx, cy, uint16_t(-roll));
    edgeTurn(ox, oy, cx, cy, uint16_t(-roll));
    edgeTurnDisp(dispX, dispY, uint16_t(-roll));
  }
  const int q = ((o.angle[2] + 0x2000) >> 14) & 3;
  bool squeezed = false, movedX = false, movedY = false;

  // Horizontal edges; the left one first, the right only when it did not act.
  const int32_t lock = gmCameraMgr.lockMode;
  bool useLeft = true, useRight = true;
  if (lock == 0 && follow == -1) {
    useLeft = gmCameraEdgeLockXOther() != 0;
    useRight = gmCameraEdgeLockX() != 0;
  }
  float& lagX = p->edgeLag[0];
  bool acted = false;
  for (int edge = 0; edge < 2 && !acted; ++edge) {
    // Mirrored for the right edge, so that inward is always +.
    const float s = edge == 0 ? 1.0f : -1.0f;
    const float limit = edge == 0 ? leftLimit : rightLimit;
    const float near = edge == 0 ? left1 : right1;
    const float far = edge == 0 ? left2 : right2;
    if (!(edge == 0 ? useLeft : useRight) || !(s * x < s * limit)) continue;
    acted = true;
    p->mode |= kGmPlyMdEdgeHeld;
    if (gmPlyEdgePinned(o, q, edge) || s * x < s * far) {
      squeezed = true;
      // Still short of the near outer bound: the lag is recorded too (the
      // right bound itself counts as short of it).
      if (edge == 0 ? x > near : x <= near) lagX = limit - x;
    } else if (s * x < s * near) {
      lagX = limit - x;
    } else {
      float lag = s * lagX;
      const float step = s * edgeStep(s * (limit - x), lag);
      lagX = s * lag;
      x += step;
      dispX += step;
      movedX = true;
    }
  }
  if (!acted) lagX = 0.0f;

  // Vertical: the top edge holds the upper player, the bottom one squeezes
  // the lower player the camera does not follow.
  const bool followed = follow == -1 ? !gmCameraEdgeLockY() : follow == p->slot;
  float& lagY = p->edgeLag[1];
  if ((followed && lock != 2) || y <= oy) {
    const bool top = (follow == -1 && gmCameraEdgeLockYOther()) || (follow != -1 && follow != p->slot);
    if (!top) {
      lagY = 0.0f;
    } else if (y < oy && y < topLimit) {
      p->status |= kGmPlyStEdgePushed;
      if (gmPlyEdgePinned(o, q + 1, 1) || y < top2) {
        if (y > top1) lagY = topLimit - y;
        else squeezed = true;
      } else if (y < top1) {
        lagY = topLimit - y;
      } else {
        const float step = edgeStep(topLimit - y, lagY);
        y += step;
        dispY += step;
        movedY = true;
      }
      if (!gmObjGet(p->holder) && !(o.moveFlags & kGmMoveKeepSpeed)) {
        if (!(o.moveFlags & kGmMoveNoGroundXY) && qxSinAngle(o.angle[2]) * o.groundSpeed < 0.0f) o.groundSpeed = 0.0f;
        if (o.speed.y < 0.0f) o.speed.y = 0.0f;
      }
    }
  } else {
    if (y > bottom) {
      squeezed = true;
      p->status |= kGmPlyStEdgePushed;
    }
    lagY = 0.0f;
  }

  if (roll == 0) {
    if (movedX) o.pos.x = x, o.moveDisp.x = dispX;
    if (movedY) o.pos.y = y, o.moveDisp.y = dispY;
  } else if (movedX || movedY) {
    edgeTurn(x, y, cx, cy, roll);
    edgeTurnDisp(dispX, dispY, roll);
    o.pos.x = x, o.pos.y = y;
    o.moveDisp.x = dispX, o.moveDisp.y = dispY;
  }

  if (squeezed && !(p->mode & 0x100000u) && !gmPlyIsCarried(other) && other->state != 73) {
    p->mode |= 0x100000u;
    if (p->status & kGmPlyStSuper) gmPlyRevertForm(p);
    gmPlyChangeState(p, 31);
  }
}
