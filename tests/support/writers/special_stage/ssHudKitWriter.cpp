/*
 * Builds the special stage's effect members and its HUD layout with matching texture archives. The
 * layout comes from a table of elements and the nodes below them, which ssHudLayout turns into
 * child and sibling links between numbered objects. The table's numbers are object indices, so
 * they must stay below the object count set there.
 */
#include "tests/support/writers/special_stage/ssHudKitWriter.h"

#include <map>

#include "tests/support/writers/graphics/kyaWriter.h"
#include "tests/support/writers/graphics/kyeWriter.h"
#include "tests/support/writers/media/txbWriter.h"

namespace {

std::vector<uint8_t> textureArchive(const char* texture) {
  return kybWrite({.members = {{.name = "TEX.TXB", .data = txbWrite({.textures = {{.name = texture}}})}}});
}

// The elements and the nodes under each.
const std::map<uint32_t, std::vector<uint32_t>>& hudTrees() {
  static const std::map<uint32_t, std::vector<uint32_t>> trees = {
      {0, {}},
      {1, {22, 23, 24, 26, 27, 28, 30, 31, 32}},
      {2, {35, 36, 37, 38, 39, 40, 41}},
      {4, {}},
      {5, {}},
      {12, {}},
      {13, {161, 162, 163, 165, 166, 167}},
      {14, {}},
      {15, {172, 173, 174, 176, 177, 178}},
      {16, {181, 182, 183, 185, 186, 187}},
      {17, {}},
      {18, {240, 241, 243, 244}},
  };
  return trees;
}

}  // namespace

std::vector<KybMember> ssEffectFileMembers(const std::set<int32_t>& missing) {
  const std::vector<uint8_t> effect =
      kyeWrite({kyeEmitter(0, {.life = -1, .rate = 1}).child(kyeBillboardGroup(-1))});
  std::vector<KybMember> members;
  for (int32_t entry = 0; entry < 26; ++entry) {
    KybMember m{.name = kybMemberName("EF", entry, entry == 1 ? ".KYB" : ".KYE")};
    if (missing.count(entry)) {
      // A missing entry keeps its place and name, so the numbers of later entries do not shift.
      m.noData = true;
      m.data = {0, 0, 0, 0};
    } else {
      m.data = entry == 1 ? textureArchive("ss_effect.dds") : effect;
    }
    members.push_back(std::move(m));
  }
  return members;
}

std::vector<uint8_t> ssHudLayout(const std::set<uint32_t>& missing) {
  KyaFile f;
  // One more than the highest node, 244.
  f.objects.resize(245);
  // Appends a track showing a 16 x 16 quad and returns its index, so no two objects share a track.
  auto segment = [&f]() {
    KyaSegment s{.anchor = 0, .length = kSsHudSegmentFrames, .left = -8, .top = -8, .right = 8, .bottom = 8};
    f.tracks.push_back(s);
    return static_cast<int>(f.tracks.size() - 1);
  };
  for (const auto& [element, nodes] : hudTrees()) {
    f.objects[element].track = segment();
    int previous = -1;
    for (uint32_t node : nodes) {
      // Only nodes can be left out, not elements. The chain closes over the gap: without 240,
      // element 18 gets 241 as its child, and object 240 stays unlinked with no track.
      if (missing.count(node)) continue;
      f.objects[node].track = segment();
      if (previous < 0) {
        f.objects[element].child = static_cast<int>(node);
      } else {
        f.objects[previous].sibling = static_cast<int>(node);
      }
      previous = static_cast<int>(node);
    }
  }
  return kyaWrite(f);
}

std::vector<KybMember> ssHudFileMembers(const std::set<uint32_t>& missing) {
  return {{.name = "SS_ACTION.KYA", .data = ssHudLayout(missing)},
          {.name = "SS_ACTION_TEX.KYB", .data = textureArchive("ss_action.dds")}};
}
