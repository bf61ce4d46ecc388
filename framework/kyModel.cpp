#include "framework/kyModel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/kyFileNames.h"
#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "framework/kyTexList.h"
#include "platform/plRegion.h"

namespace {

KY_MODEL_HOOKS gModelHooks{};

// Bytes of the model object's record as the file holds it.
constexpr uint32_t kObjectRecordBytes = 88;

struct CreateParams {
  QX_OBJECT* record;
  const QX_OBJECT* object;
  uint32_t flags;
  uint32_t drawFlags;
  uint32_t userValue;
};

struct RecordParams {
  QX_OBJECT* record;
};

struct ShaderParams {
  QX_OBJECT* record;
  uint32_t drawFlags;
  uint32_t userValue;
};

void onCreate(KY_RENDER_REQUEST* req) {
  const auto p = kyRenderRequestParams<CreateParams>(req);
  if (p.record && gModelHooks.objectPrepare) gModelHooks.objectPrepare(p.record, p.object, p.flags);
  if (p.record && gModelHooks.objectRequestShaders) {
    gModelHooks.objectRequestShaders(p.record, p.drawFlags, p.userValue);
    kyRenderRequestShadersChanged();
  }
  kyRenderRequestComplete(req);
}

void onRelease(KY_RENDER_REQUEST* req) {
  const auto p = kyRenderRequestParams<RecordParams>(req);
  if (p.record && gModelHooks.objectReleaseBuffers) gModelHooks.objectReleaseBuffers(p.record);
  kyRenderRequestComplete(req);
}

void onShaders(KY_RENDER_REQUEST* req) {
  const auto p = kyRenderRequestParams<ShaderParams>(req);
  if (p.record && gModelHooks.objectRequestShaders) {
    gModelHooks.objectRequestShaders(p.record, p.drawFlags, p.userValue);
    kyRenderRequestShadersChanged();
  }
  kyRenderRequestComplete(req);
}

// --- the container ---------------------------------------------------------------

uint32_t modelLoad32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A model file being parsed: its bytes and where its chunk list starts.
struct File {
  uint8_t* bytes;
  uint32_t size;
  uint32_t dataBase;  // file offset of the chunk list
  uint32_t pos;       // data-region position of the file's first byte

