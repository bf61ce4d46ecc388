// Constant tables: the uniforms of compiled code as a tree of constants,
// array elements and struct members, and the setters that turn values into
// register writes on the device.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/plShader.h"
#include "platform/plShaderBytecode.h"
#include "platform/plShaderCodeFormat.h"

// The child pointers lead into the owning table's deque and desc.name into this node's own string,
// so a node must stay at its address for the table's whole life.
struct PlConstantNode {
  PlConstantDesc desc;
  std::string name;
  bool arrayParent;  // children are the array's elements, else struct members
  std::vector<const PlConstantNode*> children;
};

// nodes owns every node, while top and known hold plain pointers into it. known is the list of
// valid handles: lookups and setters check a handle against it before they read through it.
struct PlConstantTable {
  std::atomic<uint32_t> refs{1};
  PlShaderKind kind;
  std::deque<PlConstantNode> nodes;
  std::vector<const PlConstantNode*> top;
  std::unordered_set<const PlConstantNode*> known;
};

namespace {

// Caps the nodes one table may expand to (arrays of structs of arrays ...),
// as the code may come from a file.
constexpr size_t kMaxNodes = 1 << 16;

struct TableBuilder {
  const PlShaderCodeView& v;
  PlConstantTable& t;
  bool ok = true;

