/*
 * Plays motion records on a model by turning files into tables of record addresses, evaluating up
 * to two play slots into node poses and blending those into finalPose. Records stay inside their
 * files, so a file has to outlive its use in a table. An id selects a bank and an index within it;
 * the slots store ids and look the record up at each evaluation. Material animation runs beside
 * this with its own table: setting an animation makes a material copy, selecting fills it, and
 * evaluating on the render thread animates it. The graphics work goes through one hook table.
 */
#include "framework/kyMotion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/kyFileNames.h"
#include "framework/kyArchive.h"
#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyThread.h"

namespace {

// Zeroed until kyMotionHooksSet copies a table in, so every use tests its slot first.
KY_MOTION_HOOKS gMotionHooks{};

// Rounds up to a multiple of 16: 17 becomes 32, while 32 stays 32.
constexpr uint32_t motionRound16(uint64_t n) { return static_cast<uint32_t>((n + 15) & ~uint64_t(15)); }

// Rounds up to a multiple of four, so 5 gives 8. Values above INT32_MAX - 3 are clamped to
// 2147483644, because adding 3 to them would overflow.
int32_t roundCapacity(int32_t n) {
  if (n <= 0) return 0;
  return n > INT32_MAX - 3 ? INT32_MAX & ~3 : (n + 3) & ~3;
}

// A null record reads as 0, which lets callers pass a failed lookup straight in. The memcpy reads
// the float without assuming alignment or breaking aliasing rules.
float recordFloat(const QX_MOTION* record, uint32_t offset) {
  float v = 0;
  if (record) std::memcpy(&v, reinterpret_cast<const uint8_t*>(record) + offset, sizeof v);
  return v;
}

// The first free entry of the chunk table: behind the last entry any bank uses.
int32_t chunkEnd(const KY_MOTION* m) {
  int32_t end = 0;
  for (const KY_MOTION_BANK& b : m->banks) end = std::max(end, b.first + b.count);
  return end;
}

// The node count is never negative, since kyMotionCreate clamps it, so the cast to size_t holds.
void copyPose(QX_NODE_TRS* dst, const QX_NODE_TRS* src, int32_t nodes) {
  if (dst != src) std::memmove(dst, src, size_t(nodes) * kKyNodePoseBytes);
}

// Parses one motion file and has every record validated. The records go to
// out (cleared first). False when the file is refused.
bool parseFile(void* file, uint32_t size, std::vector<const QX_MOTION*>* out) {
  out->clear();
  // Two passes: this one relocates the file and only counts, the second fills a vector of exactly
  // that size. Relocation clears its own count, so parsing again does not relocate twice.
  const int32_t count = kyModelParseMotions(file, size, nullptr, 0);
  if (count < 0) return false;
  std::vector<void*> records(static_cast<size_t>(count));
  kyModelParseMotions(file, size, records.data(), count);
  for (void* r : records) {
    // Without a validation hook any file that holds a record is refused, as nothing else here
    // checks the tracks.
    if (!gMotionHooks.motionValidate || gMotionHooks.motionValidate(static_cast<const QX_MOTION*>(r), file, size) != 0) {
      char what[kKyFileDescribeMax];
      kyDebugPrintf("kyMotion: refused %s (%u bytes): a motion record is unsound\n",
                    kyFileDescribe(file, size, what, sizeof what), size);
      return false;
    }
    out->push_back(static_cast<const QX_MOTION*>(r));
  }
  return true;
}

}  // namespace

void kyMotionHooksSet(const KY_MOTION_HOOKS& hooks) { gMotionHooks = hooks; }
const KY_MOTION_HOOKS& kyMotionHooks() { return gMotionHooks; }

// Returns the number of records in the file even when fewer fit, so a result above capacity tells
// the caller that the table was cut short. A capacity of 0 just counts.
int32_t kyMotionParseChunks(const QX_MOTION** table, int32_t capacity, void* file, uint32_t size) {
  std::vector<const QX_MOTION*> records;
  if (!parseFile(file, size, &records)) return -1;
  const int32_t count = static_cast<int32_t>(records.size());
  for (int32_t i = 0; i < count && i < capacity; ++i) table[i] = records[size_t(i)];
  return count;
}

// ---- creation -----------------------------------------------------------------------

