// Two player records in slots 0 and 1 on the object system, with the audio
// and both pads' rumble recorded, and a small collision map for the co-op
// tests: a floor, a wall, a low ceiling and a cell of attribute 0x20 (map
// flag 0x40).
#pragma once
#include <cstring>
#include <vector>

#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/player/base/gmPlyState.h"
#include "tests/game/objects/gmMapTestMap.h"
#include "tests/game/player/react/gmPlyReactTestFixture.h"

namespace gmtest {

// Blocks of 64 units: floor row 2 (top y 128) everywhere; a wall at block
// column 6 (x 384..447) on rows 0..1; a ceiling over x 128..191 with its
// bottom at y 72, 56 units above the floor; an empty block of attribute 0x20
// at (4, 1); on row 0 only, a pillar over x 320..351, 32 units short of the
// wall.
inline collfix::Map coopMap() {
  collfix::Map m(8, 3);
  const uint16_t full = m.add(collfix::blockFull());
  collfix::Block marked = collfix::blockEmpty();
  for (uint8_t& a : marked.attr) a = 0x20;
  const uint16_t attr = m.add(marked);
  collfix::Block lip = collfix::blockEmpty();
  for (int i = 0; i < 8; ++i) lip.cells[i] = collfix::cellFull();
  const uint16_t ceilingLip = m.add(lip);
  collfix::Block pillar = collfix::blockEmpty();
  for (int i = 0; i < 64; ++i) {
    if (i % 8 < 4) pillar.cells[i] = collfix::cellFull();
  }
  const uint16_t narrow = m.add(pillar);
  m.fill(0, 0, 2, 7, 2, collfix::blockRef(full));
  m.fill(0, 6, 0, 6, 1, collfix::blockRef(full));
  m.set(0, 2, 0, collfix::blockRef(full));
  m.set(0, 2, 1, collfix::blockRef(ceilingLip));
  m.set(0, 4, 1, collfix::blockRef(attr));
  m.set(0, 5, 0, collfix::blockRef(narrow));
  return m;
}

inline constexpr float kCoopFloorY = 128.0f - 13.0f;  // standing on the floor
inline constexpr float kCoopCeilingY = 72.0f;

// The common effect rows spawned while one lives, in order, by parent. The
// spawner names a row before it looks for the bank, so no bank is needed.
class EffSpawns {
 public:
  EffSpawns() {
    rows().clear();
    gmEffSpawnNoteSet(note);
  }
  ~EffSpawns() { gmEffSpawnNoteSet(nullptr); }
  EffSpawns(const EffSpawns&) = delete;
  EffSpawns& operator=(const EffSpawns&) = delete;
  // The rows spawned on p since the last take, and forgets them.
  std::vector<int32_t> take(const GM_PLY_WORK* p) {
    std::vector<int32_t> ids;
    std::vector<Row> rest;
    for (const Row& r : rows()) {
      if (r.parent == &p->obj) ids.push_back(r.id);
      else rest.push_back(r);
    }
    rows() = rest;
    return ids;
  }

 private:
  struct Row {
    int32_t id;
    const GM_OBJ_WORK* parent;
  };
  static std::vector<Row>& rows() {
    static std::vector<Row> r;
    return r;
  }
  static void note(char bank, int32_t id, GM_OBJ_WORK* parent, const GM_VEC3*) {
    if (bank == 'c') rows().push_back(Row{id, parent});
  }
};

class PlyCoopTest : public PlyReactRumbleTest {
 protected:
  void SetUp() override {
    PlyReactRumbleTest::SetUp();
    partner.p->slot = 1;
    gmPlySlotSet(0, lead.p);
    gmPlySlotSet(1, partner.p);
    for (GM_PLY_WORK* p : {lead.p, partner.p}) {
      const int16_t box[4] = {-6, -12, 6, 13};
      std::memcpy(p->obj.mapBox, box, sizeof(box));
    }
    gmWaterLevel = kGmWaterNone;
    gmMapColl.left = 0;
    gmMapColl.right = 512;
  }
  void TearDown() override {
    gmPlySlotSet(0, nullptr);
    gmPlySlotSet(1, nullptr);
    gmMapCollForget();
    std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
    gmWaterLevel = kGmWaterNone;
    while (gmObjSys.pauseDepth > 0) gmObjPausePop(gmObjSys.pauseOwners[gmObjSys.pauseDepth - 1]);
    PlyReactRumbleTest::TearDown();
  }
  void loadMap() { ASSERT_EQ(map.load(coopMap()), 0); }
  // On the floor at x, level, facing right.
  static void stand(GM_PLY_WORK* p, float x) {
    p->obj.pos = p->obj.prevPos = GM_VEC3{x, kCoopFloorY, 0.0f};
    p->obj.moveFlags = kGmMoveGround | kGmMoveGroundSpeed;
    p->obj.angle[2] = 0;
  }

  PlyRecord lead, partner{1};
  LoadedMap map;
};

}  // namespace gmtest
