/*
 * Steps a texture list through loading, use and release, draws single pictures from it, and runs a
 * chain of sub-programs in which each one names the next. The load and release steps share the
 * holder's state and do not wait: the caller repeats them until the returned state is the one it
 * wants. A texture archive object joins such a holder to the archive memory behind it, and its
 * destructor steps the release before it frees that memory.
 */
#include "ui/dmTexHolder.h"

#include <new>

#include "framework/kyFileNames.h"
#include "framework/kyMalloc.h"
#include "framework/kyRender.h"
#include "framework/kyRenderState.h"
#include "ui/dmLayout.h"

// --- holders ---

void dmTexHolderInit(DM_TEX_HOLDER* holder) {
  holder->list = AO_TEX_LIST{};
  // -1 stands for no pending job. The zero left by the line above would count as a real one, since
  // dmTexHolderLoad asks about any job from 0 up.
  holder->list.job = -1;
  holder->state = kDmTexEmpty;
}

int32_t dmTexHolderLoad(DM_TEX_HOLDER* holder, const KY_ARCHIVE* archive) {
  AO_TEX_LIST* list = &holder->list;
  switch (holder->state) {
    case kDmTexEmpty:
    case kDmTexReleased:
      aoTexListInit(list, archive);
      aoTexListLoad(list);
      holder->state = kDmTexLoading;
      break;
    case kDmTexLoading:
      // Tested before the job: with job still at -1, the last check would otherwise call a holder
      // without a list loaded.
      if (!list->texList) break;
      if (list->job >= 0 && kyRenderRequestDone(list->job)) list->job = -1;
      if (list->job < 0) holder->state = kDmTexLoaded;
      break;
    default:
      break;
  }
  return holder->state;
}

const KY_ARCHIVE* dmLayoutTexArchive(const KY_ARCHIVE* archive) {
  if (!archive) return nullptr;
  KY_ARCHIVE_ENTRY* entry = nullptr;
  const auto* textures = static_cast<const KY_ARCHIVE*>(kyArchiveEntry(archive, 1, &entry));
  // Asked quietly first: entry 1 may well be a bundle or some other block.
  if (textures && entry->size >= sizeof(KY_ARCHIVE) && kyArchiveIsRelocated(textures) &&
      (kyArchiveFindExt(textures, "txb", nullptr, nullptr) || kyArchiveFindExt(textures, "TXB", nullptr, nullptr)))
    return textures;
  return archive;
}

int32_t dmTexHolderRelease(DM_TEX_HOLDER* holder) {
  if (holder->state == kDmTexLoaded) {
    aoTexListRelease(&holder->list);
    holder->state = kDmTexReleasing;
  }
  if (holder->state == kDmTexReleasing && aoTexListIsReleased(&holder->list)) holder->state = kDmTexReleased;
  return holder->state;
}

namespace {

struct ImageVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(ImageVertex) == 24, "the primitive drawer's textured 3D vertex");

constexpr float kImageDepth = -2.0f;

}  // namespace

void dmTexHolderDrawImage(const DM_TEX_HOLDER* holder, int index, uint32_t color, float x, float y, float width,
                          float height, float u, float v, float uExtent, float vExtent) {
  if (holder->state != kDmTexLoaded) return;
  const KY_DRAW_BACKEND& be = kyDrawBackend();
  dmLayout2DStateBegin(true);
  dmLayout2DAlphaBlend();
  if (be.primSetTexture) be.primSetTexture(holder->list.texList, index);
  if (be.primSetTextureMode) be.primSetTextureMode(0, 0, 1, 1);
  if (be.prim3DBegin) be.prim3DBegin(4, 1, 0, 0);

  // Puts red in the lowest byte: 0xFF804020 becomes 0x204080FF, which a little-endian machine
  // stores as FF 80 40 20.
  const uint32_t c = __builtin_bswap32(color);
  ImageVertex corners[4] = {
      {x, y, kImageDepth, c, u, v},
      {x, y + height, kImageDepth, c, u, v + vExtent},
      {x + width, y, kImageDepth, c, u + uExtent, v},
      {x + width, y + height, kImageDepth, c, u + uExtent, v + vExtent},
  };
  dmLayoutPillarbox(4, kDmPillarCentre, corners);
  // Two triangles, 0-1-2 and 2-1-3, share the edge from bottom left to top right and wind the same
  // way. They are built after the pillarbox call so that both use the adjusted corners.
  const ImageVertex list[6] = {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]};
  if (be.prim3DDraw) be.prim3DDraw(0, list, 6);
  if (be.primEnd) be.primEnd();
  kyRenderStatePop();
  kyDrawSortedFlush();
}

// --- texture archive objects ---

dmTexArchive::~dmTexArchive() {
  dmTexHolderRelease(&holder);
  dmArchiveHolderFree(this);
}

dmTexArchive* dmTexArchiveNew() {
  void* p = kyNew(sizeof(dmTexArchive));
  if (!p) return nullptr;
  auto* object = new (p) dmTexArchive();
  // The member initialiser leaves state at 0, which is no life-cycle value, so a load step would
  // never start anything.
  dmTexHolderInit(&object->holder);
  return object;
}

int32_t dmTexArchiveRelease(dmTexArchive* object) { return dmTexHolderRelease(&object->holder); }

void dmTexArchiveDrawImage(const dmTexArchive* object, int index, uint32_t color, float x, float y, float width,
                           float height, float u, float v, float uExtent, float vExtent) {
  dmTexHolderDrawImage(&object->holder, index, color, x, y, width, height, u, v, uExtent, vExtent);
}

// Each field is cleared once its memory is given up, so the destructor can call this again after
// an earlier call.
void dmArchiveHolderFree(dmTexArchive* object) {
  if (object->copy) {
    kyHeapFree(object->copy);
    object->copy = nullptr;
  }
  if (!object->buffer && !object->request) return;
  KY_FILE_REQUEST* request = object->request;
  // A buffer still in its request would be freed twice: take it out first.
  if (request && request != kKyFileNoRequest && request->buffer == object->buffer) request->buffer = nullptr;
  kyFileNoteGone(object->buffer);
  kyHeapFree(object->buffer);
  object->buffer = nullptr;
  if (request) kyFileRelease(request, 0);
  object->request = nullptr;
}

void dmTexArchiveDelete(dmTexArchive* object) {
  if (!object) return;
  // The object was built in place in kyNew memory, so its destructor is called by hand and the
  // memory goes back through kyDelete.
  object->~dmTexArchive();
  kyDelete(object);
}

// --- program slots ---

dmSubProgram::~dmSubProgram() = default;

dmProgramSlot::~dmProgramSlot() { dmProgramSlotClear(this); }

dmSubProgram* dmProgramSlotStep(dmProgramSlot* slot) {
  dmSubProgram* held = slot->held;
  if (!held) return nullptr;
  // Step must not delete its own object, as Leave and the delete still follow here. A successor
  // gets Enter now but its first Step only on the next call.
  dmSubProgram* next = held->Step();
  if (next != held) {
    held->Leave();
    delete held;
    if (next) next->Enter();
    slot->held = next;
  }
  return slot->held;
}

void dmProgramSlotClear(dmProgramSlot* slot) {
  delete slot->held;
  slot->held = nullptr;
}