KY_MOTION* kyMotionCreate(const QX_OBJECT* model, int32_t chunkCapacity, int32_t materialCapacity, uint32_t flags) {
  if (!model) return nullptr;
  // The node count is fixed here and sizes the poses, so the hooks must be installed before a
  // motion object is created. Without this hook the poses have no nodes.
  const int32_t nodes = gMotionHooks.nodeCount ? std::max(gMotionHooks.nodeCount(model), 0) : 0;
  const int32_t chunks = roundCapacity(chunkCapacity);
  const int32_t materials = roundCapacity(materialCapacity);
  const bool two = (flags & kKyMotionTwoSlots) != 0;
  const uint64_t header = motionRound16(sizeof(KY_MOTION));
  const uint64_t chunkBytes = motionRound16(uint64_t(chunks) * sizeof(void*));
  const uint64_t materialBytes = motionRound16(uint64_t(materials) * sizeof(void*));
  const uint64_t poseBytes = uint64_t(nodes) * kKyNodePoseBytes;
  const uint64_t total = header + chunkBytes + materialBytes + poseBytes * (two ? 4 : 2);
  void* block = total <= UINT32_MAX ? kyHeapAlloc(static_cast<uint32_t>(total), 0) : nullptr;
  if (!block) {
    kyDebugPrintf("kyMotion: no room for a motion object of %llu bytes\n", static_cast<unsigned long long>(total));
    return nullptr;
  }
  // Later code relies on these zeros: empty banks have count 0, unused material entries are null,
  // and a null slot 1 pose marks a one-slot object.
  kyMemZero(block, static_cast<size_t>(total));
  auto* base = static_cast<uint8_t*>(block);
  auto* m = static_cast<KY_MOTION*>(block);
  m->model = model;
  m->nodeCount = nodes;
  m->chunkCapacity = chunks;
  m->chunks = reinterpret_cast<const QX_MOTION**>(base + header);
  m->materialCapacity = materials;
  m->materials = reinterpret_cast<const QX_MOTION**>(base + header + chunkBytes);
  uint8_t* pose = base + header + chunkBytes + materialBytes;
  // Hands out the pose area piece by piece; the number of calls below must match the factor 2 or 4
  // used for the total.
  auto next = [&] {
    auto* p = reinterpret_cast<QX_NODE_TRS*>(pose);
    pose += poseBytes;
    return p;
  };
  m->finalPose = next();
  m->slots[0].pose = next();
  if (two) {
    m->slots[1].pose = next();
    m->blendPose = next();
  }
  // Zero would be a valid id (bank 0, entry 0), so an idle slot needs a negative one, which
  // kyMotionRecord rejects.
  m->slots[0].id = m->slots[1].id = -1;
  m->materialSelected = -1;
  // Starting every pose at rest means a blend before the first evaluation still gives the model's
  // rest pose.
  if (gMotionHooks.restPose) {
    gMotionHooks.restPose(m->finalPose, model);
    copyPose(m->slots[0].pose, m->finalPose, nodes);
    if (two) {
      copyPose(m->slots[1].pose, m->finalPose, nodes);
      copyPose(m->blendPose, m->finalPose, nodes);
    }
  }
  return m;
}

KY_MOTION* kyMotionCreateDefault(const QX_OBJECT* model, uint32_t flags) {
  return kyMotionCreate(model, kKyMotionDefaultChunks, kKyMotionDefaultMaterials, flags);
}

void kyMotionDestroy(KY_MOTION* motion) {
  if (!motion) return;
  // The copy is a separate allocation and its address is stored in the motion block, so it goes
  // first. The model and the bound files are left to their owners.
  kyHeapFree(motion->materialCopy);
  kyHeapFree(motion);
}

// ---- banks --------------------------------------------------------------------------------

int32_t kyMotionBindFile(KY_MOTION* motion, int32_t bank, void* file, uint32_t size) {
  if (!motion || bank < 0 || bank >= kKyMotionBanks) return -1;
  std::vector<const QX_MOTION*> records;
  if (!parseFile(file, size, &records)) return -1;
  // The bank's own old range still counts here, so rebinding writes behind it: 5 records in bank
  // 0, then 3 more for bank 0, gives first 5 and an end of 8.
  const int32_t first = chunkEnd(motion);
  const int32_t count = static_cast<int32_t>(records.size());
  // Checked before anything is written, so a refused file leaves both the table and the bank
  // unchanged.
  if (count > motion->chunkCapacity - first) {
    char what[kKyFileDescribeMax];
    kyDebugPrintf("kyMotion: refused %s as bank %d: %d motions do not fit behind entry %d of %d\n",
                  kyFileDescribe(file, size, what, sizeof what), bank, count, first, motion->chunkCapacity);
    return -1;
  }
  std::copy(records.begin(), records.end(), motion->chunks + first);
  motion->banks[bank] = {file, count, first};
  return count;
}

