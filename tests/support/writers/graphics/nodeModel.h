// A bare model of nodes in the data region, for the code that reads node
// matrices from a draw's palette: the object header and its node records
// (each node's palette slot is its own number, no inverse bind), linked as a
// tree by the parents given.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/qxModelFormat.h"
#include "tests/support/writers/common/regionBytes.h"

struct NodeModel {
  std::unique_ptr<RegionBytes> block;
  QX_OBJECT* obj = nullptr;
  QX_NODE* nodes = nullptr;
};

// parents[i]: node i's parent (-1 for a root); nodes without an entry are
// roots too. count nodes and count palette slots.
NodeModel nodeModelMake(int count, const std::vector<int16_t>& parents);
