/*
 * Builds boss data from the inside out: single model and motion files first, then the banks that
 * hold them, then the outer archive. Each step returns finished bytes that the next one stores as
 * a member, and a member's position in its vector is the index it is found by.
 */
#include "tests/support/writers/stages/bossArchiveWriter.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/matAnimWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/graphics/motionWriter.h"

std::vector<uint8_t> bossModelFile(int32_t nodeCount, const std::vector<BossNodeDesc>& placed, float radius) {
  ModelFileDesc d = modelSampleDesc();
  d.textures.reset();
  d.nodeNames.reset();
  ModelObjectDesc& o = *d.object;
  o.sphere[3] = radius;
  // Starts after the sample's own nodes, so a nodeCount below three removes nothing; 12 adds nodes
  // 3 to 11.
  for (int32_t i = int32_t(o.nodes.size()); i < nodeCount; ++i) o.nodes.push_back({.matrix = int16_t(i)});
  for (const BossNodeDesc& p : placed) {
    // A placement outside the skeleton is dropped silently; for a repeated id the last parent and
    // translation win.
    if (p.id < 0 || p.id >= int32_t(o.nodes.size())) continue;
    ModelNodeDesc& n = o.nodes[size_t(p.id)];
    n.parent = p.parent;
    for (int k = 0; k < 3; ++k) n.translation[k] = p.at[k];
    if (p.unturned) std::fill(std::begin(n.rotation), std::end(n.rotation), 0);
  }
  // The links must be made last, since the loop above changes parents.
  modelLinkTree(o.nodes);
  return modelWrite(d);
}

std::vector<uint8_t> bossModelArchive(const std::vector<std::vector<uint8_t>>& models) {
  KybArchive a;
  for (size_t i = 0; i < models.size(); ++i) a.members.push_back({.name = kybMemberName("MODEL", i, ".QZ"), .data = models[i]});
  return kybWrite(a);
}

std::vector<uint8_t> bossMotionFile(float length) {
  return modelWrite({.chunks = {motionChunk(MotionDesc{.start = 0, .end = length})}});
}

std::vector<uint8_t> bossMotionBank(const std::vector<float>& lengths) {
  KybArchive a;
  for (size_t i = 0; i < lengths.size(); ++i) {
    a.members.push_back({.name = kybMemberName("MOTION", i), .data = bossMotionFile(lengths[i])});
  }
  return kybWrite(a);
}

std::vector<uint8_t> bossTexAnimBank(const std::vector<float>& lengths) { return matAnimArchive(lengths); }

std::vector<uint8_t> bossArchive(const std::vector<uint8_t>& models, const std::vector<std::vector<uint8_t>>& entries,
                                 const std::vector<uint8_t>& textures) {
  KybArchive a;
  a.members.push_back({.name = "MODELS.KYB", .data = models});
  // The member is written even without textures, because the entries after it must start at index
  // 2.
  a.members.push_back({.name = "TEXTURES.KYB", .data = textures.empty() ? kybWrite({}) : textures});
  for (size_t i = 0; i < entries.size(); ++i) {
    // The name carries the final entry index: entries[0] is named with 2.
    a.members.push_back({.name = kybMemberName("ENTRY", i + 2), .data = entries[i]});
  }
  return kybWrite(a);
}
