// The object type table: every id's family, the registration call and the
// rows that make nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/objects/gmObjTypeTable.h"

namespace {

struct IdRange {
  uint16_t first, last;
};

std::set<uint16_t> idsOf(std::initializer_list<IdRange> ranges) {
  std::set<uint16_t> ids;
  for (const IdRange& r : ranges) {
    for (uint32_t id = r.first; id <= r.last; ++id) ids.insert(uint16_t(id));
  }
  return ids;
}

GM_OBJ_WORK* logged(GM_EVT_REC*, float, float, int32_t) { return nullptr; }

TEST(ObjTypeTableTest, EveryIdHasItsFamily) {
  const std::set<uint16_t> enemy = idsOf({{0, 15}, {330, 334}, {380, 402}, {628, 628}, {637, 637}, {640, 640},
                                          {730, 736}});
  const std::set<uint16_t> boss = idsOf({{55, 59}, {335, 356}, {366, 367}, {433, 439}, {737, 738}, {740, 751},
                                         {753, 760}, {777, 782}, {795, 795}});
  const std::set<uint16_t> none = idsOf({{16, 54}, {68, 69}, {188, 189}, {321, 329}, {379, 379}, {403, 432},
                                         {479, 479}, {669, 671}, {729, 729}, {752, 752}});
  const std::set<uint16_t> nullFn = {360, 739};
  EXPECT_EQ(enemy.size(), 54u);
  EXPECT_EQ(boss.size(), 65u);
  EXPECT_EQ(none.size(), 89u);
  int gimmicks = 0;
  for (uint16_t id = 0; id < kGmObjTypeCount; ++id) {
    const GM_OBJ_TYPE_ROW& row = gmObjTypeTable[id];
    ASSERT_EQ(row.id, id);
    GM_OBJ_FAMILY want = kGmObjFamilyGimmick;
    if (enemy.count(id)) want = kGmObjFamilyEnemy;
    if (boss.count(id)) want = kGmObjFamilyBoss;
    if (none.count(id)) want = kGmObjFamilyNone;
    if (nullFn.count(id)) want = kGmObjFamilyNullFn;
    gimmicks += want == kGmObjFamilyGimmick;
    EXPECT_EQ(row.family, want) << "type " << id;
    EXPECT_EQ(row.viewSize, kGmObjTypeViewSizeDefault) << "type " << id;
  }
  EXPECT_EQ(gimmicks, 593);
}

TEST(ObjTypeTableTest, RegistrationFillsOnlyItsOwnFamily) {
  gmObjTypeReset();
  EXPECT_EQ(gmObjTypeCreate(0), nullptr);
  EXPECT_EQ(gmObjTypeCreate(360), gmObjCreateNull);
  EXPECT_EQ(gmObjTypeCreate(739), gmObjCreateNull);
  const GM_OBJ_TYPE_REG rows[] = {
      {0, logged, 128},    // enemy: taken with its size
      {15, logged, 0},     // enemy: keeps the default size
      {60, logged, 255},   // a gimmick: refused
      {16, logged, 32},    // no create function: refused
      {803, logged, 32},   // outside the table: refused
  };
  EXPECT_EQ(gmObjTypeRegister(kGmObjFamilyEnemy, rows, 5), 2);
  EXPECT_EQ(gmObjTypeCreate(0), logged);
  EXPECT_EQ(gmObjTypeViewSize(0), 128);
  EXPECT_EQ(gmObjTypeViewSize(15), 64);
  EXPECT_EQ(gmObjTypeCreate(60), nullptr);
  EXPECT_EQ(gmObjTypeCreate(16), nullptr);
  EXPECT_EQ(gmObjTypeCreate(803), nullptr);
  EXPECT_EQ(gmObjTypeCreate(0xFFFF), nullptr);
  const GM_OBJ_TYPE_REG nullRow[] = {{360, logged, 0}};
  EXPECT_EQ(gmObjTypeRegister(kGmObjFamilyNullFn, nullRow, 1), 0);
  gmObjTypeReset();
  EXPECT_EQ(gmObjTypeCreate(0), nullptr);
  EXPECT_EQ(gmObjTypeViewSize(0), 64);
  EXPECT_EQ(gmObjTypeFaults(), "") << "a reset forgets the faults";
}

GM_OBJ_WORK* other(GM_EVT_REC*, float, float, int32_t) { return nullptr; }

// A kind whose row is not taken never spawns: each id not taken as asked is
// named with its row and why, so that the program's start can say it.
TEST(ObjTypeTableTest, RowsNotTakenAsAskedAreNamed) {
  static constexpr GM_OBJ_TYPE_IDS kRuns[] = {{14, 16}};
  static constexpr GM_OBJ_TYPE_IDS kBackwards[] = {{7, 5}};
  struct Case {
    GM_OBJ_FAMILY family;
    GM_OBJ_TYPE_REG row;
    int32_t taken;
    const char* faults;
  };
  const Case cases[] = {
      {kGmObjFamilyEnemy, {3, logged, 0, "enemy Fine"}, 1, ""},
      {kGmObjFamilyEnemy, {60, logged, 0, "enemy New"}, 0,
       "object type row \"enemy New\": id 60 lies in the gimmicks' run 60-67, not in the enemies': refused\n"},
      {kGmObjFamilyEnemy, {803, logged, 0, "enemy Far"}, 0,
       "object type row \"enemy Far\": id 803 lies past the table's 803 ids: refused\n"},
      {kGmObjFamilyGimmick, {16, logged, 0}, 0,
       "object type row \"(unnamed)\": id 16 lies in no family's run 16-54, not in the gimmicks': refused\n"},
      {kGmObjFamilyBoss, {360, logged, 0, "boss Null"}, 0,
       "object type row \"boss Null\": id 360 lies in the shared empty row's run 360-360, not in the bosses': "
       "refused\n"},
      // A range row running past its family's end takes what lies inside.
      {kGmObjFamilyEnemy, gmObjTypeRange(kRuns, logged, "enemy Wide"), 2,
       "object type row \"enemy Wide\": id 16 lies in no family's run 16-54, not in the enemies': refused\n"},
      {kGmObjFamilyEnemy, gmObjTypeRange(kBackwards, logged, "enemy Back"), 0,
       "object type row \"enemy Back\": id 7 begins a run that ends before it (5): refused\n"},
      // A second kind on an id a kind holds takes it over: said, not silent.
      {kGmObjFamilyEnemy, {3, other, 0, "enemy Second"}, 1,
       "object type row \"enemy Second\": id 3 was row \"enemy Fine\" already: the later row replaces it\n"},
      // The same row again is no fault.
      {kGmObjFamilyEnemy, {3, other, 0, "enemy Second"}, 1, ""},
  };
  gmObjTypeReset();
  for (const Case& c : cases) {
    const std::string before = gmObjTypeFaults();
    EXPECT_EQ(gmObjTypeRegister(c.family, &c.row, 1), c.taken) << c.row.id;
    EXPECT_EQ(gmObjTypeFaults().substr(before.size()), c.faults);
  }
  gmObjTypeReset();
}

// A registration that refuses a great many ids keeps a bounded note.
TEST(ObjTypeTableTest, FaultLinesAreBounded) {
  gmObjTypeReset();
  std::vector<GM_OBJ_TYPE_REG> rows;
  for (uint16_t id = 16; id <= 54; ++id) rows.push_back({id, logged, 0, "enemy Lost"});
  EXPECT_EQ(gmObjTypeRegister(kGmObjFamilyEnemy, rows.data(), int32_t(rows.size())), 0);
  const std::string faults = gmObjTypeFaults();
  EXPECT_EQ(std::count(faults.begin(), faults.end(), '\n'), kGmObjTypeFaultLines + 1);
  EXPECT_NE(faults.find("and 7 more ids of object type rows\n"), std::string::npos) << faults;
  gmObjTypeReset();
}

}  // namespace