// Joins the records of all usable members into one bank. Skipped members leave no gap: with 2
// records, a refused member and then 3 records, the indices run 0 to 1 and 2 to 4.
int32_t kyMotionBindFiles(KY_MOTION* motion, int32_t bank, const KY_ARCHIVE* archive) {
  if (!motion || bank < 0 || bank >= kKyMotionBanks || !archive) return 0;
  // Its count is only bounded by the file once relocation has checked the
  // entry table against the file's size.
  if (!kyArchiveIsRelocated(archive)) {
    char what[kKyFileDescribeMax];
    kyDebugPrintf("kyMotion: refused %s as bank %d: it is not a relocated archive\n",
                  kyFileDescribe(archive, -1, what, sizeof what), bank);
    return 0;
  }
  const int32_t first = chunkEnd(motion);
  int32_t at = first;
  const void* last = nullptr;
  std::vector<const QX_MOTION*> records;
  for (uint32_t i = 0; i < archive->count; ++i) {
    KY_ARCHIVE_ENTRY* entry = nullptr;
    void* data = kyArchiveEntry(archive, i, &entry);
    if (!data || !entry || !parseFile(data, entry->size, &records)) continue;
    const int32_t count = static_cast<int32_t>(records.size());
    if (count > motion->chunkCapacity - at) {
      char what[kKyFileDescribeMax];
      kyDebugPrintf("kyMotion: refused %s and the members after it as bank %d: %d motions do not fit behind entry "
                    "%d of %d\n", kyFileDescribe(data, entry->size, what, sizeof what), bank, count, at,
                    motion->chunkCapacity);
      // Stops instead of trying smaller members further on, so the bank holds members only from
      // before the one that did not fit.
      break;
    }
    std::copy(records.begin(), records.end(), motion->chunks + at);
    at += count;
    last = data;
  }
  // A bank that got nothing keeps what it had.
  if (at > first) motion->banks[bank] = {last, at - first, first};
  return at - first;
}

// The index is checked against the bank's count, so an id can't reach into a neighbouring bank's
// entries. An unbound bank has count 0 and yields null.
const QX_MOTION* kyMotionRecord(const KY_MOTION* motion, int32_t id) {
  if (!motion || id < 0) return nullptr;
  const int32_t bank = id >> kKyMotionBankShift;
  const int32_t index = id & 0xFFFF;
  if (bank >= kKyMotionBanks || index >= motion->banks[bank].count) return nullptr;
  return motion->chunks[motion->banks[bank].first + index];
}

// Gives the end of the used table, not a sum over the banks, so entries that a rebound bank left
// behind are included.
int32_t kyMotionCount(const KY_MOTION* motion) { return motion ? chunkEnd(motion) : 0; }

void kyMotionRecordFrames(const QX_MOTION* record, float* first, float* last) {
  if (first) *first = recordFloat(record, kQzMotionStartOffset);
  if (last) *last = recordFloat(record, kQzMotionEndOffset);
}

// ---- play slots --------------------------------------------------------------------------

const QX_MOTION* kyMotionSet(KY_MOTION* motion, int32_t slot, int32_t id) {
  const QX_MOTION* record = kyMotionRecord(motion, id);
  if (!record || slot < 0 || slot > 1) return nullptr;
  motion->slots[slot].id = id;
  motion->slots[slot].frame = recordFloat(record, kQzMotionStartOffset);
  return record;
}

// The frame is stored as given and not limited to the record's start and end.
void kyMotionSetFrame(KY_MOTION* motion, int32_t slot, float frame) {
  if (motion && slot >= 0 && slot <= 1) motion->slots[slot].frame = frame;
}

float kyMotionFirstFrame(const KY_MOTION* motion, int32_t id) {
  return recordFloat(kyMotionRecord(motion, id), kQzMotionStartOffset);
}

float kyMotionLastFrame(const KY_MOTION* motion, int32_t id) {
  return recordFloat(kyMotionRecord(motion, id), kQzMotionEndOffset);
}

// Bit 0 of the mask stands for slot 0 and bit 1 for slot 1. A slot without a valid record keeps
// the pose it had, and kyMotionBlend still uses that pose.
void kyMotionEvaluate(KY_MOTION* motion, uint32_t slotMask) {
  if (!motion || !gMotionHooks.motionPose) return;
  for (int s = 0; s < 2; ++s) {
    const KY_MOTION_SLOT& slot = motion->slots[s];
    if (!(slotMask & (1u << s)) || !slot.pose) continue;
    if (const QX_MOTION* record = kyMotionRecord(motion, slot.id))
      gMotionHooks.motionPose(slot.pose, motion->model, record, slot.frame);
  }
}

