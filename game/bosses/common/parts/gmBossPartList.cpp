/*
 * Keeps the live parts by id and finds the model a new part is to copy. Registering, finding and
 * the free-id searches all go through one id map, in which end() stands for no entry. The list
 * holds plain pointers, so a part has to be unregistered before it goes away.
 */
#include "game/bosses/common/parts/gmBossPartList.h"

#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossClassPart.h"

namespace gm::boss {

CPartList* CPartList::Get() {
  static CPartList list;
  return &list;
}

CPartList::~CPartList() { parts_.Clear(); }

bool CPartList::Register(CPart* part) {
  // FreeIn answers -1 for a full pool, so such a result passed on unchecked is refused here.
  if (!part || part->id == -1 || parts_.Lookup(part->id) != parts_.end()) return false;
  return parts_.Insert(part->id, part) != parts_.end();
}

CPart* CPartList::Find(int32_t partId) const {
  const auto* p = parts_.Lookup(partId);
  return p != const_cast<CIdMapOf<CPart*>&>(parts_).end() ? p->value : nullptr;
}

int32_t CPartList::Unregister(int32_t partId) { return parts_.Erase(partId); }

int32_t CPartList::FreeIn(int32_t first, int32_t last) const {
  // Both ends count. Nothing is reserved: the same id comes back until a part is registered under
  // it.
  for (int32_t i = first; i <= last; ++i)
    if (!Find(i)) return i;
  return -1;
}

bool CPartList::HasIdA() const {
  for (int32_t i = 3; i <= 18; ++i)
    if (Find(i)) return true;
  return false;
}

GM_MODEL* CPartList::ModelSource(int32_t n) const {
  auto fromSet = [](const CModelSet& s, int32_t i) -> GM_MODEL* {
    return s.models && i < s.count ? &s.models[i] : nullptr;
  };
  auto fromBoss = [](int32_t i) -> GM_MODEL* {
    int32_t count = 0;
    GM_MODEL* set = gmBossModelSet(&count);
    return set && i < count ? &set[i] : nullptr;
  };
  switch (n) {
    case 0: return fromSet(sets[0], 0);
    case 1: return fromSet(sets[0], 1);
    case 2: return fromSet(sets[1], 0);
    // 6 breaks the run of the boss resources' models, so their fourth model is number 7, not 6.
    case 6: return fromSet(sets[2], 0);
    case 3: return fromBoss(0);
    case 4: return fromBoss(1);
    case 5: return fromBoss(2);
    case 7: return fromBoss(3);
    case 8: return fromBoss(4);
    default: return nullptr;
  }
}

}  // namespace gm::boss
