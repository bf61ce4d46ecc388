/*
 * Holds one row per object type id and decides which family may fill it. The constant family runs
 * build the table at its start; registration then checks each id against its row's family, stores
 * the create function, view size, name and model slot, and notes conflicts in a fault text.
 * Lookups and gmObjTypeMake read the same rows, so a type makes objects only after its
 * registration. A reset clears what was registered but keeps the families.
 */
#include "game/objects/gmObjTypeTable.h"

#include <iterator>
#include <string>

GM_OBJ_WORK* gmObjCreateNull(GM_EVT_REC*, float, float, int32_t) { return nullptr; }

namespace {

// Both ends are inclusive.
struct FAMILY_RUN {
  uint16_t first;
  uint16_t last;
  GM_OBJ_FAMILY family;
};

// The families of the ids, in runs that cover 0 to 802 in order.
constexpr FAMILY_RUN kFamilyRuns[] = {
    {0, 15, kGmObjFamilyEnemy},
    {16, 54, kGmObjFamilyNone},
    {55, 59, kGmObjFamilyBoss},
    {60, 67, kGmObjFamilyGimmick},
    {68, 69, kGmObjFamilyNone},
    {70, 187, kGmObjFamilyGimmick},
    {188, 189, kGmObjFamilyNone},
    {190, 320, kGmObjFamilyGimmick},
    {321, 329, kGmObjFamilyNone},
    {330, 334, kGmObjFamilyEnemy},
    {335, 356, kGmObjFamilyBoss},
    {357, 359, kGmObjFamilyGimmick},
    {360, 360, kGmObjFamilyNullFn},
    {361, 365, kGmObjFamilyGimmick},
    {366, 367, kGmObjFamilyBoss},
    {368, 378, kGmObjFamilyGimmick},
    {379, 379, kGmObjFamilyNone},
    {380, 402, kGmObjFamilyEnemy},
    {403, 432, kGmObjFamilyNone},
    {433, 439, kGmObjFamilyBoss},
    {440, 478, kGmObjFamilyGimmick},
    {479, 479, kGmObjFamilyNone},
    {480, 627, kGmObjFamilyGimmick},
    {628, 628, kGmObjFamilyEnemy},
    {629, 636, kGmObjFamilyGimmick},
    {637, 637, kGmObjFamilyEnemy},
    {638, 639, kGmObjFamilyGimmick},
    {640, 640, kGmObjFamilyEnemy},
    {641, 668, kGmObjFamilyGimmick},
    {669, 671, kGmObjFamilyNone},
    {672, 728, kGmObjFamilyGimmick},
    {729, 729, kGmObjFamilyNone},
    {730, 736, kGmObjFamilyEnemy},
    {737, 738, kGmObjFamilyBoss},
    {739, 739, kGmObjFamilyNullFn},
    {740, 751, kGmObjFamilyBoss},
    {752, 752, kGmObjFamilyNone},
    {753, 760, kGmObjFamilyBoss},
    {761, 776, kGmObjFamilyGimmick},
    {777, 782, kGmObjFamilyBoss},
    {783, 794, kGmObjFamilyGimmick},
    {795, 795, kGmObjFamilyBoss},
    {796, 802, kGmObjFamilyGimmick},
};

// Each run must begin one past the end of the run before it, and the last must end at 802, so that
// next finishes at 803. runOf relies on this order and on there being no gaps.
constexpr bool runsCoverTheTable() {
  uint32_t next = 0;
  for (const FAMILY_RUN& r : kFamilyRuns) {
    if (r.first != next || r.last < r.first) return false;
    next = r.last + 1u;
  }
  return next == uint32_t(kGmObjTypeCount);
}
static_assert(runsCoverTheTable(), "the family runs leave out an id or repeat one");

// Every row at its start: no create function (the shared null one for the
// types that make nothing) and the default view size.
constexpr std::array<GM_OBJ_TYPE_ROW, kGmObjTypeCount> tableStart() {
  std::array<GM_OBJ_TYPE_ROW, kGmObjTypeCount> table{};
  for (const FAMILY_RUN& r : kFamilyRuns) {
    for (uint32_t id = r.first; id <= r.last; ++id) {
      table[id] = {uint16_t(id), r.family, r.family == kGmObjFamilyNullFn ? gmObjCreateNull : nullptr,
                   kGmObjTypeViewSizeDefault};
    }
  }
  return table;
}

}  // namespace