  // Registers at or past limit were left out by the compiler: leaves there
  // get none.
  const PlConstantNode* build(const std::string& name, uint16_t typeIndex, PlRegisterSet set, uint32_t reg,
                              uint32_t limit, bool single) {
    // Each call adds one node, so this test bounds the whole expansion. Once ok is false it stays
    // false, and the caller deletes the table, including any null child pushed on the way out.
    if (!ok || t.nodes.size() >= kMaxNodes) {
      ok = false;
      return nullptr;
    }
    const PlShaderCodeType& ty = v.types[typeIndex];
    // An array's elements are built from the array's own type index. single makes such a child
    // count as one element; without it the child would expand as an array again without end.
    uint32_t elements = single ? 1 : ty.elements;
    t.nodes.emplace_back();
    // This reference stays usable while the recursion below appends more nodes, because growing a
    // deque at its end does not move its elements.
    PlConstantNode& n = t.nodes.back();
    n.name = name;
    n.arrayParent = elements > 1;
    uint32_t perElem = ty.registersPerElement;
    uint32_t want = perElem * elements;
    // An array of 4 one-register elements at register 10 with limit 12 wants 4 and has 2. Its
    // elements at 10 and 11 get one register each, those at 12 and 13 get none.
    uint32_t have = reg >= limit ? 0 : std::min(want, limit - reg);
    // The name stays null until the whole tree stands. The last value is the size in bytes at 4
    // per component: two 4x4 matrices take 4 * 4 * 4 * 2 = 128.
    n.desc = PlConstantDesc{nullptr,
                            set,
                            reg,
                            have,
                            static_cast<PlParameterClass>(ty.parameterClass),
                            static_cast<PlParameterType>(ty.type),
                            ty.rows,
                            ty.columns,
                            elements,
                            ty.memberCount,
                            4u * ty.rows * ty.columns * elements};
    if (n.arrayParent) {
      for (uint32_t k = 0; k < elements && ok; ++k)
        n.children.push_back(build(name, typeIndex, set, reg + k * perElem, limit, true));
    } else if (ty.parameterClass == PL_PC_STRUCT) {
      uint32_t at = reg;
      for (uint32_t k = 0; k < ty.memberCount && ok; ++k) {
        const PlShaderCodeMember& m = v.members[ty.firstMember + k];
        n.children.push_back(build(v.memberNames[ty.firstMember + k], m.type, set, at, limit, false));
        // The next member starts after the full size of this one, even where the limit cuts
        // registers off. In a struct at register 8, a four-register member sits at 8 and the one
        // after it at 12.
        at += uint32_t(v.types[m.type].registersPerElement) * v.types[m.type].elements;
      }
    }
    t.known.insert(&n);
    return &n;
  }
};

// Where setter values come from and how many each leaf takes.
enum class Feed { Floats, Vectors, Matrices };

// A cursor over the caller's values. It is passed by reference through the tree, so each leaf
// starts reading where the one before it stopped.
struct Source {
  const float* f;
  size_t n;
  size_t at;
  Feed feed;
};

PlResult writeRegister(PlConstantTable* t, PlDevice* d, PlRegisterSet set, uint32_t reg, const float v[4]) {
  bool vertex = t->kind == PL_SHADER_VERTEX;
  switch (set) {
    case PL_RS_SET_FLOAT4:
      return vertex ? plDeviceSetVertexShaderConstantF(d, reg, v, 1) : plDeviceSetPixelShaderConstantF(d, reg, v, 1);
    case PL_RS_SET_INT4: {
      // Values arrive as floats whatever the register set, and the conversion cuts toward zero:
      // 2.9 becomes 2 and -2.9 becomes -2.
      int32_t i[4] = {int32_t(v[0]), int32_t(v[1]), int32_t(v[2]), int32_t(v[3])};
      return vertex ? plDeviceSetVertexShaderConstantI(d, reg, i, 1) : plDeviceSetPixelShaderConstantI(d, reg, i, 1);
    }
    case PL_RS_SET_BOOL: {
      // Any non-zero value counts as true, so 0.25 writes 1.
      int32_t b = v[0] != 0.0f;
      return vertex ? plDeviceSetVertexShaderConstantB(d, reg, &b, 1) : plDeviceSetPixelShaderConstantB(d, reg, &b, 1);
    }
    default: return kPlOk;  // samplers take no values
  }
}

// Writes the leaves of n in order until the source runs out. Returns false
// when it ran out.
bool writeNode(PlConstantTable* t, PlDevice* d, const PlConstantNode* n, Source& s, PlResult* res) {
  if (!n->children.empty()) {
    for (const PlConstantNode* c : n->children)
      if (!writeNode(t, d, c, s, res)) return false;
    return true;
  }
  const PlConstantDesc& desc = n->desc;
  uint32_t rows = desc.rows, cols = desc.columns;
  bool matrix = desc.parameterClass == PL_PC_MATRIX_COLUMNS || desc.parameterClass == PL_PC_MATRIX_ROWS;
  // How many floats one leaf uses up. A matrix of 3 rows and 4 columns takes 16 from Matrices, 12
  // from Vectors and 12 from Floats; a three-component vector takes 16, 4 and 3.
  size_t need = s.feed == Feed::Matrices ? 16 : s.feed == Feed::Vectors ? (matrix ? 4 * rows : 4)
                                                                        : (matrix ? rows * cols : cols);
  if (s.at >= s.n) return false;
  // A matrix is written from a complete set of values or left alone. With 20 floats for an array
  // of 4x4 matrices, the first is written and the 4 left over leave the second untouched. A vector
  // is different: its missing components become 0.
  if (matrix && s.at + need > s.n) return false;
  const float* src = s.f + s.at;
  size_t avail = s.n - s.at;
  // The cursor moves by no more than what is left, so s.n - s.at cannot wrap at the next leaf.
  s.at += need < avail ? need : avail;
  // This comes after the cursor has moved: a leaf without registers still uses up its values,
  // which keeps the leaves after it lined up with theirs.
  if (desc.registerCount == 0) return true;  // dropped by the compiler
  // Element (r, c) of the value: Matrices and Vectors come as rows of four.
  auto at = [&](uint32_t r, uint32_t c) {
    // Packed floats have rows as wide as the leaf. With 3 columns, element (1, 2) is float 5 for
    // Floats, but float 6 where rows are four wide.
    size_t i = s.feed == Feed::Floats ? size_t(r) * cols + c : size_t(r) * 4 + c;
    return i < avail ? src[i] : 0.0f;
  };
  if (!matrix) {
    float reg[4] = {};
    for (uint32_t c = 0; c < cols && c < 4; ++c) reg[c] = at(0, c);
    PlResult r = writeRegister(t, d, desc.registerSet, desc.registerIndex, reg);
    // A failed write is noted and the remaining leaves are still written; if several fail, the
    // caller gets the last failure.
    if (plFailed(r)) *res = r;
    return true;
  }
  bool byColumn = desc.parameterClass == PL_PC_MATRIX_COLUMNS;
  uint32_t count = byColumn ? cols : rows;
  // Column storage puts one column in each register, so register k gathers component k of every
  // row. The count also stops at registerCount: a 4x4 matrix that kept 3 registers gets its first
  // three columns or rows.
  for (uint32_t k = 0; k < count && k < desc.registerCount; ++k) {
    float reg[4] = {};
    for (uint32_t j = 0; j < (byColumn ? rows : cols) && j < 4; ++j) reg[j] = byColumn ? at(j, k) : at(k, j);
    PlResult r = writeRegister(t, d, desc.registerSet, desc.registerIndex + k, reg);
    if (plFailed(r)) *res = r;
  }
  return true;
}

PlResult setValues(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v, size_t n, Feed feed) {
  // The handle is looked up by address before anything is read through it, so one from another
  // table is refused instead of followed.
  if (!t || !d || !h || !v || !t->known.count(h)) return kPlErrInvalidCall;
  if (h->desc.registerSet == PL_RS_SET_SAMPLER) return kPlErrInvalidCall;
  Source s{v, n, 0, feed};
  PlResult res = kPlOk;
  // The result that says the values ran out is dropped on purpose: giving fewer values than the
  // constant holds is a partial update, not an error.
  writeNode(t, d, h, s, &res);
  return res;
}

}  // namespace

