/*
 * Keeps a layer's members in one ordered table and passes the layer's release, ready, update and
 * draw calls on to them. A member without a given part has a null pointer there and is skipped, so
 * it cannot hold up the ready or released tests.
 */
#include "frontend/layers/dmSceneLayer.h"

dmLayerMembers::~dmLayerMembers() { DestroyOwned(); }

bool dmLayerMembers::Add(const Entry& entry) {
  if (count_ >= kDmLayerMemberMax) return false;
  entries_[count_++] = entry;
  return true;
}

void dmLayerMembers::DestroyOwned() {
  // Last made, first destroyed; their entries go with them, the held
  // members stay listed in their order.
  for (int i = count_ - 1; i >= 0; --i) {
    if (!entries_[i].owned) continue;
    delete entries_[i].owned;
    // Blanking the entry drops its part pointers into the deleted object and lets the pass below
    // remove it.
    entries_[i] = Entry{};
  }
  int kept = 0;
  // Closes the gaps without reordering: held, owned, held becomes two held entries at 0 and 1. A
  // held member with none of the five parts is dropped as well.
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].release || entries_[i].ready || entries_[i].released || entries_[i].update || entries_[i].draw)
      entries_[kept++] = entries_[i];
  }
  count_ = kept;
}

void dmLayerMembers::Clear() {
  DestroyOwned();
  count_ = 0;
}

void dmLayerMembers::ReleaseAll() {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].release) entries_[i].release->Release();
}

// This only polls and starts nothing, so ReleaseAll has to run first for members that are still
// loaded.
bool dmLayerMembers::AllReleased() const {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].released && !entries_[i].released->IsReleased()) return false;
  return true;
}

bool dmLayerMembers::AllReady() const {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].ready && !entries_[i].ready->IsReady()) return false;
  return true;
}

void dmLayerMembers::UpdateAll() {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].update) entries_[i].update->Update();
}

void dmLayerMembers::DrawAll() {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].draw) entries_[i].draw->Draw();
}

int dmLayerMembers::OwnedCount() const {
  int n = 0;
  for (int i = 0; i < count_; ++i)
    if (entries_[i].owned) ++n;
  return n;
}
