// Push functions: typed draw commands with their argument blocks in the
// recording list's draw data (game thread).
#include <cstring>

#include "framework/kyRender.h"
#include "framework/kyRenderState.h"

namespace {

// Rounds up to the next multiple of 16 and leaves multiples alone: 20 gives 35 & ~15 = 32, and 32
// gives 47 & ~15 = 32.
constexpr uint32_t round16(size_t n) {
  return static_cast<uint32_t>((n + 15) & ~size_t(15));
}

// Draw data for a block of type T followed by a copy of the calling thread's
// current matrix, whose address *matrixField receives. Null when the draw
// data is full.
template <typename T>
T* allocWithMatrix(const KY_MATRIX** matrixField(T*)) {
  // The block size is rounded up so that the matrix behind it also starts on a 16-byte boundary,
  // given that kyDrawAlloc returns 16-byte aligned memory.
  constexpr uint32_t blockBytes = round16(sizeof(T));
  auto* base = static_cast<uint8_t*>(kyDrawAlloc(blockBytes + sizeof(KY_MATRIX)));
  if (!base) return nullptr;
  auto* block = reinterpret_cast<T*>(base);
  // The matrix is copied by value because the command runs later on the render thread, when the
  // game thread's current matrix may already hold something else.
  auto* copy = reinterpret_cast<KY_MATRIX*>(base + blockBytes);
  *copy = *kyMatrixCurrent();
  *matrixField(block) = copy;
  return block;
}

// Task commands have no key parameter: they go under kKyDrawKeyFirst, the first key the render
// thread runs, with built-in executor 1.
KY_DRAW_CMD* pushTask(KY_TASK_MAIN main, uint16_t priority, uintptr_t user0, uintptr_t user1) {
  auto* b = static_cast<KY_DRAW_TASK_BLOCK*>(kyDrawAlloc(sizeof(KY_DRAW_TASK_BLOCK)));
  if (!b) return nullptr;
  b->priority = priority;
  b->main = main;
  b->user[0] = user0;
  b->user[1] = user1;
  return kyDrawPush(kKyDrawKeyFirst, -1, b);
}

// Fills what both model commands share. It leaves extraMatrix alone, because allocWithMatrix has
// already pointed it at the matrix copy.
void fillModel(KY_MODEL_DRAW* m, QX_OBJECT* object, QX_TEXLIST* texList, uint32_t flagsA, uint32_t flagsB,
               KY_MATERIAL_CALLBACK callback, float depthFactor) {
  m->object = object;
  m->texList = texList;
  m->drawFlags = 0;
  m->flagsA = flagsA;
  m->flagsB = flagsB;
  m->callback = callback;
  m->rest.depthFactor = depthFactor;
}

KY_DRAW_CMD* pushBatch(uint32_t key, int32_t handler, const KY_PRIM_BATCH* batch) {
  auto* b = allocWithMatrix<KY_PRIM_BATCH>([](KY_PRIM_BATCH* p) { return &p->matrix; });
  if (!b) return nullptr;
  // The struct assignment below overwrites the whole block, including its matrix pointer. The
  // pointer to the copy is therefore saved here and put back afterwards; otherwise the command
  // would carry whatever pointer the caller's batch held.
  const KY_MATRIX* copy = b->matrix;
  *b = *batch;
  b->matrix = copy;
  return kyDrawPush(key, handler, b);
}

// Copies the value into draw data, so callers can pass a temporary. If the command list turns out
// to be full after the allocation, the block just stays unused in that list's data.
template <typename T>
KY_DRAW_CMD* pushPlain(uint32_t key, int32_t handler, const T& value) {
  auto* b = static_cast<T*>(kyDrawAlloc(sizeof(T)));
  if (!b) return nullptr;
  *b = value;
  return kyDrawPush(key, handler, b);
}

}  // namespace

KY_DRAW_CMD* kyDrawTaskPush(KY_TASK_MAIN main, uint16_t priority, uintptr_t user) {
  return pushTask(main, priority, user, 0);
}

KY_DRAW_CMD* kyDrawTaskPush2(KY_TASK_MAIN main, uint16_t priority, const uintptr_t* pair) {
  // A null pair is allowed and passes two zeros.
  return pushTask(main, priority, pair ? pair[0] : 0, pair ? pair[1] : 0);
}