  // Whether a record of n bytes at file offset at lies inside the file.
  bool holds(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  // File offset of a relocated slot's target; false when it is outside.
  bool offsetOf(uint32_t position, uint64_t n, uint32_t* out) const {
    if (position < pos) return false;
    const uint64_t at = uint64_t(position) - pos;
    if (!holds(at, n)) return false;
    *out = static_cast<uint32_t>(at);
    return true;
  }
};

struct Found {
  uint32_t object = 0;  // file offsets of the records; 0 for none
  uint32_t texNames = 0;
  std::vector<uint32_t> nodeNames;  // every node-name table
  std::vector<uint32_t> motions;    // every motion record, in file order
  // File offsets of the 32-bit words the walk read (chunk heads and record
  // words), sorted: relocation must leave them alone.
  std::vector<uint32_t> walked;
};

// Turns the listed slots into positions: all are checked first, so a refused
// file keeps every byte. A slot may not lie in the header or the relocation
// chunk (either would change how the file is read the next time) nor be
// listed twice (it would be relocated twice) nor be a word the chunk walk
// reads (the next walk would go astray).
const char* relocate(File& f, const Found& found) {
  const auto& h = *reinterpret_cast<const QZ_FILE_HEADER*>(f.bytes);
  const uint32_t at = h.relocOffset;
  if (at % 4 != 0 || !f.holds(at, sizeof(QZ_RELOC_HEAD))) return "relocation chunk outside the file";
  auto* head = reinterpret_cast<QZ_RELOC_HEAD*>(f.bytes + at);
  if (head->count == 0) return nullptr;  // relocated already, or nothing to relocate
  if (head->count < 0) return "negative relocation count";
  const uint64_t tableEnd = uint64_t(at) + sizeof(QZ_RELOC_HEAD) + uint64_t(head->count) * 4;
  if (tableEnd > f.size) return "relocation table past the end";

  std::vector<uint32_t> slots(static_cast<size_t>(head->count));
  const uint8_t* table = f.bytes + at + sizeof(QZ_RELOC_HEAD);
  for (size_t i = 0; i < slots.size(); ++i) {
    const uint64_t slot = uint64_t(f.dataBase) + (modelLoad32(table + 4 * i) & ~3u);
    if (!f.holds(slot, 4)) return "relocated slot past the end";
    if (slot < sizeof(QZ_FILE_HEADER)) return "relocated slot in the header";
    if (slot + 4 > at && slot < tableEnd) return "relocated slot in the relocation chunk";
    // Chunks need not be 4-byte aligned: any overlap counts.
    const auto w = std::lower_bound(found.walked.begin(), found.walked.end(), slot >= 3 ? uint32_t(slot - 3) : 0u);
    if (w != found.walked.end() && *w < slot + 4) return "relocated slot in a chunk head";
    const uint32_t target = modelLoad32(f.bytes + slot);
    if (!f.holds(uint64_t(f.dataBase) + target, 0)) return "relocated offset points past the end";
    slots[i] = static_cast<uint32_t>(slot);
  }
  std::sort(slots.begin(), slots.end());
  if (std::adjacent_find(slots.begin(), slots.end()) != slots.end()) return "a slot listed twice";

  const uint32_t base = f.pos + f.dataBase;
  for (uint32_t slot : slots) {
    const uint32_t v = base + modelLoad32(f.bytes + slot);
    std::memcpy(f.bytes + slot, &v, 4);
  }
  head->count = 0;
  return nullptr;
}

// The chunk walk: up to the header's chunk count or "QEND"; the last object
// and texture-name chunks count. Motion chunks are read only when asked for
// (a model file passes over them as it passes over any other magic).
const char* walkChunks(const File& f, Found* found, bool motions = false) {
  const auto& h = *reinterpret_cast<const QZ_FILE_HEADER*>(f.bytes);
  uint64_t at = f.dataBase;
  for (int32_t i = 0; i < h.chunkCount; ++i) {
    if (!f.holds(at, sizeof(QZ_CHUNK_HEAD))) return "chunk list runs past the end";
    const uint8_t* chunk = f.bytes + at;
    found->walked.push_back(static_cast<uint32_t>(at));
    found->walked.push_back(static_cast<uint32_t>(at + 4));
    const uint32_t payload = modelLoad32(chunk + offsetof(QZ_CHUNK_HEAD, payloadSize));
    if (std::memcmp(chunk, kQzChunkEnd, 4) == 0) break;
    if (!f.holds(at + sizeof(QZ_CHUNK_HEAD), payload)) return "chunk payload past the end";
    const bool object = std::memcmp(chunk, kQzChunkObject, 4) == 0;
    const bool names = std::memcmp(chunk, kQzChunkTexNames, 4) == 0;
    const bool nodeNames = std::memcmp(chunk, kQzChunkNodeNames, 4) == 0;
    const bool motion = motions && (std::memcmp(chunk, kQzChunkMotion, 4) == 0 ||
                                    std::memcmp(chunk, kQzChunkMotionA, 4) == 0 ||
                                    std::memcmp(chunk, kQzChunkMotionC, 4) == 0);
    if (object || names || nodeNames || motion) {
      if (payload < kQzRecordWordBytes) return "chunk without its record word";
      found->walked.push_back(static_cast<uint32_t>(at + sizeof(QZ_CHUNK_HEAD)));
      const uint64_t record = uint64_t(f.dataBase) + modelLoad32(chunk + sizeof(QZ_CHUNK_HEAD));
      const uint32_t bytes = object      ? kObjectRecordBytes
                             : names     ? sizeof(KY_TEX_NAMES)
                             : nodeNames ? sizeof(QZ_NODE_NAMES)
                                         : kQzMotionRecordBytes;
      if (record % 4 != 0 || !f.holds(record, bytes)) return "chunk record outside the file";
      if (nodeNames) found->nodeNames.push_back(static_cast<uint32_t>(record));
      else if (motion) found->motions.push_back(static_cast<uint32_t>(record));
      else (object ? found->object : found->texNames) = static_cast<uint32_t>(record);
    }
    at += sizeof(QZ_CHUNK_HEAD) + uint64_t(payload);
  }
  std::sort(found->walked.begin(), found->walked.end());
  return nullptr;
}

// Whether a relocated name lies inside the file with its NUL.
bool nameInFile(const File& f, uint32_t position) {
  uint32_t at = 0;
  return f.offsetOf(position, 1, &at) && std::memchr(f.bytes + at, 0, f.size - at);
}

// Checks the relocated texture-name list and upper-cases its names.
const char* checkTexNames(const File& f, KY_TEX_NAMES* list) {
  if (list->count < 0) return "negative texture count";
  if (list->count == 0) return nullptr;
  uint32_t at = 0;
  if (!f.offsetOf(list->entries.pos, uint64_t(list->count) * sizeof(KY_TEX_NAME), &at) || at % 4 != 0)
    return "texture names outside the file";
  KY_TEX_NAME* entries = list->entries.get();
  for (int32_t i = 0; i < list->count; ++i)
    if (entries[i].name && !nameInFile(f, entries[i].name.pos)) return "texture name outside the file";
  for (int32_t i = 0; i < list->count; ++i) {
    if (!entries[i].name) continue;
    for (char* s = entries[i].name.get(); *s; ++s)
      if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  }
  return nullptr;
}

// Checks a relocated node-name table: its entries and names lie in the file
// (the node indices are the scene objects' to check against the node count).
const char* checkNodeNames(const File& f, const QZ_NODE_NAMES* table) {
  if (table->count < 0) return "negative node-name count";
  if (table->count == 0) return nullptr;
  uint32_t at = 0;
  if (!f.offsetOf(table->entries.pos, uint64_t(table->count) * sizeof(QZ_NODE_NAME), &at) || at % 4 != 0)
    return "node names outside the file";
  const QZ_NODE_NAME* entries = table->entries.get();
  for (int32_t i = 0; i < table->count; ++i)
    if (!nameInFile(f, entries[i].name.pos)) return "node name outside the file";
  return nullptr;
}

// The header and the region rules; null when the file can be parsed.
const char* fileFault(const uint8_t* bytes, uint32_t size) {
  if (!bytes || size < sizeof(QZ_FILE_HEADER)) return "shorter than its header";
  if (reinterpret_cast<uintptr_t>(bytes) % 4 != 0) return "not 4-byte aligned";
  if (!plRegionContains(bytes) || !plRegionContains(bytes + size - 1)) return "outside the data region";
  if (uint64_t(plRegionPos(bytes)) + size > UINT32_MAX) return "at the very end of the data region";
  const uint32_t dataBase = reinterpret_cast<const QZ_FILE_HEADER*>(bytes)->dataBase;
  if (dataBase % 4 != 0 || dataBase > size) return "chunk list outside the file";
  return nullptr;
}

int refuseModel(const void* file, uint32_t size, const char* why) {
  // Each user of a kept file parses its models again: said once.
  if (!kyFileFirstRefusal(file)) return -1;
  char what[kKyFileDescribeMax];
  kyDebugPrintf("kyModel: refused %s (%u bytes): %s\n", kyFileDescribe(file, size, what, sizeof what), size, why);
  return -1;
}

}  // namespace

void kyModelHooksSet(const KY_MODEL_HOOKS& hooks) { gModelHooks = hooks; }
const KY_MODEL_HOOKS& kyModelHooks() { return gModelHooks; }

void kyModelRequestsInstall() {
  kyRenderRequestHandlerSet(kKyRequestModelCreate, onCreate);
  kyRenderRequestHandlerSet(kKyRequestModelRelease, onRelease);
  kyRenderRequestHandlerSet(kKyRequestModelShaders, onShaders);
}

int kyModelParse(void* file, uint32_t size, QX_OBJECT** object, KY_TEX_NAMES** texNames) {
  if (object) *object = nullptr;
  if (texNames) *texNames = nullptr;
  auto* bytes = static_cast<uint8_t*>(file);
  if (const char* why = fileFault(bytes, size)) return refuseModel(file, size, why);
  File f{bytes, size, reinterpret_cast<const QZ_FILE_HEADER*>(bytes)->dataBase, plRegionPos(bytes)};
  // The walk first: it reads no relocated slot, so a file with broken chunks
  // is refused before relocation changes it.
  Found found;
  if (const char* why = walkChunks(f, &found)) return refuseModel(file, size, why);
  if (const char* why = relocate(f, found)) return refuseModel(file, size, why);

  for (uint32_t at : found.nodeNames)
    if (const char* why = checkNodeNames(f, reinterpret_cast<const QZ_NODE_NAMES*>(bytes + at)))
      return refuseModel(file, size, why);
  auto* names = found.texNames ? reinterpret_cast<KY_TEX_NAMES*>(bytes + found.texNames) : nullptr;
  if (names)
    if (const char* why = checkTexNames(f, names)) return refuseModel(file, size, why);
  auto* obj = found.object ? reinterpret_cast<QX_OBJECT*>(bytes + found.object) : nullptr;
  if (obj) {
    if (!gModelHooks.objectValidate) return refuseModel(file, size, "no model validation installed");
    const char* why = nullptr;
    if (gModelHooks.objectValidate(obj, bytes, size, &why) != 0)
      return refuseModel(file, size, why ? why : "the model object is unsound");
  }
  if (object) *object = obj;
  if (texNames) *texNames = names;
  return 1;
}

int32_t kyModelParseMotions(void* file, uint32_t size, void** records, int32_t capacity) {
  auto* bytes = static_cast<uint8_t*>(file);
  if (const char* why = fileFault(bytes, size)) return refuseModel(file, size, why);
  File f{bytes, size, reinterpret_cast<const QZ_FILE_HEADER*>(bytes)->dataBase, plRegionPos(bytes)};
  Found found;
  if (const char* why = walkChunks(f, &found, true)) return refuseModel(file, size, why);
  if (const char* why = relocate(f, found)) return refuseModel(file, size, why);
  const int32_t count = static_cast<int32_t>(std::min<size_t>(found.motions.size(), INT32_MAX));
  for (int32_t i = 0; i < count && i < capacity; ++i) records[i] = bytes + found.motions[static_cast<size_t>(i)];
  return count;
}

KY_REQUEST_TICKET kyModelCreate(QX_OBJECT** record, const QX_OBJECT* object, uint32_t drawFlags,
                                uint32_t userValue) {
  if (record) *record = nullptr;
  if (!record || !object || !gModelHooks.objectPrepareSize) return -1;
  const uint32_t bytes = gModelHooks.objectPrepareSize(object, 0);
  void* memory = bytes ? kyHeapAlloc(bytes, 0) : nullptr;
  if (!memory) {
    kyDebugPrintf("kyModel: no room for a device record of %u bytes\n", bytes);
    return -1;
  }
  // Zero until the render thread prepares it: an object without subobjects
  // draws nothing, should a draw get to it first.
  kyMemZero(memory, bytes);
  *record = static_cast<QX_OBJECT*>(memory);
  const KY_REQUEST_TICKET ticket =
      kyRenderRequestT(kKyRequestModelCreate, CreateParams{*record, object, 0, drawFlags, userValue});
  // The record names its model's file to refusals of what is drawn from it,
  // until its release.
  char path[kKyFileDescribeMax];
  if (ticket >= 0 && kyFileNameOf(object)) kyFileNoteKept(memory, bytes, kyFileDescribe(object, -1, path, sizeof path));
  return ticket;
}

namespace {

// kyModelLoad and kyModelLoadEx: the texture list comes from given when
// useGiven is set, else from the file's own names.
KY_REQUEST_TICKET load(QX_OBJECT** record, const KY_TEX_NAMES* given, bool useGiven, QX_TEXLIST** texList,
                       void** texMemory, void* file, uint32_t size, uint32_t drawFlags, uint32_t userValue,
                       const char* folder, const KY_ARCHIVE* archive) {
  if (record) *record = nullptr;
  if (texList) *texList = nullptr;
  if (texMemory) *texMemory = nullptr;
  QX_OBJECT* object = nullptr;
  KY_TEX_NAMES* own = nullptr;
  if (kyModelParse(file, size, &object, &own) < 0) return -1;
  if (!object) return refuseModel(file, size, "it has no model object");
  // Only a file with a list of its own gets a texture list.
  const KY_TEX_NAMES* names = own ? (useGiven ? given : own) : nullptr;
  const KY_TEXLIST_HOOKS& tex = kyTexListHooks();
  QX_TEXLIST* list = nullptr;
  void* memory = nullptr;
  if (names && texList && texMemory && tex.listSize && tex.listInit) {
    const int32_t count = std::max(names->count, 0);
    const size_t bytes = tex.listSize(count);
    memory = bytes <= UINT32_MAX ? kyHeapAlloc(static_cast<uint32_t>(bytes), 0) : nullptr;
    if (!memory) {
      kyDebugPrintf("kyModel: no room for a texture list of %d entries\n", count);
      return -1;
    }
    tex.listInit(&list, count, memory);
  }
  const KY_REQUEST_TICKET ticket = kyModelCreate(record, object, drawFlags, userValue);
  if (ticket < 0) {
    kyHeapFree(memory);
    return -1;
  }
  if (list) {
    *texList = list;
    *texMemory = memory;
    if (folder || archive) kyTexListLoad(list, names, folder, archive);
  }
  return ticket;
}

}  // namespace

KY_REQUEST_TICKET kyModelLoad(QX_OBJECT** record, QX_TEXLIST** texList, void** texMemory, void* file,
                              uint32_t size, uint32_t drawFlags, uint32_t userValue, const char* folder,
                              const KY_ARCHIVE* archive) {
  return load(record, nullptr, false, texList, texMemory, file, size, drawFlags, userValue, folder, archive);
}

KY_REQUEST_TICKET kyModelLoadEx(QX_OBJECT** record, const KY_TEX_NAMES* texNames, QX_TEXLIST** texList,
                                void** texMemory, void* file, uint32_t size, uint32_t drawFlags,
                                uint32_t userValue, const char* folder, const KY_ARCHIVE* archive) {
  return load(record, texNames, true, texList, texMemory, file, size, drawFlags, userValue, folder, archive);
}

KY_REQUEST_TICKET kyModelRequest(QX_OBJECT* record, uint32_t drawFlags, uint32_t userValue) {
  return kyRenderRequestT(kKyRequestModelShaders, ShaderParams{record, drawFlags, userValue});
}

KY_REQUEST_TICKET kyModelReleaseRequest(QX_OBJECT* record) {
  kyFileNoteGone(record);
  return kyRenderRequestT(kKyRequestModelRelease, RecordParams{record});
}

KY_REQUEST_TICKET kyModelRelease(QX_OBJECT* record, QX_TEXLIST* texList) {
  kyModelReleaseRequest(record);
  return kyTexListRelease(texList);
}