// The initializer is a constant expression, so the rows are in place before any dynamic
// initialization runs. The index of a row is its id.
std::array<GM_OBJ_TYPE_ROW, kGmObjTypeCount> gmObjTypeTable = tableStart();

namespace {

// The rows' names and model slots, beside the table.
const char* gObjTypeNames[kGmObjTypeCount] = {};
int32_t gObjTypeModelSlots[kGmObjTypeCount] = {};
// The name of the row whose create function runs.
const char* gObjTypeMaking = nullptr;

// The ids the registrations since the last reset did not take as asked, one
// line each up to kGmObjTypeFaultLines, then only counted.
std::string gObjTypeFaults;
// Counts every fault, including those past the line limit that leave no text.
int32_t gObjTypeFaultCount = 0;

const char* familyText(GM_OBJ_FAMILY family) {
  switch (family) {
    case kGmObjFamilyEnemy: return "the enemies'";
    case kGmObjFamilyGimmick: return "the gimmicks'";
    case kGmObjFamilyBoss: return "the bosses'";
    case kGmObjFamilyNullFn: return "the shared empty row's";
    case kGmObjFamilyNone: break;
  }
  return "no family's";
}

// The run of the family runs that holds the id.
const FAMILY_RUN& runOf(uint32_t id) {
  // The runs ascend without gaps, so the first one whose end reaches the id holds it. Id 62 passes
  // the runs ending at 15, 54 and 59 and stops at 60-67.
  for (const FAMILY_RUN& r : kFamilyRuns)
    if (id <= r.last) return r;
  // Reached only for ids past the table, which typeTake refuses before it asks for a run.
  return kFamilyRuns[std::size(kFamilyRuns) - 1];
}

void typeFault(const GM_OBJ_TYPE_REG& r, uint32_t id, const std::string& why) {
  // The count goes up even when the line is dropped, which lets gmObjTypeFaults tell how many were
  // left out.
  if (gObjTypeFaultCount++ >= kGmObjTypeFaultLines) return;
  gObjTypeFaults += "object type row \"" + std::string(r.name ? r.name : "(unnamed)") + "\": id " + std::to_string(id) +
                    " " + why + "\n";
}

// Puts one id of a registration into the table and returns whether it was taken. The range check
// must stay first, since the id indexes the table and both side arrays.
bool typeTake(GM_OBJ_FAMILY family, uint32_t id, const GM_OBJ_TYPE_REG& r) {
  if (id >= uint32_t(kGmObjTypeCount)) {
    typeFault(r, id, "lies past the table's " + std::to_string(kGmObjTypeCount) + " ids: refused");
    return false;
  }
  GM_OBJ_TYPE_ROW& row = gmObjTypeTable[id];
  // The last two tests matter when the caller itself passes one of these families: the ids would
  // match, yet such rows must keep their null or shared empty function.
  if (row.family != family || family == kGmObjFamilyNone || family == kGmObjFamilyNullFn) {
    const FAMILY_RUN& run = runOf(id);
    typeFault(r, id, "lies in " + std::string(familyText(row.family)) + " run " + std::to_string(run.first) + "-" +
                         std::to_string(run.last) + ", not in " + familyText(family) + ": refused");
    return false;
  }
  // Replacing a different function is noted but still counts as taken. Registering the same
  // function again passes silently.
  if (row.create && row.create != r.create) {
    typeFault(r, id, "was row \"" + std::string(gObjTypeNames[id] ? gObjTypeNames[id] : "(unnamed)") +
                         "\" already: the later row replaces it");
  }
  row.create = r.create;
  // A size of 0 leaves what the row has, which may come from an earlier registration. The name and
  // model slot below are overwritten even by null or 0.
  if (r.viewSize) row.viewSize = r.viewSize;
  gObjTypeNames[id] = r.name;
  gObjTypeModelSlots[id] = r.modelSlot;
  return true;
}

}  // namespace

