/*
 * Builds a stage's grids and archives in memory. The grid functions turn cells into the bytes of
 * one member, and the archive functions line up such members in a fixed order and pass them to
 * kybWrite. Layout members are named by position, so that order has to stay as it is.
 */
#include "tests/support/writers/stages/stageMapWriter.h"

#include "tests/support/writers/common/byteWriter.h"
#include "tests/support/writers/common/kybWriter.h"

namespace collfix {

std::vector<uint8_t> gridFile(uint16_t w, uint16_t h, const std::vector<uint16_t>& refs) {
  ByteWriter wr;
  wr.u16(w);
  wr.u16(h);
  // Writes w * h cells whatever the length of refs: a 2 x 2 grid from {5} holds 5, 0, 0, 0, and
  // surplus refs are dropped. The size_t cast keeps a large product from overflowing int.
  for (size_t i = 0; i < size_t(w) * h; ++i) wr.u16(i < refs.size() ? refs[i] : 0);
  return wr.bytes;
}

std::vector<uint8_t> anchorFile(uint16_t w, uint16_t h, const std::vector<uint8_t>& bytes) {
  ByteWriter wr;
  wr.u16(w);
  wr.u16(h);
  for (size_t i = 0; i < size_t(w) * h; ++i) wr.u8(i < bytes.size() ? bytes[i] : 0);
  return wr.bytes;
}

std::vector<uint8_t> layoutArchive(const Map& m, const LayoutDesc& d) {
  KybArchive a;
  auto add = [&](const std::vector<uint8_t>& data) {
    a.members.push_back({.name = kybMemberName("E", a.members.size()), .data = data});
  };
  add(d.mainGrid);
  add(d.backGrid);
  add(d.mainAnchor);
  add(d.backAnchor);
  add(d.collisionLayer0.empty() ? m.layerFile(0) : d.collisionLayer0);
  add(d.collisionLayer1.empty() ? m.layerFile(1) : d.collisionLayer1);
  for (const std::vector<uint8_t>& layer : d.placement) add(layer);
  for (const auto& pair : d.parallax) {
    add(pair.first);
    add(pair.second);
  }
  // Cuts only after everything is added, so 4 keeps just the grids, and a number at or above the
  // member count changes nothing.
  if (d.members >= 0 && size_t(d.members) < a.members.size()) a.members.resize(size_t(d.members));
  return kybWrite(a);
}

std::vector<uint8_t> attrArchive(const Map& m) {
  KybArchive a;
  a.members.push_back({.name = "ATTR", .data = m.attrFile()});
  a.members.push_back({.name = "HEIGHT", .data = m.heightFile()});
  a.members.push_back({.name = "ANGLE", .data = m.angleFile()});
  return kybWrite(a);
}

}  // namespace collfix
