/*
 * Gives a scene object its own texture list in heap memory, queues the load, and takes the list
 * down after release.
 */
#include "ui/erSceneObject.h"

#include <cstddef>

#include "framework/kyDebug.h"
#include "framework/kyMalloc.h"
#include "framework/kyTexList.h"

namespace er::script {

KY_REQUEST_TICKET CSceneObject::LoadTexList(const KY_TEX_NAMES* names, int32_t count, const KY_ARCHIVE* archive,
                                            const char* who) {
  const KY_TEXLIST_HOOKS& tex = kyTexListHooks();
  if (!names || !tex.listSize || !tex.listInit) return -1;
  const size_t bytes = tex.listSize(count);
  // A size above 32 bits would be cut short by the cast, so it counts as no room.
  void* buffer = bytes <= UINT32_MAX ? kyHeapAlloc(static_cast<uint32_t>(bytes), 0) : nullptr;
  if (!buffer) {
    kyDebugPrintf("%s: no room for a texture list of %d entries\n", who, count);
    return -1;
  }
  tex.listInit(&m_texList, count, buffer);
  m_texBuffer = buffer;
  return kyTexListLoad(m_texList, names, nullptr, archive);
}

void CSceneObject::EndRelease() {
  kyHeapFree(m_texBuffer);
  m_texBuffer = nullptr;
  m_texList = nullptr;
  m_ticket = -1;
  // Cleared last, since IsReleased then turns true; owner flags such as kErPaused stay set.
  m_state &= ~kErHeld;
}

}  // namespace er::script
