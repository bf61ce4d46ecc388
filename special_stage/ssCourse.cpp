#include "special_stage/ssCourse.h"

#include <cmath>

#include "game/manager/gmGameHooks.h"

namespace {

GM_VEC3 courseSub(const GM_VEC3& a, const GM_VEC3& b) { return GM_VEC3{a.x - b.x, a.y - b.y, a.z - b.z}; }
float courseDot(const GM_VEC3& a, const GM_VEC3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

int32_t ssCourseGetSide(const SS_COURSE_PATH* path, const GM_VEC3* point, GM_VEC3* projection, int32_t* segment) {
  if (!path || !path->points || path->count < 2 || !point) return 0;
  int32_t mode = 0;
  for (int32_t i = 0; i + 1 < path->count; ++i) {
    const GM_VEC3& a = path->points[i];
    const GM_VEC3 d = courseSub(path->points[i + 1], a);
    const float len = std::sqrt(courseDot(d, d));
    if (len == 0.0f) continue;
    const GM_VEC3 u{d.x / len, d.y / len, d.z / len};
    const float t = courseDot(courseSub(*point, a), u);
    if (mode == 0) mode = t < 0.0f ? 2 : 3;
    if ((mode == 2 && t < 0.0f) || (mode == 3 && t > len)) continue;
    // Within the segment: the foot of the perpendicular; the other bound
    // crossed: the segment's start.
    const GM_VEC3 p = (t >= 0.0f && t <= len) ? GM_VEC3{a.x + u.x * t, a.y + u.y * t, a.z + u.z * t} : a;
    if (projection) *projection = p;
    if (segment) *segment = i;
    const GM_VEC3 off = courseSub(*point, p);
    return std::sqrt(courseDot(off, off)) > kSsCourseRadius ? 4 : 1;
  }
  return mode;
}

// The player's course slot stays empty until the special-stage player
// exists: the stand-in's players carry no course record.
void ssCourseGameHooksFill(GM_GAME_HOOKS* h) {
  h->ssCourseGetSide = ssCourseGetSide;
  h->ssCoursePathNext = [](const SS_COURSE_PATH* p) { return p ? p->next : nullptr; };
  h->ssCoursePathEnd = [](const SS_COURSE_PATH* p, int last) {
    return p && p->points && p->count > 0 ? p->points[last ? p->count - 1 : 0] : GM_VEC3{};
  };
}
