// The registry of the running class-based boss's live parts (one static
// list), with the zone 4 boss's three model sets. Part ids of the zone 4
// boss: 0 the arena, 1 the body, 2 the rider, and four pools the free-id
// searches hand out: 3-18 lasers, 19-23 mines, 24-55 volley missiles,
// 56-63 drifting missiles.
#pragma once
#include <cstdint>

#include "game/bosses/common/parts/gmBossIdMap.h"

struct GM_MODEL;

namespace gm::boss {

class CPart;

// A model set the list holds: the array and its size.
struct CModelSet {
  GM_MODEL* models;
  int32_t count;
};

class CPartList {
 public:
  // The static list, made on first use; its registry is cleared at exit.
  static CPartList* Get();

  // false for id -1 or an id already present.
  bool Register(CPart* part);
  CPart* Find(int32_t id) const;
  // 1 when the id was present.
  int32_t Unregister(int32_t id);
  // The smallest id not present in 3-18, 19-23, 24-55 and 56-63; -1 when
  // all are taken.
  int32_t FreeIdA() const { return FreeIn(3, 18); }
  int32_t FreeIdB() const { return FreeIn(19, 23); }
  int32_t FreeIdC() const { return FreeIn(24, 55); }
  int32_t FreeIdD() const { return FreeIn(56, 63); }
  // Any id 3-18 present (a laser lives).
  bool HasIdA() const;
  // The source model of a part's instance: 0 the first set's first model, 1
  // its second, 2 the second set, 6 the third set; 3, 4, 5, 7, 8 the first
  // to fifth model of the boss resources' set. Null when missing.
  GM_MODEL* ModelSource(int32_t n) const;

  bool loaded = false;
  CModelSet sets[3]{};  // first, second, third

  ~CPartList();

 private:
  CPartList() = default;
  int32_t FreeIn(int32_t first, int32_t last) const;
  CIdMapOf<CPart*> parts_;
};

}  // namespace gm::boss