int32_t gmObjTypeRegister(GM_OBJ_FAMILY family, const GM_OBJ_TYPE_REG* rows, int32_t count) {
  int32_t taken = 0;
  // A null rows pointer registers nothing and returns 0.
  for (int32_t i = 0; rows && i < count; ++i) {
    const GM_OBJ_TYPE_REG& r = rows[i];
    if (!r.runs) {
      taken += typeTake(family, r.id, r) ? 1 : 0;
      continue;
    }
    for (int32_t k = 0; k < r.runCount; ++k) {
      if (r.runs[k].last < r.runs[k].first) {
        typeFault(r, r.runs[k].first, "begins a run that ends before it (" + std::to_string(r.runs[k].last) + "): refused");
      }
      // For a run that ends before it begins this loop does not execute, so the fault noted above
      // is its only effect. The 32-bit id can step past a last of 65535 without wrapping.
      for (uint32_t id = r.runs[k].first; id <= r.runs[k].last; ++id) taken += typeTake(family, id, r) ? 1 : 0;
    }
    if (r.runCount <= 0) typeFault(r, r.id, "heads a range row of no runs: refused");
  }
  return taken;
}

std::string gmObjTypeFaults() {
  std::string out = gObjTypeFaults;
  // With 35 faults the text holds 32 lines, and this adds "and 3 more".
  if (gObjTypeFaultCount > kGmObjTypeFaultLines) {
    out += "and " + std::to_string(gObjTypeFaultCount - kGmObjTypeFaultLines) + " more ids of object type rows\n";
  }
  return out;
}

void gmObjTypeReset() {
  // The id and family stay as they are, because later registrations are checked against them.
  for (GM_OBJ_TYPE_ROW& row : gmObjTypeTable) {
    row.create = row.family == kGmObjFamilyNullFn ? gmObjCreateNull : nullptr;
    row.viewSize = kGmObjTypeViewSizeDefault;
  }
  for (const char*& name : gObjTypeNames) name = nullptr;
  for (int32_t& slot : gObjTypeModelSlots) slot = 0;
  gObjTypeFaults.clear();
  gObjTypeFaultCount = 0;
}

// The unsigned parameter turns a negative id into a huge one, which also yields null.
GM_OBJ_CREATE gmObjTypeCreate(uint32_t type) {
  return type < uint32_t(kGmObjTypeCount) ? gmObjTypeTable[type].create : nullptr;
}

uint16_t gmObjTypeViewSize(uint32_t type) {
  return type < uint32_t(kGmObjTypeCount) ? gmObjTypeTable[type].viewSize : kGmObjTypeViewSizeDefault;
}

int32_t gmObjTypeModelSlot(uint32_t type) {
  return type < uint32_t(kGmObjTypeCount) ? gObjTypeModelSlots[type] : 0;
}

const char* gmObjTypeName(uint32_t type) {
  return type < uint32_t(kGmObjTypeCount) ? gObjTypeNames[type] : nullptr;
}

GM_OBJ_WORK* gmObjTypeMake(uint32_t type, GM_EVT_REC* rec, float x, float y, int32_t extra) {
  const GM_OBJ_CREATE create = gmObjTypeCreate(type);
  // A non-null function also proves that type is below 803, so the name lookup below needs no
  // range check of its own.
  if (!create) return nullptr;
  // A create function may make a row of another type: the name is put back.
  const char* outer = gObjTypeMaking;
  // A row without a name leaves the outer row's name in force. If named row A makes named row B,
  // the value goes from null to A, to B, back to A and finally to null.
  gObjTypeMaking = gObjTypeNames[type] ? gObjTypeNames[type] : outer;
  GM_OBJ_WORK* obj = create(rec, x, y, extra);
  gObjTypeMaking = outer;
  return obj;
}

const char* gmObjTypeMaking() {
  return gObjTypeMaking;
}
