/*
 * Normalises one vector and gives each of the player's models the same direction, with zero length
 * when there is none.
 */
#include "game/player/draw/gmPlyStretch.h"

#include "game/objects/gmModel.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"

int gmPlyMotionStretch(GM_PLY_WORK* p, const float vec[3], float length) {
  if (!p || !vec) return 0;
  const QX_VECTOR v{vec[0], vec[1], vec[2]};
  int made = 0;
  for (GM_MODEL& m : p->models) {
    QX_VECTOR dir;
    made = qxVecNormalize(&dir, &v);
    m.stretchDir[0] = dir.x;
    m.stretchDir[1] = dir.y;
    m.stretchDir[2] = dir.z;
    // A failed normalise forces 0, whatever length the caller passed.
    m.stretchLength = made ? length : 0.0f;
  }
  return made;
}
