/*
 * Builds the header and node records in one zero-filled block, then links the nodes into a tree in
 * a second pass. The obj and nodes pointers point into that block, so they are valid only as long
 * as it lives.
 */
#include "tests/support/writers/graphics/nodeModel.h"

#include <cstring>

NodeModel nodeModelMake(int count, const std::vector<int16_t>& parents) {
  NodeModel m;
  const uint32_t bytes = uint32_t(sizeof(QX_OBJECT) + sizeof(QX_NODE) * size_t(count));
  m.block = std::make_unique<RegionBytes>(std::vector<uint8_t>(bytes, 0));
  m.obj = m.block->as<QX_OBJECT>();
  m.nodes = reinterpret_cast<QX_NODE*>(m.block->data() + sizeof(QX_OBJECT));
  m.obj->nodeCount = count;
  m.obj->matrixCount = count;
  m.obj->nodes.set(m.nodes);
  for (int i = 0; i < count; ++i) {
    QX_NODE& n = m.nodes[i];
    n.flags = QX_NODE_NO_INVERSE_BIND;
    n.matrixIndex = int16_t(i);
    n.parent = i < int(parents.size()) ? parents[size_t(i)] : int16_t(-1);
    // Zero would name node 0 as a link, so the ends are marked with -1 before any linking starts.
    n.child = n.sibling = -1;
    n.scale[0] = n.scale[1] = n.scale[2] = 1.0f;
  }
  // Children in order: each new child goes after its parent's last one.
  for (int i = 0; i < count; ++i) {
    const int p = m.nodes[i].parent;
    // A parent outside the array gets no link, though the node keeps the number. With parents {-1,
    // 0, 0}, node 0 gets child 1 and node 1 gets sibling 2.
    if (p < 0 || p >= count) continue;
    if (m.nodes[p].child < 0) {
      m.nodes[p].child = int16_t(i);
      continue;
    }
    int c = m.nodes[p].child;
    while (m.nodes[c].sibling >= 0) c = m.nodes[c].sibling;
    m.nodes[c].sibling = int16_t(i);
  }
  return m;
}
