/*
 * Builds, binds and releases the block map's piece models as a set of resumable steps driven
 * through the stage client. The start hook prepares the table and bit sets, then gmMapBuildPieces
 * is called until it returns 1: it starts pieces while the request queue has room, waits for them,
 * and only then binds motions and material animations. Release runs the same way with its own
 * cursor. The steps share gmMapPieces, whose built and releaseCursor fields carry progress from
 * one call to the next.
 */
#include "game/manager/scenery/gmMapPieces.h"

#include <algorithm>
#include <cstring>

#include "framework/kyArchive.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyRenderRequest.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"

GM_MAP_PIECES gmMapPieces;
int32_t gmMapCaptureKey;

namespace {

// The bits are tested together in piecesStart: a plain screen copy's 0x04000010 holds only one of
// them, so it gets no water request.
constexpr uint32_t kPieceWaterB = 0x0C000028;
constexpr uint32_t kPiecePrepareA = 0x8A0;
constexpr uint32_t kPiecePrepareB = 0x16;
constexpr uint32_t kPiecePreparedFlag = 0x8;  // model flag of a piece prepared twice
constexpr uint32_t kPieceNoCullFlag = 0x800000;
constexpr int32_t kPieceMotionTable = 64;
constexpr int32_t kPieceMatTable = 16;

KY_ARCHIVE* piecesArchive(int32_t position) {
  return static_cast<KY_ARCHIVE*>(gmStageArchives().map[position].data);
}

// The flag word of a piece is its archive entry's width field; without an entry it reads as 0,
// which means no special treatment.
uint16_t piecesEntryFlags(const KY_ARCHIVE* archive, int32_t i) {
  KY_ARCHIVE_ENTRY* entry = nullptr;
  kyArchiveEntry(archive, uint32_t(i), &entry);
  return entry ? entry->width : 0;
}

// An entry with bytes: an empty member is no motion.
bool piecesHasEntry(KY_ARCHIVE* archive, int32_t i) {
  if (!archive || !gmKybUse(archive)) return false;
  KY_ARCHIVE_ENTRY* entry = nullptr;
  return kyArchiveEntry(archive, uint32_t(i), &entry) && entry && entry->size > 0;
}

// One bit per piece: piece 10 is bit 2 of byte 1. There is no range check here, so the caller must
// stay below kGmMapPieceBits.
void piecesSetBit(GM_MAP_PIECE_SET set, int32_t piece) {
  gmMapPieces.sets[set][piece >> 3] = uint8_t(gmMapPieces.sets[set][piece >> 3] | (1u << (piece & 7)));
}

// Swaps light bits by stage. Below stage 28 a mask of 0x1 becomes 0x30; in zones 6 and 9 and on
// stage 39 it becomes 0x20; elsewhere it stays 0x1.
uint32_t piecesLightMask(uint32_t mask) {
  const int32_t stage = gmStageNo;
  if (stage < 28) return (mask & ~3u) | 48u;
  const int32_t zone = gmStageZone(stage);
  if (zone == 6 || zone == 9 || stage == 39) return (mask & ~1u) | 32u;
  return mask;
}

// The count of entries built as pieces: an archive of more than the table
// holds builds as many as fit.
int32_t piecesCount(KY_ARCHIVE* archive) {
  // Piece numbering starts at 1, so a count of 1 means nothing to start and a stage without the
  // archive finishes at once.
  if (!archive || !gmKybUse(archive)) return 1;
  return int32_t(std::min<uint32_t>(archive->count, uint32_t(kGmMapPieceMax)));
}

void piecesStart(int32_t i, KY_ARCHIVE* archive, KY_ARCHIVE* tex) {
  GM_MODEL* m = &gmMapPieces.models[i];
  const uint16_t ef = piecesEntryFlags(archive, i);
  uint32_t a = 0;
  uint32_t b = 0;
  int defaultsIn = 0;
  if (ef & kGmPieceDefaults) {
    // Bits 16 to 19 of the default build flags are dropped for pieces.
    a = gmModelDefaults.buildFlagsA & ~0xF0000u;
    b = gmModelDefaults.buildFlagsB;
    defaultsIn = 1;
  }
  // Replaces the flag words taken from the defaults but leaves defaultsIn set. It must come before
  // the water step, whose bits would otherwise be wiped.
  if (ef & kGmPieceScreenCopy) {
    a = 0;
    b = 0x04000010;
    gmMapPieces.screenCopy = 1;
  }
  if (ef & kGmPieceWater) b |= kPieceWaterB;
  if (ef & kGmPieceNoMaterialTest) {
    a |= 0x20000000;
  } else {
    static const uint32_t kWaterKinds[4] = {15, 7, 8, 9};
    // Water alone gives b & 0x3FC = 0x28, so four kinds are looked for. Water with screen copy
    // gives 0x38, so only kind 15 is.
    const int32_t kinds = (b & 0x3FC) == 0x28 ? 4 : 1;
    if (gmMapModelHasWaterMaterial(archive, i, kWaterKinds, kinds)) a |= 0x40000000;
  }
  gmModelInit(m, nullptr, i, archive, tex, a, b, defaultsIn);
  // The stage rule edits the mask the model holds after gmModelInit, so it has to follow that
  // call.
  m->lightMask = piecesLightMask(m->lightMask);
  if ((ef & kGmPiecePrepared) && m->modelObj) {
    // Requests run in order: once this one is done, so is the build.
    m->buildHandle = kyModelRequest(m->modelObj, kPiecePrepareA, kPiecePrepareB);
    m->flags |= kPiecePreparedFlag;
  }
  // Asks for another variant with the two high bits removed, so 0x0C000028 is requested as 0x28.
  // Its handle replaces any earlier one, because the last request is the one to wait for.
  if ((b & kPieceWaterB) == kPieceWaterB && m->modelObj) {
    m->buildHandle = kyModelRequest(m->modelObj, a, (b & ~0x0C000000u) | 0x28);
  }
  if (ef & kGmPieceNearer) piecesSetBit(kGmSetNearer, i);
  if (ef & kGmPieceOccluder) piecesSetBit(kGmSetOccluder, i);
  if (ef & kGmPieceBackOccluder) piecesSetBit(kGmSetBackOccluder, i);
  if (ef & kGmPieceFogged) {
    piecesSetBit(kGmSetFogged, i);
    KY_RENDER_STATE& rs = m->renderState;
    rs.fogEnable = 1;
    // The fog values are copied now, so gmMapFog must be filled before pieces are started.
    rs.fogR = gmMapFog[0];
    rs.fogG = gmMapFog[1];
    rs.fogB = gmMapFog[2];
    rs.fogStart = gmMapFog[3];
    rs.fogEnd = gmMapFog[4];
  }
}

// A piece whose build never started (no file, a refused file) is done: it
// stays undrawn.
bool piecesReady(GM_MODEL* m) {
  if (!(m->flags & 0x80000000u)) return true;
  return gmModelPoll(m) != 0;
}

void piecesBind(int32_t i) {
  GM_MODEL* m = &gmMapPieces.models[i];
  // Skips a piece that already has a motion, and one whose build never succeeded and so has no
  // model to animate.
  if (m->motion || !(m->flags & kGmModelBuilt)) return;
  KY_ARCHIVE* motions = piecesArchive(4);
  KY_ARCHIVE* mats = piecesArchive(5);
  if (piecesHasEntry(motions, i)) {
    gmModelLoadMotion(motions, m, 0, 0, nullptr, nullptr, i, kPieceMotionTable, kPieceMatTable);
    m->motionId[0] = 0;
    m->motionFrame[0] = 0.0f;
  }
  if (piecesHasEntry(mats, i)) {
    gmModelLoadTexAnim(mats, m, 0, nullptr, nullptr, i, kPieceMotionTable, kPieceMatTable);
    m->texAnimIndex = 0;
    m->texAnimFrame = 0.0f;
  }
}

}  // namespace

