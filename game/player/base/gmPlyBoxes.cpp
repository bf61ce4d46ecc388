/*
 * Sets the extents, flags and strengths of a player's attack, touch and body boxes, and tests an
 * attack box along the last movement. The special shapes first call gmPlySetAttackBox and then
 * overwrite its standard extent, so that order must stay. The reset functions put the standard
 * values back.
 */
#include "game/player/base/gmPlyBoxes.h"

#include "game/objects/gmHitBox.h"

// The z range is fixed at -500 to 500, so boxes at similar depth meet whatever their x and y size.
void gmPlyBoxExtent(GM_HIT_BOX* b, int16_t x0, int16_t x1, int16_t y0, int16_t y1) {
  b->xMin = x0;
  b->xMax = x1;
  b->yMin = y0;
  b->yMax = y1;
  b->zMin = -500;
  b->zMax = 500;
}

// Clears the marks of earlier hits so that the box can hit again, unless kGmHitOnce is set.
void gmPlySetAttackBox(GM_PLY_WORK* p) {
  GM_HIT_BOX* b = &p->box[kGmPlyBoxAttack];
  gmPlyBoxExtent(b, -16, 16, -19, 13);
  b->flags |= kGmHitActive;
  if (!(b->flags & kGmHitOnce)) b->flags &= ~(kGmHitWasHit | kGmHitHasHit);
}

void gmPlyAttackBoxOff(GM_PLY_WORK* p) {
  gmPlyBoxExtent(&p->box[kGmPlyBoxAttack], -16, 16, -19, 13);
  p->box[kGmPlyBoxAttack].flags &= ~kGmHitActive;
}

void gmPlySetAttackBoxWide(GM_PLY_WORK* p) {
  gmPlySetAttackBox(p);
  if (p->status & kGmPlyStSuper) gmPlyBoxExtent(&p->box[kGmPlyBoxAttack], -32, 32, -51, 13);
}

// Outside these states nothing changes, not even a box set before.
void gmPlySetCoopStrikeBox(GM_PLY_WORK* p) {
  if (!((p->state >= 52 && p->state <= 55) || (p->state >= 77 && p->state <= 97))) return;
  gmPlySetAttackBox(p);
  gmPlyBoxExtent(&p->box[kGmPlyBoxAttack], -20, 20, -27, 13);
  p->box[kGmPlyBoxTouch].strength = 0;
  p->box[kGmPlyBoxTouch].resistance = 4;
}

void gmPlyResetCoopBoxes(GM_PLY_WORK* p) {
  gmPlyAttackBoxOff(p);
  p->box[kGmPlyBoxTouch].strength = 2;
  p->box[kGmPlyBoxTouch].resistance = 1;
}

void gmPlySetTornadoBoxes(GM_PLY_WORK* p) {
  if (p->state != 154) return;
  gmPlySetAttackBox(p);
  p->mode |= kGmPlyMdTornadoBoxes;
  gmPlyBoxExtent(&p->box[kGmPlyBoxAttack], 0, 80, -51, 45);
  GM_HIT_BOX& touch = p->box[kGmPlyBoxTouch];
  gmPlyBoxExtent(&touch, 0, 80, -51, 45);
  touch.strength = 0;
  touch.resistance = 4;
}

// The reset does not touch the extent of the touch box, so it is restored here.
void gmPlyEndTornadoBoxes(GM_PLY_WORK* p) {
  gmPlyResetCoopBoxes(p);
  gmPlyBoxExtent(&p->box[kGmPlyBoxTouch], -8, 8, -19, 13);
  p->mode &= ~kGmPlyMdTornadoBoxes;
}

void gmPlySetBodyResistance(GM_PLY_WORK* p) {
  p->box[kGmPlyBoxBody].resistance = (p->status & kGmPlyStSuper) ? 4 : 1;
}

namespace {

// Edges that just touch count as overlap.
bool plyBoxesOverlap(const GM_HIT_BOX& a, const float ao[3], const GM_HIT_BOX& b, const float bo[3]) {
  return ao[0] + a.xMin <= bo[0] + b.xMax && bo[0] + b.xMin <= ao[0] + a.xMax && ao[1] + a.yMin <= bo[1] + b.yMax &&
         bo[1] + b.yMin <= ao[1] + a.yMax && ao[2] + a.zMin <= bo[2] + b.zMax && bo[2] + b.zMin <= ao[2] + a.zMax;
}

void plyBoxOrigin(const GM_HIT_BOX& b, const GM_VEC3& ownerPos, float out[3]) {
  const bool absolute = (b.flags & kGmHitAbsolute) != 0;
  out[0] = (absolute ? 0.0f : ownerPos.x) + b.offset[0];
  out[1] = (absolute ? 0.0f : ownerPos.y) + b.offset[1];
  out[2] = (absolute ? 0.0f : ownerPos.z) + b.offset[2];
}

}  // namespace

// Tries the standard box at pos and at seven steps back toward prevPos, which itself is not
// reached: a move of 64 is tested every 8 units.
int gmPlyAttackSweep(GM_HIT_BOX* box, GM_HIT_BOX* other) {
  if (!box || !other || !box->owner || !other->owner) return 0;
  const GM_HIT_BOX saved = *box;
  GM_OBJ_WORK* o = box->owner;
  gmPlyBoxExtent(box, -16, 16, -19, 13);
  float oo[3];
  plyBoxOrigin(*other, other->owner->pos, oo);
  int hit = 0;
  for (int k = 0; k < 8 && !hit; ++k) {
    const float t = static_cast<float>(k) * 0.125f;
    const GM_VEC3 at{o->pos.x + (o->prevPos.x - o->pos.x) * t, o->pos.y + (o->prevPos.y - o->pos.y) * t,
                     o->pos.z + (o->prevPos.z - o->pos.z) * t};
    float bo[3];
    plyBoxOrigin(*box, at, bo);
    hit = plyBoxesOverlap(*box, bo, *other, oo) ? 1 : 0;
  }
  // The old extent returns, but the box stays active whether it hit or not.
  const uint32_t flags = box->flags | kGmHitActive;
  *box = saved;
  box->flags = flags;
  return hit;
}
