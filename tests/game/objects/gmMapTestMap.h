// A collision map of collfix blocks loaded into the collision record, its
// files kept alive for the test.
#pragma once
#include <vector>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "tests/support/writers/stages/collBlockWriter.h"

namespace gmtest {

struct LoadedMap {
  std::vector<uint8_t> files[5];  // layer 0, layer 1, attributes, heights, angles
  GM_MAP_COLL_SOURCE source() const {
    GM_MAP_COLL_SOURCE s{};
    GM_MAP_BYTES* slots[5] = {&s.layer[0], &s.layer[1], &s.attrs, &s.heights, &s.angles};
    for (int i = 0; i < 5; ++i) *slots[i] = {files[i].data(), uint32_t(files[i].size())};
    return s;
  }
  // Loads and attaches the map; the set-up's result.
  int load(const collfix::Map& m, uint16_t stageNo = 28) {
    files[0] = m.layerFile(0);
    files[1] = m.layerFile(1);
    files[2] = m.attrFile();
    files[3] = m.heightFile();
    files[4] = m.angleFile();
    return reload(stageNo);
  }
  int reload(uint16_t stageNo = 28) {
    const int r = gmMapCollSetup(&gmMapColl, source(), stageNo);
    gmMapCollAttach();
    return r;
  }
};

}  // namespace gmtest