// Out-of-range pieces and sets answer false instead of reading past the table. Piece 299 is bit 3
// of byte 37.
bool gmMapPieceIn(GM_MAP_PIECE_SET set, int32_t piece) {
  if (piece < 0 || piece >= kGmMapPieceBits || set < 0 || set >= kGmSetCount) return false;
  return (gmMapPieces.sets[set][piece >> 3] >> (piece & 7)) & 1;
}

int gmMapModelHasWaterMaterial(KY_ARCHIVE* archive, int32_t i, const uint32_t* kinds, int32_t count) {
  if (!archive || !gmKybUse(archive)) return 0;
  KY_ARCHIVE_ENTRY* entry = nullptr;
  void* file = kyArchiveEntry(archive, uint32_t(i), &entry);
  if (!file || !entry) return 0;
  QX_OBJECT* object = nullptr;
  if (kyModelParse(file, entry->size, &object, nullptr) < 0) return 0;
  return gmModelHasTaggedNode(object, count, kinds);
}

void gmMapAlloc() {
  if (!gmMapPieces.models) {
    const uint32_t bytes = uint32_t(sizeof(GM_MODEL)) * kGmMapPieceMax;
    gmMapPieces.models = static_cast<GM_MODEL*>(kyHeapAlloc(bytes, 0));
    if (gmMapPieces.models) std::memset(static_cast<void*>(gmMapPieces.models), 0, bytes);
  }
  // Runs for a table kept from before as well as for a new one; only a new one is zeroed.
  for (int32_t i = 0; gmMapPieces.models && i < kGmMapPieceMax; ++i) gmMapPieces.models[i].buildHandle = -1;
  std::memset(gmMapPieces.sets, 0, sizeof(gmMapPieces.sets));
  gmMapPieces.built = 1;
  gmMapPieces.releaseCursor = 1;
  gmMapPieces.screenCopy = 0;
}