KY_DRAW_CMD* kyDrawPushDebugText(uint32_t key, int column, int row, const char* text) {
  if (!text) return nullptr;
  // At most 127 characters are kept. A 200-character text gives n = 127 and takes 128 bytes behind
  // the block, the last one for the terminator.
  const size_t n = strnlen(text, 127);
  auto* b = static_cast<KY_DEBUG_TEXT_BLOCK*>(kyDrawAlloc(uint32_t(sizeof(KY_DEBUG_TEXT_BLOCK) + n + 1)));
  if (!b) return nullptr;
  char* copy = reinterpret_cast<char*>(b + 1);
  std::memcpy(copy, text, n);
  copy[n] = '\0';
  b->x = int16_t(column);
  b->y = int16_t(row);
  b->text = copy;
  return kyDrawPush(key, -KY_EXEC_DEBUG_TEXT, b);
}

KY_DRAW_CMD* kyDrawPushCall(uint32_t key, KY_DRAW_CALL_FN fn, const void* data, uint32_t length) {
  if (!fn) return nullptr;
  auto* b = static_cast<KY_DRAW_CALL_BLOCK*>(kyDrawAlloc(sizeof(KY_DRAW_CALL_BLOCK) + length));
  if (!b) return nullptr;
  b->fn = fn;
  // With a length, the bytes are copied behind the block and the caller's buffer may go at once.
  // With length 0 the pointer itself is handed on, so whatever it refers to must stay valid until
  // the render thread has run the command.
  if (length > 0) {
    std::memcpy(b + 1, data, length);
    b->arg = b + 1;
  } else {
    b->arg = const_cast<void*>(data);
  }
  return kyDrawPush(key, -5, b);
}

KY_DRAW_CMD* kyDrawPushModel(uint32_t key, QX_OBJECT* object, QX_TEXLIST* texList, uint32_t flagsA,
                             uint32_t flagsB, KY_MATERIAL_CALLBACK callback) {
  auto* m = allocWithMatrix<KY_MODEL_DRAW>([](KY_MODEL_DRAW* p) { return &p->extraMatrix; });
  if (!m) return nullptr;
  fillModel(m, object, texList, flagsA, flagsB, callback, 1.0f);
  return kyDrawPush(key, -6, m);
}

KY_DRAW_CMD* kyDrawPushModelTinted(uint32_t key, QX_OBJECT* object, QX_TEXLIST* texList, const float* position,
                                   float r, float g, float b, float alpha, float offsetU, float offsetV,
                                   uint32_t extra, uint32_t flagsA, uint32_t flagsB, KY_MATERIAL_CALLBACK callback) {
  auto* m = allocWithMatrix<KY_MODEL_DRAW>([](KY_MODEL_DRAW* p) { return &p->extraMatrix; });
  if (!m) return nullptr;
  // The depth factor is the negated z of the position, so z = -5 gives 5. The untinted push uses a
  // fixed 1.0 instead.
  fillModel(m, object, texList, flagsA, flagsB, callback, -position[2]);
  m->tinted.depthFactor = -position[2];
  m->tinted.r = r;
  m->tinted.g = g;
  m->tinted.b = b;
  m->tinted.alpha = alpha;
  std::memcpy(m->tinted.position, position, sizeof m->tinted.position);
  m->tinted.texOffset[0] = offsetU;
  m->tinted.texOffset[1] = offsetV;
  m->tinted.extra = extra;
  return kyDrawPush(key, -8, m);
}

KY_DRAW_CMD* kyDrawPushMatrixBlock(uint32_t key, const KY_PRIM_BATCH* batch) {
  return pushBatch(key, -14, batch);
}

// Same block as kyDrawPushMatrixBlock; only the executor differs, 13 instead of 14.
KY_DRAW_CMD* kyDrawPushMatrixBlockB(uint32_t key, const KY_PRIM_BATCH* batch) {
  return pushBatch(key, -13, batch);
}

KY_DRAW_CMD* kyDrawPushStreak(uint32_t key, const KY_STREAK_BLOCK* streak) {
  auto* s = allocWithMatrix<KY_STREAK_BLOCK>([](KY_STREAK_BLOCK* p) { return &p->matrix; });
  if (!s) return nullptr;
  // As in pushBatch, the pointer to the matrix copy must survive the assignment of the whole
  // block.
  const KY_MATRIX* m = s->matrix;
  *s = *streak;
  s->matrix = m;
  return kyDrawPush(key, -15, s);
}

KY_DRAW_CMD* kyDrawPushFogEnable(uint32_t key, uint32_t bit) {
  // Only bit 0 counts: 1 and 3 enable, 0 and 2 disable.
  return pushPlain(key, -23, KY_FOG_ENABLE_BLOCK{bit & 1u});
}

KY_DRAW_CMD* kyDrawPushFogColor(uint32_t key, float r, float g, float b) {
  return pushPlain(key, -24, KY_FOG_COLOR_BLOCK{r, g, b});
}

KY_DRAW_CMD* kyDrawPushFogRange(uint32_t key, float start, float end) {
  return pushPlain(key, -25, KY_FOG_RANGE_BLOCK{start, end});
}
