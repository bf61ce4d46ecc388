/*
 * Counts the live objects by kind and writes the tallies as one trace line. While object tracing
 * is on, every 60th frame walks the object list, tallies names in a fixed array on the stack,
 * sorts the entries by count and appends the ring pool's number. No state is kept between calls.
 */
#include "game/objects/gmObjTrace.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/gsTask.h"
#include "framework/kyFrame.h"
#include "framework/kyTask.h"
#include "framework/kyTrace.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageHooks.h"

namespace {

constexpr uint64_t kObjTraceEvery = 60;
constexpr int kObjTraceKinds = 24;  // kinds named in the line; the rest are "other"

struct ObjKindCount {
  const char* name;
  int count;
};

}  // namespace

void gmObjTraceCount() {
  if (!(kyTraceWhat() & kKyTraceObjects) || kyFrameCount() % kObjTraceEvery != 0) return;
  ObjKindCount kinds[kObjTraceKinds];
  int used = 0, live = 0, other = 0;
  for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
    ++live;
    const char* name = o->kindName                                       ? o->kindName
                       : o->task && o->task->task && o->task->task->name[0] ? o->task->task->name
                                                                            : "unnamed";
    // Compares the text, not the pointers, so equal names held at different addresses share one
    // entry.
    ObjKindCount* k = std::find_if(kinds, kinds + used, [name](const ObjKindCount& c) {
      return std::strcmp(c.name, name) == 0;
    });
    if (k != kinds + used) {
      ++k->count;
    } else if (used < kObjTraceKinds) {
      kinds[used++] = ObjKindCount{name, 1};
    } else {
      // The entries go to the first 24 kinds met in list order, so a numerous kind met later still
      // lands here.
      ++other;
    }
  }
  // Kinds with equal counts keep the order in which the list walk met them.
  std::stable_sort(kinds, kinds + used, [](const ObjKindCount& a, const ObjKindCount& b) { return a.count > b.count; });
  std::string line;
  for (int i = 0; i < used; ++i) {
    line.append(i ? ", " : ": ").append(kinds[i].name);
    line.append(" ").append(std::to_string(kinds[i].count));
  }
  if (other) line.append(", other ").append(std::to_string(other));
  // Rings are no objects: the ring pool counts them.
  const int32_t rings = gmStageHooks().ringCount ? gmStageHooks().ringCount() : -1;
  if (rings >= 0) line.append("; rings ").append(std::to_string(rings));
  kyTrace("objects %d%s", live, line.c_str());
}
