// What the game thread recorded on a key, read back as the render thread
// would find it: the recording list is closed and taken, and its commands of
// that key are collected instead of executed (the program's handler and the
// rest-pose model and fog executors are replaced for the run). The data stay valid
// until the list comes round again, four swaps on.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/kyDraw.h"

namespace sstest {

struct DrawRecord {
  int32_t handler;
  const void* data;
};

inline std::vector<DrawRecord>& capturedDraws() {
  static std::vector<DrawRecord> records;
  return records;
}

inline void captureDraw(const KY_DRAW_CMD* cmd, uint32_t, uint32_t) {
  capturedDraws().push_back({cmd->handler, cmd->data});
}

// Executor numbers captured too: the rest-pose model (handler -6) and the
// fog switch (handler -23).
inline constexpr int kRestPoseExecutor = 6;
inline constexpr int kFogEnableExecutor = 23;

// The records of several keys of the same list (one swap), key by key.
inline std::vector<std::vector<DrawRecord>> recordedOnKeys(const std::vector<uint32_t>& keys) {
  kyDrawListSwap();
  kyDrawListAcquire();
  const KY_DRAW_EXECUTOR handler = kyDrawHandler();
  kyDrawHandlerSet(captureDraw);
  std::vector<std::vector<DrawRecord>> out;
  for (uint32_t key : keys) {
    capturedDraws().clear();
    kyDrawExecute(key, 0, 0);
    out.push_back(capturedDraws());
  }
  kyDrawHandlerSet(handler);
  return out;
}

inline std::vector<DrawRecord> recordedOn(uint32_t key) {
  capturedDraws().clear();
  kyDrawListSwap();
  kyDrawListAcquire();
  const KY_DRAW_EXECUTOR handler = kyDrawHandler();
  const KY_DRAW_EXECUTOR model = kyDrawExecutorGet(kRestPoseExecutor);
  const KY_DRAW_EXECUTOR fog = kyDrawExecutorGet(kFogEnableExecutor);
  kyDrawHandlerSet(captureDraw);
  kyDrawExecutorSet(kRestPoseExecutor, captureDraw);
  kyDrawExecutorSet(kFogEnableExecutor, captureDraw);
  kyDrawExecute(key, 0, 0);
  kyDrawHandlerSet(handler);
  kyDrawExecutorSet(kRestPoseExecutor, model);
  kyDrawExecutorSet(kFogEnableExecutor, fog);
  return capturedDraws();
}

// The records of one handler, in order.
template <class T>
std::vector<const T*> recordsOf(const std::vector<DrawRecord>& records, int32_t handler) {
  std::vector<const T*> out;
  for (const DrawRecord& r : records) {
    if (r.handler == handler) out.push_back(static_cast<const T*>(r.data));
  }
  return out;
}

}  // namespace sstest