PlResult plShaderGetConstantTable(const void* code, size_t size, PlConstantTable** out) {
  if (!out) return kPlErrInvalidCall;
  *out = nullptr;
  // Real bytecode carries its own constant table; the compiler stand-in's
  // code lists its uniforms. Both end up as the same view.
  PlShaderCodeView v;
  if (plShaderIsBytecode(code, size)) {
    PlShaderBytecode b;
    if (!plShaderBytecodeRead(code, size, &b, nullptr)) return kPlErrInvalidData;
    v = std::move(b.constants);
  } else if (!plShaderCodeRead(code, size, &v, nullptr)) {
    return kPlErrInvalidData;
  }
  auto* t = new PlConstantTable();
  t->kind = v.kind;
  // The builder keeps references to the view and the table, so both must outlive it.
  TableBuilder b{v, *t};
  for (size_t i = 0; i < v.constants.size() && b.ok; ++i) {
    const PlShaderCodeConstant& c = v.constants[i];
    t->top.push_back(b.build(v.constantNames[i], c.type, static_cast<PlRegisterSet>(c.registerSet), c.registerIndex,
                             uint32_t(c.registerIndex) + c.registerCount, false));
  }
  if (!b.ok) {
    delete t;
    return kPlErrInvalidData;
  }
  // Done once no more nodes are added. The pointers lead into the nodes' strings, so a name taken
  // from a description lasts only as long as the table.
  for (auto& n : t->nodes) n.desc.name = n.name.c_str();  // deque keeps addresses
  *out = t;
  return kPlOk;
}

uint32_t plConstantTableRelease(PlConstantTable* t) {
  if (!t) return 0;
  // The count comes from the atomic decrement itself, so of several threads releasing at once just
  // one sees 0 and deletes.
  uint32_t left = --t->refs;
  if (left == 0) delete t;
  return left;
}

PlConstantHandle plConstantTableGetByName(PlConstantTable* t, PlConstantHandle parent, const char* name) {
  if (!t || !name) return nullptr;
  // An array's children all carry the array's name, so a search by name below it would be
  // meaningless: callers first pick an element with plConstantTableGetElement, then search that
  // element's members.
  if (parent && (!t->known.count(parent) || parent->arrayParent)) return nullptr;
  const auto& list = parent ? parent->children : t->top;
  for (const PlConstantNode* n : list)
    if (n->name == name) return n;
  return nullptr;
}

PlConstantHandle plConstantTableGetElement(PlConstantTable* t, PlConstantHandle parent, uint32_t index) {
  if (!t || !parent || !t->known.count(parent)) return nullptr;
  // A constant that is no array acts as its own element 0, so callers can treat both kinds alike.
  if (!parent->arrayParent) return index == 0 ? parent : nullptr;
  return index < parent->children.size() ? parent->children[index] : nullptr;
}

PlResult plConstantTableGetDesc(PlConstantTable* t, PlConstantHandle h, PlConstantDesc* out, uint32_t* count) {
  if (!t || !h || !count || !t->known.count(h)) return kPlErrInvalidCall;
  // On entry count is the room in out, on return the number of descriptions there are. With out
  // null or a count of 0, only that number is reported.
  if (out && *count >= 1) out[0] = h->desc;
  *count = 1;
  return kPlOk;
}

PlResult plConstantTableSetInt(PlConstantTable* t, PlDevice* d, PlConstantHandle h, int32_t v) {
  // The integer travels as a float because the setters share one float source; writeRegister turns
  // it back for an integer register.
  float f = static_cast<float>(v);
  return setValues(t, d, h, &f, 1, Feed::Floats);
}

PlResult plConstantTableSetBool(PlConstantTable* t, PlDevice* d, PlConstantHandle h, bool v) {
  float f = v ? 1.0f : 0.0f;
  return setValues(t, d, h, &f, 1, Feed::Floats);
}

PlResult plConstantTableSetFloat(PlConstantTable* t, PlDevice* d, PlConstantHandle h, float v) {
  return setValues(t, d, h, &v, 1, Feed::Floats);
}

PlResult plConstantTableSetFloatArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v,
                                      uint32_t count) {
  return setValues(t, d, h, v, count, Feed::Floats);
}

PlResult plConstantTableSetVector(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v4) {
  return setValues(t, d, h, v4, 4, Feed::Vectors);
}

PlResult plConstantTableSetVectorArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* v4,
                                       uint32_t count) {
  // Widened before multiplying, so a large count cannot wrap in 32 bits.
  return setValues(t, d, h, v4, size_t(count) * 4, Feed::Vectors);
}

PlResult plConstantTableSetMatrix(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* m16) {
  return setValues(t, d, h, m16, 16, Feed::Matrices);
}

PlResult plConstantTableSetMatrixArray(PlConstantTable* t, PlDevice* d, PlConstantHandle h, const float* m16,
                                       uint32_t count) {
  return setValues(t, d, h, m16, size_t(count) * 16, Feed::Matrices);
}
