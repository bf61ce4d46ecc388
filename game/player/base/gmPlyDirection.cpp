/*
 * Copies one unit vector and its magnitude into all of a player's direction slots, testing the
 * length first so a zero vector never divides by zero.
 */
#include "game/player/base/gmPlyDirection.h"

#include <cmath>

#include "game/player/base/gmPlyWork.h"

void gmPlySetDirection(GM_PLY_WORK* player, const GM_VEC3* vec, float magnitude) {
  const float length = std::sqrt(vec->x * vec->x + vec->y * vec->y + vec->z * vec->z);
  GM_PLY_DIRECTION d{};
  if (length > 0.0f) d = GM_PLY_DIRECTION{GM_VEC3{vec->x / length, vec->y / length, vec->z / length}, magnitude};
  for (GM_PLY_DIRECTION& slot : player->direction) slot = d;
}