// The ratio mixes slot 0 towards slot 1, then the weight mixes that result into finalPose. With
// ratio 0.25 and weight 0.5 the slots are mixed at 0.25 into blendPose, which is then mixed into
// finalPose at 0.5. Below weight 1 finalPose is also an input, so repeated calls build on each
// other.
void kyMotionBlend(KY_MOTION* motion, float ratio, float weight) {
  // Written as a negated comparison so that a NaN weight is turned away too.
  if (!motion || !(weight > 0)) return;
  const int32_t n = motion->nodeCount;
  const QX_NODE_TRS* source;
  if (!motion->slots[1].pose || ratio <= 0) {
    source = motion->slots[0].pose;
  } else if (ratio >= 1) {
    source = motion->slots[1].pose;
  } else {
    if (!gMotionHooks.blendPose) return;
    // At full weight the mix goes straight into finalPose and saves a copy. Otherwise it needs
    // blendPose, which exists whenever slot 1 has a pose.
    QX_NODE_TRS* out = weight >= 1 ? motion->finalPose : motion->blendPose;
    gMotionHooks.blendPose(out, motion->slots[0].pose, motion->slots[1].pose, n, ratio);
    if (weight >= 1) return;
    source = out;
  }
  if (weight >= 1)
    copyPose(motion->finalPose, source, n);
  else if (gMotionHooks.blendPose)
    gMotionHooks.blendPose(motion->finalPose, motion->finalPose, source, n, weight);
}

// Evaluation comes first because the blend reads the slot poses. On a one-slot object the null
// slot 1 pose makes both steps use slot 0 alone.
void kyMotionUpdate(KY_MOTION* motion, float ratio, float weight) {
  kyMotionEvaluate(motion, 3);
  kyMotionBlend(motion, ratio, weight);
}

// ---- material animation ----------------------------------------------------------------------

namespace {

// Makes the material copy anew, large enough for every animation in the
// table, and selects index. False (the old copy kept) when no copy can be made.
bool remakeCopy(KY_MOTION* m, int32_t index) {
  if (!gMotionHooks.cloneSize || !gMotionHooks.cloneMaterials) return false;
  uint32_t size = 0;
  // Sized by the largest need in the table, so needs of 100, 300 and 200 bytes give 300 and later
  // selections reuse the copy without allocating.
  for (int32_t i = 0; i < m->materialCapacity; ++i)
    if (m->materials[i]) size = std::max(size, gMotionHooks.cloneSize(m->model, m->materials[i]));
  void* copy = size ? kyHeapAlloc(size, 0) : nullptr;
  if (!copy) {
    kyDebugPrintf("kyMotion: no room for a material copy of %u bytes\n", size);
    return false;
  }
  // The old copy is freed only once the new one exists, so a failed allocation leaves it usable;
  // the heap must briefly hold both.
  kyHeapFree(m->materialCopy);
  m->materialCopy = static_cast<QX_OBJECT*>(copy);
  m->materialCopySize = size;
  // The new block has no contents until kyMatAnimSelect fills it, so the old selection must not
  // stay valid.
  m->materialSelected = -1;
  return kyMatAnimSelect(m, index) != 0;
}

// Writes records into the material table from entry at on; those past the end
// are refused. Returns the records written.
int32_t writeMaterials(KY_MOTION* m, int32_t at, const std::vector<const QX_MOTION*>& records, const void* file,
                       uint32_t size) {
  int32_t written = 0;
  for (const QX_MOTION* r : records) {
    if (at + written >= m->materialCapacity) {
      char what[kKyFileDescribeMax];
      kyDebugPrintf("kyMotion: refused the material animations of %s past entry %d of %d\n",
                    kyFileDescribe(file, size, what, sizeof what), at + written, m->materialCapacity);
      break;
    }
    m->materials[at + written++] = r;
  }
  return written;
}

}  // namespace

