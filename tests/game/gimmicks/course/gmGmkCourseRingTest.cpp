// The course ring: the face rule of the pass-through test, and collection in
// the gimmick test world (once, slot 0 first, inert afterwards).
#include <gtest/gtest.h>

#include "game/gimmicks/course/gmGmkCourseRing.h"
#include "tests/support/worlds/gmGmkWorld.h"

namespace gmktest {
namespace {

constexpr uint16_t kExtent[3] = {20, 20, 20};

QX_MATRIX identity() {
  QX_MATRIX m;
  qxMatrixIdentity(&m);
  return m;
}

TEST(GmkCourseRingRulesTest, FacesCountedUnderTheReachRule) {
  // Half extents 10: a face counts while the player is no further than 13
  // beyond its plane along the line from the centre; the y axis is the
  // matrix's image of (0, -1, 0).
  const struct {
    const char* name;
    GM_VEC3 at;
    int32_t faces;
  } cases[] = {
      {"at the centre: every o is 0", {0, 0, 0}, 0},
      {"on one axis: one face", {0, 0, 5}, 1},
      {"inside, one corner's three faces", {3, -3, 3}, 3},
      {"beyond the faces, still within reach", {12, -12, 12}, 3},
      {"beyond the reach", {20, -20, 20}, 0},
      {"the other corner", {-3, 3, -3}, 3},
      {"a vanishing offset along x counts", {0.00005f, -3, 3}, 3},
  };
  const QX_MATRIX m = identity();
  for (const auto& c : cases) {
    EXPECT_EQ(gmGmkCourseRingFaces(m, GM_VEC3{100, 200, 300}, kExtent,
                                   GM_VEC3{100 + c.at.x, 200 + c.at.y, 300 + c.at.z}),
              c.faces)
        << c.name;
  }
  // Turned a quarter about z, the axes turn with it: (1, 0, 0) becomes
  // (0, 1, 0) and (0, -1, 0) becomes (1, 0, 0).
  QX_MATRIX turned = identity();
  turned.m[0] = 0.0f;
  turned.m[1] = 1.0f;
  turned.m[4] = -1.0f;
  turned.m[5] = 0.0f;
  EXPECT_EQ(gmGmkCourseRingFaces(turned, GM_VEC3{}, kExtent, GM_VEC3{3, 3, 3}), 3);
  EXPECT_EQ(gmGmkCourseRingFaces(turned, GM_VEC3{}, kExtent, GM_VEC3{0, 0, 5}), 1);
}

class GmkCourseRingTest : public GmkWorld {};

TEST_F(GmkCourseRingTest, CollectedOnceThenInert) {
  begin(4);
  const GM_VEC3 at{900.0f, 1100.0f, 0.0f};
  GM_OBJ_WORK* ring = gmGmkCourseRingCreate(at, identity());
  ASSERT_NE(ring, nullptr);
  const GM_OBJ_HANDLE h = gmObjHandle(ring);
  EXPECT_EQ(ring->flags & 0x28000000u, 0x28000000u) << "the ring owns its copy of the model";
  // A player exactly at the centre does not collect it.
  put(0, at.x, at.y);
  ply[0]->obj.pos.z = at.z;
  put(1, 400.0f);
  steps(2);
  EXPECT_TRUE(lines("ply addRings").empty());
  EXPECT_EQ(ring->word[0].i, 0);
  // Both players inside in the same frame: one ring, one effect.
  put(0, at.x + 3.0f, at.y - 3.0f);
  put(1, at.x + 3.0f, at.y - 3.0f);
  ply[0]->obj.pos.z = ply[1]->obj.pos.z = at.z + 3.0f;
  steps(3);
  EXPECT_EQ(lines("ply addRings"), (std::vector<std::string>{"ply addRings 1"}));
  EXPECT_EQ(lines("eff c 53").size(), 1u);
  EXPECT_EQ(ring->word[0].i, 1);
  // It stays, until its controller ends it.
  steps(30);
  ASSERT_EQ(gmObjGet(h), ring);
  EXPECT_EQ(lines("ply addRings").size(), 1u);
  kill(h);
  EXPECT_EQ(gmObjGet(h), nullptr);
}

}  // namespace
}  // namespace gmktest
