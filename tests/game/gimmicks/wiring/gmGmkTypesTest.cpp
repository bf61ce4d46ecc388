// The gimmicks' rows of the object type table: the view sizes that differ
// from the neutral one, as the program registers them.
#include <gtest/gtest.h>

#include "game/gimmicks/wiring/gmGmkTypes.h"
#include "game/objects/gmObjTypeTable.h"

namespace {

TEST(GmkTypes, ViewSizesOfTheTypeTable) {
  gmObjTypeReset();
  gmGmkTypesRegister();
  struct Row {
    uint16_t type;
    uint16_t viewSize;
  };
  // The water sliders, the two side springs and the wall-run ramp keep the
  // neutral 64; the wall-run area reaches 255 around itself.
  const Row rows[] = {{132, 64}, {133, 64}, {134, 64}, {135, 64}, {136, 64}, {137, 64},
                      {138, 64}, {139, 64}, {148, 64}, {149, 64}, {586, 64}, {587, 255}};
  for (const Row& r : rows) {
    EXPECT_NE(gmObjTypeCreate(r.type), nullptr) << "type " << r.type;
    EXPECT_EQ(gmObjTypeViewSize(r.type), r.viewSize) << "type " << r.type;
  }
  gmObjTypeReset();
}

}  // namespace