// Member i writes from entry first + i, whatever happened to earlier members, so a skipped member
// leaves its entry as it was. A member with several records runs on into the following entries,
// where later members overwrite it.
int32_t kyMatAnimSetList(KY_MOTION* motion, int32_t first, const KY_ARCHIVE* archive) {
  if (!motion || !archive || first < 0 || first >= motion->materialCapacity) return -1;
  // Kept so that a failure can put the whole table back.
  std::vector<const QX_MOTION*> saved(motion->materials, motion->materials + motion->materialCapacity);
  int32_t written = 0;
  std::vector<const QX_MOTION*> records;
  for (uint32_t i = 0; i < archive->count && first + int64_t(i) < motion->materialCapacity; ++i) {
    KY_ARCHIVE_ENTRY* entry = nullptr;
    void* data = kyArchiveEntry(archive, i, &entry);
    if (!data || !entry || !parseFile(data, entry->size, &records)) continue;
    written += writeMaterials(motion, first + static_cast<int32_t>(i), records, data, entry->size);
  }
  if (first + int64_t(archive->count) > motion->materialCapacity) {
    char what[kKyFileDescribeMax];
    kyDebugPrintf("kyMotion: refused the material animations of %s from member %d on: past entry %d\n",
                  kyFileDescribe(archive, 0, what, sizeof what), int(motion->materialCapacity - first),
                  motion->materialCapacity);
  }
  // Entry first is the one to be selected, so it must be filled, either by this archive or from
  // before.
  if (!motion->materials[first] || !remakeCopy(motion, first)) {
    std::copy(saved.begin(), saved.end(), motion->materials);
    return -1;
  }
  return written;
}

// Unlike kyMotionBindFile this refuses a file without records, because entry index is selected
// right afterwards and has to hold one.
int32_t kyMatAnimSet(KY_MOTION* motion, int32_t index, void* file, uint32_t size) {
  if (!motion || index < 0 || index >= motion->materialCapacity) return -1;
  std::vector<const QX_MOTION*> records;
  if (!parseFile(file, size, &records) || records.empty()) return -1;
  std::vector<const QX_MOTION*> saved(motion->materials, motion->materials + motion->materialCapacity);
  const int32_t written = writeMaterials(motion, index, records, file, size);
  if (!remakeCopy(motion, index)) {
    std::copy(saved.begin(), saved.end(), motion->materials);
    return -1;
  }
  return written;
}

// Needs a copy made earlier by kyMatAnimSet or kyMatAnimSetList. Refills that copy for the chosen
// record and sets the frame to 0, not to the record's start frame.
int kyMatAnimSelect(KY_MOTION* motion, int32_t index) {
  if (!motion || index < 0 || index >= motion->materialCapacity || !motion->materials[index] ||
      !motion->materialCopy || !gMotionHooks.cloneSize || !gMotionHooks.cloneMaterials)
    return 0;
  const QX_MOTION* record = motion->materials[index];
  // Every animation of the table fits the copy as it is made; this holds the
  // line should a caller bring a copy in from elsewhere.
  if (gMotionHooks.cloneSize(motion->model, record) > motion->materialCopySize) return 0;
  motion->materialSelected = index;
  motion->materialFrame = 0;
  gMotionHooks.cloneMaterials(motion->materialCopy, motion->model, record);
  return 1;
}

void kyMatAnimSetFrame(KY_MOTION* motion, float frame) {
  if (motion) motion->materialFrame = frame;
}

// A selection only counts together with a copy. The index needs no range check, as kyMatAnimSelect
// stores only checked ones.
const QX_MOTION* kyMatAnimRecord(const KY_MOTION* motion) {
  if (!motion || !motion->materialCopy || motion->materialSelected < 0) return nullptr;
  return motion->materials[motion->materialSelected];
}

const QX_MOTION* kyMatAnimRecordAt(const KY_MOTION* motion, int32_t index) {
  if (!motion || index < 0 || index >= motion->materialCapacity) return nullptr;
  return motion->materials[index];
}

// Counts up to the last filled entry, gaps included: with entries 0 and 3 filled the result is 4.
int32_t kyMatAnimCount(const KY_MOTION* motion) {
  if (!motion) return 0;
  int32_t n = motion->materialCapacity;
  while (n > 0 && !motion->materials[n - 1]) --n;
  return n;
}

// Refers to the selected animation and gives 0 when none is selected.
float kyMatAnimFirstFrame(const KY_MOTION* motion) {
  return recordFloat(kyMatAnimRecord(motion), kQzMotionStartOffset);
}

float kyMatAnimLastFrame(const KY_MOTION* motion) { return recordFloat(kyMatAnimRecord(motion), kQzMotionEndOffset); }

// Does nothing off the render thread. A null motion is caught by kyMatAnimRecord, which returns
// null for it, so the fields are read only with a valid record.
void kyMatAnimEvaluate(KY_MOTION* motion) {
  if (!kyIsRenderThread(0)) return;
  const QX_MOTION* record = kyMatAnimRecord(motion);
  if (record && gMotionHooks.applyMaterialMotion)
    gMotionHooks.applyMaterialMotion(motion->materialCopy, motion->model, record, motion->materialFrame);
}