int gmMapBuildPieces() {
  if (!gmMapPieces.models) return 1;
  KY_ARCHIVE* archive = piecesArchive(1);
  KY_ARCHIVE* tex = piecesArchive(2);
  const int32_t count = piecesCount(archive);
  while (gmMapPieces.built < count) {
    // The queue is checked before a start as well as after, since it may already be full on entry.
    // built keeps the place for the next call.
    if (kyRenderRequestsPending() >= kGmMapRequestLimit) return 0;
    piecesStart(gmMapPieces.built, archive, tex);
    ++gmMapPieces.built;
    if (kyRenderRequestsPending() >= kGmMapRequestLimit) break;
  }
  if (gmMapPieces.built < count) return 0;
  // Stops at the first unfinished piece and begins again from piece 1 on the next call.
  for (int32_t i = 1; i < gmMapPieces.built; ++i) {
    if (!piecesReady(&gmMapPieces.models[i])) return 0;
  }
  // Binding waits until no build is pending, because piecesBind passes over an unbuilt piece and
  // this loop is not reached again while loading waits.
  for (int32_t i = 1; i < gmMapPieces.built; ++i) piecesBind(i);
  if (gmMapPieces.screenCopy) {
    const int32_t zone = gmStageZone(gmStageNo);
    if (zone == 7) {
      gmMapCaptureKey = 5;
    } else if (zone == 4) {
      gmMapCaptureKey = 14;
    } else {
      // Other zones have no draw key for the copy, so the request made by the entry flag is
      // withdrawn.
      gmMapPieces.screenCopy = 0;
    }
  }
  if (gmStageNo == 31) {
    static const int32_t kNoCull[12] = {84, 85, 89, 90, 93, 94, 95, 96, 165, 166, 167, 168};
    for (int32_t p : kNoCull) {
      // The fixed piece numbers are checked against built, as a smaller archive may not reach 168.
      if (p < gmMapPieces.built) gmMapPieces.models[p].flags |= kPieceNoCullFlag;
    }
  }
  return 1;
}

void gmMapReleaseStart() {
  gmMapPieces.releaseCursor = 1;
}

int gmMapReleasePieces() {
  if (!gmMapPieces.models) return 1;
  while (gmMapPieces.releaseCursor < gmMapPieces.built) {
    if (kyRenderRequestsPending() >= kGmMapRequestLimit) return 0;
    GM_MODEL* m = &gmMapPieces.models[gmMapPieces.releaseCursor];
    // Animations go before the model they are attached to.
    if (m->motion) gmModelReleaseAnims(m);
    gmModelReleaseStart(m);
    ++gmMapPieces.releaseCursor;
  }
  for (int32_t i = 1; i < gmMapPieces.built; ++i) {
    if (!gmModelReleaseData(&gmMapPieces.models[i])) return 0;
  }
  // The table is freed only after the last piece reports its data gone. The null pointer then
  // makes further calls return 1.
  kyHeapFree(gmMapPieces.models);
  gmMapPieces.models = nullptr;
  gmMapPieces.built = 0;
  std::memset(gmMapPieces.sets, 0, sizeof(gmMapPieces.sets));
  return 1;
}

void gmMapFreeTables() {
  // The archive blocks and the loader's entry tables are stage loading's to
  // free; the collision record lets go of what it pointed into.
  gmMapCollForget();
  std::memset(static_cast<void*>(&gmMapColl), 0, sizeof(gmMapColl));
}

// The stage client's start: the piece table, then the collision record and
// scroll bounds from the loaded archives, which the far scenery, the decorations
// and placement started after it read.
void gmMapStart() {
  gmMapAlloc();
  gmMapSetupInfo();
}

// ready and released return 0 until their work is done. gmMapFreeTables is not among these hooks
// and needs its own call.
void gmMapStageClientInstall() {
  GM_STAGE_CLIENT c{};
  c.start = gmMapStart;
  c.ready = gmMapBuildPieces;
  c.release = gmMapReleaseStart;
  c.released = gmMapReleasePieces;
  gmStageClientSet(kGmClientMap, c);
}
