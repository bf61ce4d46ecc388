// The zone 3 boss's flying pieces: the shards of its sand blocks and the
// pieces its body throws up on entering. Each is an effect carrying one
// model of the boss set and a random tilt its model matrix turns by every
// frame, from the upright on the frame it is made.
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "graphics/qxMath.h"

namespace {

struct Z3_PIECE_WORK {
  GM_EFF_WORK eff;
  GM_MODEL model;
  QX_QUATERNION spin;
};

}  // namespace

GM_EFF_WORK* gmBossZone3PieceCreate(int32_t model) {
  GM_EFF_WORK* e = gmEffCreate(sizeof(Z3_PIECE_WORK), nullptr);
  if (!e) return nullptr;
  auto* p = reinterpret_cast<Z3_PIECE_WORK*>(e);
  GM_OBJ_WORK* o = &e->obj;
  int32_t n = 0;
  GM_MODEL* set = gmBossModelSet(&n);
  if (set && model >= 0 && model < n) {
    gmObjAttachModel(&p->model, o, &set[model]);
    qxMatrixIdentity(&p->model.postMatrix);
  }
  o->moveFlags |= 0x180;
  o->dispFlags |= 0x400000 | kGmDispPostMatrix;
  gmBossRandomTilt(&p->spin);
  o->main = gmBossZone3PieceSpin;
  return e;
}

void gmBossZone3PieceSpin(GM_OBJ_WORK* piece) {
  if (!piece || !piece->model) return;
  QX_MATRIX r;
  qxMatrixRotationQuat(&r, &reinterpret_cast<Z3_PIECE_WORK*>(piece)->spin);
  qxMatrixMultiply(&piece->model->postMatrix, &piece->model->postMatrix, &r);
}
