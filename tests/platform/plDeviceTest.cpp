/*
 * Drives the headless device through its public calls, then reads back its record: the mirror of
 * the current states, the lists of draws, clears and locks, and the counts of objects, resets and
 * thread violations. The shared fixture creates a fresh device for a test and afterwards demands
 * that no object is still referenced and no violation is on record. A test that provokes
 * violations on purpose therefore has to clear the record before it ends. The headless
 * configuration, the pending failures and the manual clock belong to no single device, so they are
 * put back between tests. The global allocation operators are replaced for the whole program, but
 * they count only on a thread that has switched counting on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "platform/plDebug.h"
#include "platform/plClock.h"
#include "platform/plDevice.h"
#include "platform/plDeviceRecord.h"
#include "platform/plShaderBytecode.h"
#include "platform/plThread.h"
#include "tests/support/harness/wallWait.h"

// Allocations made by operator new on a thread that counts them (this test
// program's own operator new; the standard containers and strings all go
// through it).
namespace {
// Thread-local, so allocations made by other threads during a measured stretch do not disturb the
// count.
thread_local bool tCountNew = false;
std::atomic<uint64_t> gNewCount{0};
// Shared body of the replaced operator new forms. It reports failure as null; the throwing forms
// turn that into bad_alloc and the nothrow forms hand it on. An align of 0 means no special
// alignment was asked for.
void* countedNew(std::size_t n, std::size_t align) {
  if (tCountNew) gNewCount.fetch_add(1, std::memory_order_relaxed);
  // operator new must give a real pointer even for zero bytes, while malloc(0) may return null,
  // which the callers would take for exhausted memory.
  if (n == 0) n = 1;
  // malloc already satisfies alignments up to max_align_t. Beyond that, aligned_alloc wants a size
  // that is a multiple of the alignment, so the size is rounded up: 100 bytes at alignment 64
  // become (100 + 63) / 64 * 64 = 128.
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                              : std::malloc(n);
  return p;
}
}  // namespace

// The replacements must stand in the global namespace to take effect, which is why the unnamed
// namespace is closed first.
void* operator new(std::size_t n) {
  if (void* p = countedNew(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = countedNew(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = countedNew(n, std::size_t(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = countedNew(n, std::size_t(a))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedNew(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedNew(n, 0); }
// free takes back memory from both malloc and aligned_alloc, so the delete forms can ignore size
// and alignment. New and delete have to be replaced together: a block from one allocator must not
// go to the other's release function.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// Gives a test its own windowed device with an automatic depth buffer, created by the test's
// thread, and turns leaks and wrong-thread calls into failures when the test ends.
class DeviceTest : public ::testing::Test {
 protected:
  PlDevice* dev = nullptr;
  // Back buffer size and format are left zero here; creation writes the chosen values back into
  // it. Tests pass the same structure again to plDeviceReset.
  PlPresentParams pp{};

  void SetUp() override {
    // Both calls come before the creation, which reads the configuration and can itself be made to
    // fail. Settings such as refreshHz = 0 from an earlier test would otherwise carry over.
    plHeadlessConfigReset();
    plHeadlessClearFailures();
    pp.windowed = true;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = PL_FMT_D24S8;
    pp.swapEffect = PL_SWAPEFFECT_DISCARD;
    ASSERT_EQ(plDeviceCreate(0, PL_DEVTYPE_HAL, PL_CREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), kPlOk);
  }
  void TearDown() override {
    // Null when creation failed, or when the test released the device itself and cleared the
    // pointer.
    if (!dev) return;
    EXPECT_EQ(plDeviceLiveCount(dev), 0u) << "objects leaked by the test";
    EXPECT_EQ(plDeviceRecord(dev).violations.size(), 0u);
    plDeviceRelease(dev);
  }
  PlDeviceRecord& rec() { return plDeviceRecord(dev); }

  // Returns a filled buffer with one reference, which the caller must release. Locking with offset
  // 0 and size 0 covers the whole buffer, and the lock shows up in the record like other locks.
  // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  PlVertexBuffer* makeVb(const void* data, uint32_t size, uint32_t usage = PL_USAGE_WRITEONLY,
                         PlPool pool = PL_POOL_MANAGED) {
    PlVertexBuffer* vb = nullptr;
    EXPECT_EQ(plDeviceCreateVertexBuffer(dev, size, usage, 0, pool, &vb), kPlOk);
    void* p = nullptr;
    EXPECT_EQ(plVertexBufferLock(vb, 0, 0, &p, 0), kPlOk);
    std::memcpy(p, data, size);
    plVertexBufferUnlock(vb);
    return vb;
  }
};

TEST_F(DeviceTest, FreshDeviceHoldsTheDefaultStates) {
  EXPECT_EQ(pp.backBufferWidth, 1280u);  // the window's client size
  EXPECT_EQ(pp.backBufferFormat, PL_FMT_X8R8G8B8);
  const PlStateMirror& st = rec().state;
  EXPECT_EQ(st.renderState[PL_RS_ZENABLE], 1u);  // automatic depth buffer
  EXPECT_EQ(st.renderState[PL_RS_CULLMODE], PL_CULL_CCW);
  EXPECT_EQ(st.renderState[PL_RS_ALPHAFUNC], PL_CMP_ALWAYS);
  EXPECT_EQ(st.renderState[PL_RS_COLORWRITEENABLE], 0xFu);
  // States are stored as 32-bit words, so a float state is compared by its bit pattern and not by
  // its numeric value.
  EXPECT_EQ(st.renderState[PL_RS_FOGEND], std::bit_cast<uint32_t>(1.0f));
  EXPECT_EQ(st.samplerState[3][PL_SAMP_ADDRESSU], PL_TADDRESS_WRAP);
  EXPECT_EQ(st.samplerState[3][PL_SAMP_MAXANISOTROPY], 1u);
  EXPECT_EQ(st.stageState[0][PL_TSS_COLOROP], PL_TOP_MODULATE);
  EXPECT_EQ(st.stageState[2][PL_TSS_COLOROP], PL_TOP_DISABLE);
  EXPECT_EQ(st.stageState[2][PL_TSS_TEXCOORDINDEX], 2u);
  EXPECT_EQ(st.scissor.right, 1280);
  EXPECT_NE(st.renderTarget[0], 0u);
  EXPECT_NE(st.depthStencil, 0u);

  PlCaps caps;
  ASSERT_EQ(plDeviceGetCaps(dev, &caps), kPlOk);
  EXPECT_EQ(caps.vertexShaderVersion, 0xFFFE0300u);
  EXPECT_EQ(caps.maxSimultaneousTextures, 8u);
}

// Walks the edges of the accepted ranges: sampler 15 and stage 7 are taken, sampler 16 and stage 8
// are refused.
TEST_F(DeviceTest, StatesRoundTripAndUnknownNumbersAreRefused) {
  float bias = -0.5f;
  EXPECT_EQ(plDeviceSetRenderState(dev, PL_RS_SCISSORTESTENABLE, 1), kPlOk);
  EXPECT_EQ(plDeviceSetSamplerState(dev, 15, PL_SAMP_MIPMAPLODBIAS, std::bit_cast<uint32_t>(bias)), kPlOk);
  EXPECT_EQ(plDeviceSetSamplerState(dev, 0, PL_SAMP_DMAPOFFSET, 7), kPlOk);
  EXPECT_EQ(plDeviceSetTextureStageState(dev, 7, PL_TSS_CONSTANT, 0x11223344), kPlOk);
  uint32_t v = 0;
  EXPECT_EQ(plDeviceGetSamplerState(dev, 15, PL_SAMP_MIPMAPLODBIAS, &v), kPlOk);
  EXPECT_EQ(std::bit_cast<float>(v), bias);
  // The raw numbers 174 and 13 are the values of PL_RS_SCISSORTESTENABLE and PL_SAMP_DMAPOFFSET
  // set above. Reading by number shows that the mirror is indexed by the state's own value, with
  // no remapping.
  EXPECT_EQ(rec().state.renderState[174], 1u);
  EXPECT_EQ(rec().state.samplerState[0][13], 7u);
  EXPECT_EQ(rec().state.stageState[7][PL_TSS_CONSTANT], 0x11223344u);

  EXPECT_EQ(plDeviceSetRenderState(dev, static_cast<PlRenderState>(10), 1), kPlErrInvalidCall);
  EXPECT_EQ(plDeviceSetRenderState(dev, static_cast<PlRenderState>(300), 1), kPlErrInvalidCall);
  EXPECT_EQ(plDeviceSetSamplerState(dev, 0, static_cast<PlSamplerState>(14), 1), kPlErrInvalidCall);
  EXPECT_EQ(plDeviceSetSamplerState(dev, 16, PL_SAMP_MINFILTER, 1), kPlErrInvalidCall);
  EXPECT_EQ(plDeviceSetTextureStageState(dev, 8, PL_TSS_COLOROP, 1), kPlErrInvalidCall);
}

// One vertex layout with every element type the model formats use.
struct Vtx {
  // The fields lie at offsets 0, 12, 16, 20, 28 and 32, and the declaration in the next test
  // repeats these by hand. Moving or adding a field means changing both.
  float pos[3];
  // Three signed ten-bit parts, x in the lowest bits, scaled so that 511 is 1.0. For y = -511 the
  // mask leaves 0x201, which is shifted up by ten bits and must decode to -1.0.
  uint32_t normal;  // DEC3N
  uint32_t color;   // 0xAARRGGBB
  float uv[2];
  uint16_t uvHalf[2];
  uint8_t bones[4];
};

TEST_F(DeviceTest, DrawRecordDecodesVerticesThroughTheDeclaration) {
  const PlVertexElement elems[] = {
      {0, 0, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_POSITION, 0},
      {0, 12, PL_DECLTYPE_DEC3N, 0, PL_DECLUSAGE_NORMAL, 0},
      {0, 16, PL_DECLTYPE_COLOR, 0, PL_DECLUSAGE_COLOR, 0},
      {0, 20, PL_DECLTYPE_FLOAT2, 0, PL_DECLUSAGE_TEXCOORD, 0},
      {0, 28, PL_DECLTYPE_FLOAT16_2, 0, PL_DECLUSAGE_TEXCOORD, 1},
      {0, 32, PL_DECLTYPE_UBYTE4, 0, PL_DECLUSAGE_BLENDINDICES, 0},
      PL_DECL_END,
  };
  // The vertices are copied as raw bytes with sizeof(Vtx) as stride, so padding slipped in by the
  // compiler would break the layout; this stops the build instead.
  static_assert(sizeof(Vtx) == 36);
  // DEC3N: x = 511 (1.0), y = -511 (-1.0), z = 0.
  uint32_t n = 511u | ((static_cast<uint32_t>(-511) & 0x3FF) << 10);
  Vtx v[4] = {
      {{1, 2, 3}, n, 0x80FF0000u, {0.25f, 0.75f}, {0x3C00, 0x3800}, {1, 2, 3, 4}},  // half 1.0, 0.5
      {{4, 5, 6}, 0, 0xFF00FF00u, {1, 0}, {0, 0}, {0, 0, 0, 0}},
      {{7, 8, 9}, 0, 0xFF0000FFu, {0, 1}, {0, 0}, {0, 0, 0, 0}},
      {{0, 0, 0}, 0, 0, {0, 0}, {0, 0}, {0, 0, 0, 0}},
  };
  PlVertexDecl* decl = nullptr;
  ASSERT_EQ(plDeviceCreateVertexDecl(dev, elems, &decl), kPlOk);
  PlVertexBuffer* vb = makeVb(v, sizeof v);
  float c0[4] = {1, 2, 3, 4};
  plDeviceSetVertexShaderConstantF(dev, 5, c0, 1);
  plDeviceSetVertexDecl(dev, decl);
  // The byte offset of one vertex makes the draw's vertex 0 the array's v[1], so the first
  // recorded position starts with 4.
  plDeviceSetStreamSource(dev, 0, vb, sizeof(Vtx), sizeof(Vtx));  // skip vertex 0
  plDeviceSetRenderState(dev, PL_RS_CULLMODE, PL_CULL_NONE);
  plDeviceBeginScene(dev);
  ASSERT_EQ(plDeviceDrawPrimitive(dev, PL_PT_TRIANGLELIST, 0, 1), kPlOk);
  plDeviceEndScene(dev);
  // A stride that runs past the buffer is recorded and flagged.
  plDeviceSetStreamSource(dev, 0, vb, 0, sizeof(Vtx));
  // Presenting does not empty the record, so both draws are still listed below. The next draw
  // comes after the scene has ended and is accepted all the same.
  plDevicePresent(dev);
  // Two strip triangles take 2 + 2 vertices. From start 1 that is vertices 1 to 4, and vertex 4
  // would occupy bytes 144 to 179 of a 144-byte buffer. The call still succeeds; only the record's
  // outOfRange flag tells.
  ASSERT_EQ(plDeviceDrawPrimitive(dev, PL_PT_TRIANGLESTRIP, 1, 2), kPlOk);

  ASSERT_EQ(rec().draws.size(), 2u);
  const PlDrawRecord& d = rec().draws[0];
  EXPECT_TRUE(d.inScene);
  EXPECT_FALSE(d.outOfRange);
  EXPECT_EQ(d.state.renderState[PL_RS_CULLMODE], PL_CULL_NONE);
  EXPECT_EQ(d.state.declElements.size(), 6u);
  ASSERT_EQ(d.vertices.size(), 3u);
  EXPECT_EQ(d.vertices[0].position[0], 4.0f);
  EXPECT_EQ(d.vertices[0].color, 0xFF00FF00u);
  EXPECT_EQ(d.vertices[1].texCoord[0][1], 1.0f);
  // The draw lists the one register that was set, together with its number, and not the whole
  // constant file.
  ASSERT_EQ(d.vsConstants.size(), 1u);
  EXPECT_EQ(d.vsConstants[0].index, 5u);
  EXPECT_EQ(d.vsConstants[0].value[3], 4.0f);

  const PlDrawRecord& s = rec().draws[1];
  EXPECT_TRUE(s.outOfRange);  // vertex 4 lies past the four stored
  const PlDecodedVertex& first = s.vertices[0];
  EXPECT_EQ(first.position[2], 6.0f);
  // Check the packed types on vertex 0 through a one-point draw.
  plDeviceDrawPrimitive(dev, PL_PT_POINTLIST, 0, 1);
  const PlDecodedVertex& p = rec().draws.back().vertices[0];
  // The declaration supplies only x, y and z; the decoder fills in w as 1.
  EXPECT_EQ(p.position[3], 1.0f);
  EXPECT_FLOAT_EQ(p.normal[0], 1.0f);
  EXPECT_FLOAT_EQ(p.normal[1], -1.0f);
  EXPECT_EQ(p.color, 0x80FF0000u);
  EXPECT_EQ(p.texCoord[1][0], 1.0f);
  EXPECT_EQ(p.texCoord[1][1], 0.5f);
  EXPECT_EQ(p.texCoordCount, 2u);

  plDeviceSetVertexDecl(dev, nullptr);
  plDeviceSetStreamSource(dev, 0, nullptr, 0, 0);
  plRelease(vb);
  plRelease(decl);
}

TEST_F(DeviceTest, IndexedDrawRecordsIndicesAndOneVertexPerIndex) {
  float pos[6][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
  const PlVertexElement elems[] = {{0, 0, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_POSITION, 0}, PL_DECL_END};
  PlVertexDecl* decl = nullptr;
  ASSERT_EQ(plDeviceCreateVertexDecl(dev, elems, &decl), kPlOk);
  PlVertexBuffer* vb = makeVb(pos, sizeof pos);
  PlIndexBuffer* ib = nullptr;
  ASSERT_EQ(plDeviceCreateIndexBuffer(dev, 12, PL_USAGE_WRITEONLY, PL_FMT_INDEX16, PL_POOL_MANAGED, &ib), kPlOk);
  // The 9 comes first so that a draw from start index 1 skips it and reads 0, 1, 2, while a draw
  // from start index 0 runs into it.
  uint16_t idx[6] = {9, 0, 1, 2, 2, 3};
  void* p;
  ASSERT_EQ(plIndexBufferLock(ib, 0, 0, &p, 0), kPlOk);
  std::memcpy(p, idx, sizeof idx);
  plIndexBufferUnlock(ib);
  plDeviceSetVertexDecl(dev, decl);
  plDeviceSetStreamSource(dev, 0, vb, 0, 12);
  EXPECT_EQ(plDeviceDrawIndexedPrimitive(dev, PL_PT_TRIANGLELIST, 0, 0, 4, 1, 1), kPlErrInvalidCall)
      << "no index buffer set";
  plDeviceSetIndices(dev, ib);
  // Base vertex 2: index 0 reads vertex 2.
  ASSERT_EQ(plDeviceDrawIndexedPrimitive(dev, PL_PT_TRIANGLELIST, 2, 0, 4, 1, 1), kPlOk);
  const PlDrawRecord& d = rec().draws.back();
  // The indices are recorded as stored, without the base vertex. The vertices have it added: 0, 1,
  // 2 with base 2 fetch vertices 2, 3 and 4, whose x values are 2, 3 and 4.
  EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(d.vertices[0].position[0], 2.0f);
  EXPECT_EQ(d.vertices[2].position[0], 4.0f);
  EXPECT_FALSE(d.outOfRange);
  // Index 9 is outside the declared range and the buffer.
  ASSERT_EQ(plDeviceDrawIndexedPrimitive(dev, PL_PT_TRIANGLESTRIP, 0, 0, 4, 0, 1), kPlOk);
  // This strip triangle reads indices 9, 0 and 1, and the buffer holds six vertices. As with the
  // unindexed draw, it is recorded and flagged, not refused.
  EXPECT_TRUE(rec().draws.back().outOfRange);

  plDeviceSetIndices(dev, nullptr);
  plDeviceSetStreamSource(dev, 0, nullptr, 0, 0);
  plDeviceSetVertexDecl(dev, nullptr);
  plRelease(ib);
  plRelease(vb);
  plRelease(decl);
}

TEST_F(DeviceTest, DrawFromCallerMemoryUsesTheVertexFormatAndUnbindsStreamZero) {
  struct {
    // 28 bytes a vertex: 16 for the transformed position, 4 for the colour and 8 for one
    // coordinate set. The order has to match what the vertex format flags imply, since no
    // declaration describes it.
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
  } quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0}, {9.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
               {-0.5f, 9.5f, 0, 1, 0xFFFFFFFF, 0, 1}, {9.5f, 9.5f, 0, 1, 0xFF102030, 1, 1}};
  EXPECT_EQ(plDeviceDrawPrimitiveUP(dev, PL_PT_TRIANGLESTRIP, 2, quad, 28), kPlErrInvalidCall)
      << "no declaration or vertex format";
  plDeviceSetFVF(dev, PL_FVF_XYZRHW | PL_FVF_DIFFUSE | PL_FVF_TEX1);
  EXPECT_EQ(plFvfVertexSize(PL_FVF_XYZRHW | PL_FVF_DIFFUSE | PL_FVF_TEX1), 28u);
  ASSERT_EQ(plDeviceDrawPrimitiveUP(dev, PL_PT_TRIANGLESTRIP, 2, quad, 28), kPlOk);
  const PlDrawRecord& d = rec().draws.back();
  EXPECT_EQ(d.kind, PL_DRAW_PRIMITIVE_UP);
  ASSERT_EQ(d.vertices.size(), 4u);
  EXPECT_EQ(d.vertices[3].position[0], 9.5f);
  EXPECT_EQ(d.vertices[3].position[3], 1.0f);
  EXPECT_EQ(d.vertices[3].color, 0xFF102030u);
  EXPECT_EQ(d.vertices[3].texCoord[0][0], 1.0f);
  EXPECT_EQ(d.state.fvf, PL_FVF_XYZRHW | PL_FVF_DIFFUSE | PL_FVF_TEX1);
  EXPECT_EQ(rec().state.stream[0].buffer, 0u);
}

TEST_F(DeviceTest, LockLogKeepsFlagsAndMarksMisuse) {
  PlVertexBuffer* ring = nullptr;
  // Two buffers are needed because a discard is proper only on the dynamic one; the managed,
  // non-dynamic one provokes the misuse mark.
  ASSERT_EQ(plDeviceCreateVertexBuffer(dev, 256, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0, PL_POOL_DEFAULT, &ring),
            kPlOk);
  PlVertexBuffer* stat = nullptr;
  ASSERT_EQ(plDeviceCreateVertexBuffer(dev, 64, PL_USAGE_WRITEONLY, 0, PL_POOL_MANAGED, &stat), kPlOk);
  void* p;
  ASSERT_EQ(plVertexBufferLock(ring, 0, 16, &p, PL_LOCK_DISCARD), kPlOk);
  std::memset(p, 1, 16);
  plVertexBufferUnlock(ring);
  ASSERT_EQ(plVertexBufferLock(ring, 16, 32, &p, PL_LOCK_NOOVERWRITE), kPlOk);
  plVertexBufferUnlock(ring);
  ASSERT_EQ(plVertexBufferLock(stat, 0, 0, &p, PL_LOCK_DISCARD), kPlOk);  // discard means nothing here
  // 60 + 8 = 68 runs past the 64 bytes. The refused call leaves the earlier lock open, which is
  // why the first unlock below still has something to close and the second is refused.
  EXPECT_EQ(plVertexBufferLock(stat, 60, 8, &p, 0), kPlErrInvalidCall);    // past the end, not logged
  plVertexBufferUnlock(stat);
  EXPECT_EQ(plVertexBufferUnlock(stat), kPlErrInvalidCall);
  ASSERT_EQ(rec().locks.size(), 3u);
  EXPECT_EQ(rec().locks[0].flags, uint32_t(PL_LOCK_DISCARD));
  EXPECT_EQ(rec().locks[1].offset, 16u);
  EXPECT_EQ(rec().locks[1].size, 32u);
  EXPECT_FALSE(rec().locks[1].misuse);
  EXPECT_TRUE(rec().locks[2].misuse);
  // The lock was asked for with size 0; the log holds the resolved size, the whole 64 bytes.
  EXPECT_EQ(rec().locks[2].size, 64u);
  // A discard leaves nothing of the old contents.
  ASSERT_EQ(plVertexBufferLock(ring, 0, 16, &p, PL_LOCK_DISCARD), kPlOk);
  // These bytes were set to 1 by the first lock. A discard refills them with 0xCD, so code that
  // counts on old contents after a discard shows up at once.
  EXPECT_EQ(static_cast<uint8_t*>(p)[0], 0xCD);
  plVertexBufferUnlock(ring);
  plRelease(ring);
  plRelease(stat);
}

TEST_F(DeviceTest, ReferenceCountsBindingsAndLeakAccounting) {
  PlTexture* tex = nullptr;
  ASSERT_EQ(plDeviceCreateTexture(dev, 8, 8, 0, 0, PL_FMT_A8R8G8B8, PL_POOL_MANAGED, &tex), kPlOk);
  // Asking for 0 levels gives the full chain: 8, 4, 2 and 1 texels wide.
  EXPECT_EQ(plTextureGetLevelCount(tex), 4u);
  uint32_t h = plResourceHandle(tex);
  EXPECT_EQ(plResourceFromHandle(h), static_cast<PlResource*>(tex));
  plDeviceSetTexture(dev, 3, tex);
  PlBaseTexture* got = nullptr;
  plDeviceGetTexture(dev, 3, &got);
  EXPECT_EQ(got, static_cast<PlBaseTexture*>(tex));
  // One reference is the creator's and one came from plDeviceGetTexture, which the caller must
  // give back. The binding to stage 3 is not part of this count.
  EXPECT_EQ(plResourceRefCount(tex), 2u);
  EXPECT_EQ(plRelease(got), 1u);
  PlSurface* level1 = nullptr;
  ASSERT_EQ(plTextureGetSurfaceLevel(tex, 1, &level1), kPlOk);
  EXPECT_EQ(plResourceRefCount(tex), 2u);  // the surface holds its texture
  // The texture outlives its creator's release because the surface still holds it. Releasing the
  // surface next drops that last reference, leaving only the binding.
  EXPECT_EQ(plRelease(tex), 1u);
  EXPECT_EQ(plRelease(level1), 0u);
  // Released by the caller but still bound: alive until unbound.
  EXPECT_EQ(plDeviceLiveCount(dev, PL_RTYPE_TEXTURE), 0u);
  EXPECT_EQ(rec().destroyed[PL_RTYPE_TEXTURE], 0u);
  EXPECT_EQ(rec().state.texture[3], h);
  // Unbinding is what finally destroys the texture; after it the handle no longer resolves to an
  // object.
  plDeviceSetTexture(dev, 3, nullptr);
  EXPECT_EQ(rec().created[PL_RTYPE_TEXTURE], 1u);
  EXPECT_EQ(rec().destroyed[PL_RTYPE_TEXTURE], 1u);
  EXPECT_EQ(rec().destroyed[PL_RTYPE_SURFACE], 1u);
  EXPECT_EQ(plResourceFromHandle(h), nullptr);

  // A device released with an object still referenced reports the leak; the
  // object can still be released safely afterwards.
  PlIndexBuffer* ib = nullptr;
  ASSERT_EQ(plDeviceCreateIndexBuffer(dev, 6, 0, PL_FMT_INDEX16, PL_POOL_MANAGED, &ib), kPlOk);
  plDebugCaptureBegin();
  plDeviceRelease(dev);
  // Keeps TearDown from touching the released device; it skips its checks when the pointer is
  // null.
  dev = nullptr;
  EXPECT_NE(plDebugCaptureEnd().find("1 objects still referenced"), std::string::npos);
  EXPECT_EQ(plRelease(ib), 0u);
}

// Takes the device through its three conditions: lost, ready to be reset, and working again. A
// reset is refused while it is still lost, and after that as long as the caller holds a
// default-pool object or the back buffer.
TEST_F(DeviceTest, LostDeviceResetsOnlyWithoutDefaultPoolObjects) {
  PlTexture* managed = nullptr;
  PlTexture* target = nullptr;
  ASSERT_EQ(plDeviceCreateTexture(dev, 4, 4, 1, 0, PL_FMT_A8R8G8B8, PL_POOL_MANAGED, &managed), kPlOk);
  ASSERT_EQ(plDeviceCreateTexture(dev, 64, 32, 1, PL_USAGE_RENDERTARGET, PL_FMT_A16B16G16R16F, PL_POOL_DEFAULT,
                                  &target),
            kPlOk);
  plDeviceSetRenderState(dev, PL_RS_CULLMODE, PL_CULL_NONE);
  plDeviceSetTexture(dev, 0, managed);

  plHeadlessLoseDevice(dev);
  EXPECT_EQ(plDevicePresent(dev), kPlErrDeviceLost);
  EXPECT_EQ(plDeviceTestCooperativeLevel(dev), kPlErrDeviceLost);
  EXPECT_EQ(plDeviceReset(dev, &pp), kPlErrDeviceLost);
  // While the device is lost, a clear still reports success but has no effect; only the
  // droppedWhileLost count shows it.
  EXPECT_EQ(plDeviceClear(dev, 0, nullptr, PL_CLEAR_TARGET, 0, 1, 0), kPlOk);
  EXPECT_EQ(rec().droppedWhileLost, 1u);
  plHeadlessSetResettable(dev);
  EXPECT_EQ(plDeviceTestCooperativeLevel(dev), kPlErrDeviceNotReset);

  plDebugCaptureBegin();
  EXPECT_EQ(plDeviceReset(dev, &pp), kPlErrInvalidCall);  // the render target is still referenced
  EXPECT_NE(plDebugCaptureEnd().find("1 default-pool objects"), std::string::npos);
  // Only the caller's render target counts; the device's own back buffer and depth buffer do not.
  EXPECT_EQ(plDeviceLiveDefaultPool(dev), 1u);
  plRelease(target);
  PlSurface* back = nullptr;
  plDeviceGetBackBuffer(dev, &back);  // held references to the back buffer block a reset too
  EXPECT_EQ(plDeviceReset(dev, &pp), kPlErrInvalidCall);
  plRelease(back);
  // With nothing left to block the reset, the injected failure makes just this one attempt fail,
  // and the device stays resettable for the next.
  plHeadlessFailNext(PL_FAIL_RESET);
  EXPECT_EQ(plDeviceReset(dev, &pp), kPlErrDeviceLost);
  ASSERT_EQ(plDeviceReset(dev, &pp), kPlOk);
  EXPECT_EQ(plDeviceTestCooperativeLevel(dev), kPlOk);
  EXPECT_EQ(plDevicePresent(dev), kPlOk);
  // Refused and failed attempts are not counted, only the one that succeeded.
  EXPECT_EQ(rec().resets, 1u);
  // A reset puts the states back to their defaults and unbinds the textures: the cull mode set
  // before the loss is gone, and so is texture 0.
  EXPECT_EQ(rec().state.renderState[PL_RS_CULLMODE], PL_CULL_CCW);
  EXPECT_EQ(rec().state.texture[0], 0u);
  EXPECT_EQ(plResourceRefCount(managed), 1u);  // the managed pool survives
  plRelease(managed);
}

TEST_F(DeviceTest, CallsFromAThreadThatDoesNotOwnTheDeviceAreReported) {
  struct Ctx {
    PlDevice* dev;
    uint32_t id;
  } ctx{dev, 0};
  auto call = [](void* p) {
    auto* c = static_cast<Ctx*>(p);
    c->id = plCurrentThreadId();
    plDeviceSetRenderState(c->dev, PL_RS_ZENABLE, 0);
  };
  plDebugCaptureBegin();
  PlThread* t = plThreadCreate("RENDER", call, &ctx, 64 * 1024, 0);
  ASSERT_NE(t, nullptr);
  // ctx.id and the record are read straight after this, so it must not return before the thread
  // has finished.
  plThreadDestroy(t);
  std::string out = plDebugCaptureEnd();
  ASSERT_EQ(rec().violations.size(), 1u);
  EXPECT_EQ(rec().violations[0].call, "plDeviceSetRenderState");
  EXPECT_EQ(rec().violations[0].thread, ctx.id);
  EXPECT_EQ(rec().violations[0].owner, plCurrentThreadId());
  EXPECT_NE(out.find("plDeviceSetRenderState"), std::string::npos);

  // Handing the device to the render thread makes its calls fine and the
  // game thread's calls faults, until the game thread takes it back.
  plDeviceRecordClear(dev);
  struct Ctx2 {
    PlDevice* dev;
  } ctx2{dev};
  PlThread* r = plThreadCreate("RENDER", [](void* p) {
    auto* c = static_cast<Ctx2*>(p);
    plDeviceSetOwnerThread(c->dev, plCurrentThreadId());
    plDeviceSetRenderState(c->dev, PL_RS_ZENABLE, 0);
  }, &ctx2, 64 * 1024, 0);
  plThreadJoin(r);
  // Taking ownership from a thread that does not yet own the device is itself no violation, nor is
  // the state call that follows it.
  EXPECT_EQ(rec().violations.size(), 0u);
  plDebugCaptureBegin();
  plDeviceSetRenderState(dev, PL_RS_ZENABLE, 1);
  plDebugCaptureEnd();
  EXPECT_EQ(rec().violations.size(), 1u);
  // Ownership must be back on this thread before TearDown releases the device, and the violation
  // made on purpose has to be cleared, or the fixture would fail the test.
  plDeviceSetOwnerThread(dev, plCurrentThreadId());
  plThreadDestroy(r);
  plDeviceRecordClear(dev);
}

// The test controls (recording, a record clear, a lost device) come from
// another thread while the owner draws with shaders in turns: the two never
// meet in the device's state, and every draw recorded is whole.
TEST_F(DeviceTest, ControlsFromAnotherThreadMeetTheOwnersDrawsOneAtATime) {
  const PlAsmConstant constants[] = {
      {"u_ModelViewProjectionMatrix", PL_RS_SET_FLOAT4, 0, 4, PL_PC_MATRIX_ROWS, PL_PT_FLOAT, 4, 4, 1},
      {"u_MaterialDiffuseColour", PL_RS_SET_FLOAT4, 4, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
  };
  struct Drawer {
    PlDevice* dev;
    PlVertexShader* vs[2];
    // owned tells the test thread that the draws are about to start, and stop ends the drawing
    // loop. Both are atomic because the two threads use them at the same time.
    std::atomic<bool> owned{false}, stop{false};
    // A plain integer: only the drawing thread writes it, and it is read after that thread has
    // been waited for.
    uint64_t draws = 0;
  } drawer{dev, {}};
  for (int i = 0; i < 2; ++i) {
    const char* src = i ? "vs_2_0\ndcl_position v0\nadd oPos, v0, c4\n" : "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
    PlBuffer* code = nullptr;
    ASSERT_EQ(plShaderAssemble(src, std::strlen(src), constants, 2, &code, nullptr), kPlOk);
    ASSERT_EQ(plDeviceCreateVertexShader(dev, plBufferPointer(code), plBufferSize(code), &drawer.vs[i]), kPlOk);
    plBufferRelease(code);
  }
  plHeadlessConfig().refreshHz = 0;
  // Set while this thread still owns the device; once the drawing thread has taken over, the same
  // call would be recorded as a violation.
  ASSERT_EQ(plDeviceSetFVF(dev, PL_FVF_XYZ), kPlOk);
  PlThread* owner = plThreadCreate("RENDER", [](void* p) {
    auto* d = static_cast<Drawer*>(p);
    plDeviceSetOwnerThread(d->dev, plCurrentThreadId());
    d->owned = true;
    const float tri[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (uint64_t i = 0; !d->stop.load(); ++i) {
      plDeviceSetVertexShader(d->dev, d->vs[i % 2]);
      if (plDeviceDrawPrimitiveUP(d->dev, PL_PT_TRIANGLELIST, 1, tri, 12) == kPlOk) ++d->draws;
    }
    plDeviceSetVertexShader(d->dev, nullptr);
  }, &drawer, 64 * 1024, 0);
  ASSERT_NE(owner, nullptr);
  // Without this wait the 600 rounds could be over before the drawing thread had even taken the
  // device.
  ASSERT_TRUE(testwait::sleepUntil([&] { return drawer.owned.load(); }));
  // Recording flips every round, the record is cleared every third, and at round 500 the device is
  // lost for good, so the last hundred rounds run against a lost device.
  for (int i = 0; i < 600; ++i) {
    plHeadlessSetRecording(dev, i % 2 == 0);
    if (i % 3 == 0) plDeviceRecordClear(dev);
    if (i == 500) plHeadlessLoseDevice(dev);
    std::this_thread::yield();
  }
  // Stop first, then wait for the thread, then take the device back. Only after that may the
  // record be walked without another thread adding to it.
  drawer.stop = true;
  plThreadDestroy(owner);
  plDeviceSetOwnerThread(dev, plCurrentThreadId());
  const PlDeviceRecord& r = rec();
  EXPECT_GT(drawer.draws, r.droppedWhileLost);
  EXPECT_LE(r.draws.size(), size_t{kPlRecordLimit});
  for (const PlDrawRecord& d : r.draws) {
    ASSERT_EQ(d.kind, PL_DRAW_PRIMITIVE_UP);
    ASSERT_EQ(d.primCount, 1u);
    ASSERT_EQ(d.vertices.size(), 3u);
  }
  plDeviceRecordClear(dev);
  for (PlVertexShader* vs : drawer.vs) plRelease(vs);
}

TEST_F(DeviceTest, AFrameAllocatesNothingWhileNotRecording) {
  // Two shaders of each stage, taken in turns as materials do, with
  // constants, states, a texture, a buffer lock, draws from memory and a clear.
  const char vsSrc[] = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
  const char vsSrc2[] = "vs_2_0\ndcl_position v0\nadd oPos, v0, c0\n";
  const char psSrc[] = "ps_2_0\nmov oC0, c0\n";
  const char psSrc2[] = "ps_2_0\nmov oC0, c1\n";
  const char* sources[] = {vsSrc, vsSrc2, psSrc, psSrc2};
  // Constant names longer than a string keeps in place, as the library's are.
  const PlAsmConstant constants[] = {
      {"u_ModelViewProjectionMatrix", PL_RS_SET_FLOAT4, 0, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
      {"u_MaterialDiffuseColour", PL_RS_SET_FLOAT4, 1, 1, PL_PC_VECTOR, PL_PT_FLOAT, 1, 4, 1},
  };
  PlBuffer* code[4] = {};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(plShaderAssemble(sources[i], std::strlen(sources[i]), constants, 2, &code[i], nullptr), kPlOk) << i;
  PlVertexShader* vs[2] = {};
  PlPixelShader* ps[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(plDeviceCreateVertexShader(dev, plBufferPointer(code[i]), plBufferSize(code[i]), &vs[i]), kPlOk);
    ASSERT_EQ(plDeviceCreatePixelShader(dev, plBufferPointer(code[2 + i]), plBufferSize(code[2 + i]), &ps[i]), kPlOk);
  }
  PlTexture* tex = nullptr;
  ASSERT_EQ(plDeviceCreateTexture(dev, 4, 4, 1, 0, PL_FMT_A8R8G8B8, PL_POOL_MANAGED, &tex), kPlOk);
  const float quad[4][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
  PlVertexBuffer* vb = makeVb(quad, sizeof quad, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, PL_POOL_DEFAULT);
  // No emulated refresh rate, so presenting does not wait for a retrace.
  plHeadlessConfig().refreshHz = 0;
  plHeadlessSetRecording(dev, false);
  auto frame = [&] {
    EXPECT_EQ(plDeviceBeginScene(dev), kPlOk);
    EXPECT_EQ(plDeviceClear(dev, 0, nullptr, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), kPlOk);
    for (int draw = 0; draw < 8; ++draw) {
      const float c[4] = {float(draw), 0, 0, 1};
      plDeviceSetVertexShader(dev, vs[draw % 2]);
      // The vertex shader changes on every draw and the pixel shader on every second one, so draws
      // 0 to 3 already cover the four pairings: 0/0, 1/0, 0/1 and 1/1.
      plDeviceSetPixelShader(dev, ps[(draw / 2) % 2]);
      plDeviceSetVertexShaderConstantF(dev, 0, c, 1);
      plDeviceSetPixelShaderConstantF(dev, 1, c, 1);
      plDeviceSetRenderState(dev, PL_RS_ALPHABLENDENABLE, draw % 2);
      plDeviceSetTexture(dev, 0, draw % 3 ? tex : nullptr);
      // The plain position format needs 12 of the 16 bytes of stride and the one with colour uses
      // them all, so the layout changes from draw to draw over the same memory.
      plDeviceSetFVF(dev, draw % 2 ? PL_FVF_XYZ | PL_FVF_DIFFUSE : PL_FVF_XYZ);
      void* p = nullptr;
      EXPECT_EQ(plVertexBufferLock(vb, 0, 0, &p, PL_LOCK_DISCARD), kPlOk);
      plVertexBufferUnlock(vb);
      EXPECT_EQ(plDeviceDrawPrimitiveUP(dev, PL_PT_TRIANGLESTRIP, 2, quad, 16), kPlOk);
    }
    plDeviceSetVertexShader(dev, nullptr);
    plDeviceSetPixelShader(dev, nullptr);
    plDeviceSetTexture(dev, 0, nullptr);
    EXPECT_EQ(plDeviceEndScene(dev), kPlOk);
    EXPECT_EQ(plDevicePresent(dev), kPlOk);
  };
  frame();  // the first frame may size what the device keeps
  // Only the three frames between these switches are measured. Counting is off again before the
  // result is checked, so the test library's own allocations cannot enter it.
  tCountNew = true;
  gNewCount = 0;
  for (int i = 0; i < 3; ++i) frame();
  tCountNew = false;
  EXPECT_EQ(gNewCount.load(), 0u);
  // Four frames of eight draws: the uncounted first frame is included, since recording was already
  // off for it.
  EXPECT_EQ(rec().unrecordedDraws, 32u);
  EXPECT_TRUE(rec().draws.empty());
  // Recording again, the mirror shows the shaders bound now.
  plDeviceSetVertexShader(dev, vs[1]);
  // The shader was bound while recording was off, so switching it on has to bring the mirror up to
  // date without another bind. The pixel shader, unbound at the end of the last frame, reads as 0.
  plHeadlessSetRecording(dev, true);
  EXPECT_EQ(rec().state.vertexShader.handle, plResourceHandle(vs[1]));
  EXPECT_EQ(rec().state.vertexShader.profile, "vs_2_0");
  // Both constants given to the assembler are listed, although this shader's code reads only c0.
  EXPECT_EQ(rec().state.vertexShader.uniforms.size(), 2u);
  EXPECT_EQ(rec().state.pixelShader.handle, 0u);
  plDeviceSetVertexShader(dev, nullptr);
  EXPECT_EQ(rec().state.vertexShader.handle, 0u);
  for (int i = 0; i < 2; ++i) {
    plRelease(vs[i]);
    plRelease(ps[i]);
  }
  for (PlBuffer* c : code) plBufferRelease(c);
  plRelease(tex);
  plRelease(vb);
}

TEST_F(DeviceTest, RenderTargetsAndTextureLevels) {
  PlTexture* rt = nullptr;
  ASSERT_EQ(plDeviceCreateTexture(dev, 320, 180, 1, PL_USAGE_RENDERTARGET, PL_FMT_A8R8G8B8, PL_POOL_DEFAULT, &rt),
            kPlOk);
  // A render target is refused in the managed pool. The refusal must leave rt alone, because the
  // lines below go on using the texture created first.
  EXPECT_EQ(plDeviceCreateTexture(dev, 16, 16, 1, PL_USAGE_RENDERTARGET, PL_FMT_A8R8G8B8, PL_POOL_MANAGED, &rt),
            kPlErrInvalidCall);
  PlSurface* s = nullptr;
  ASSERT_EQ(plTextureGetSurfaceLevel(rt, 0, &s), kPlOk);
  PlSurface* depth = nullptr;
  ASSERT_EQ(plDeviceCreateDepthStencilSurface(dev, 320, 180, PL_FMT_D24S8, 0, 0, true, &depth), kPlOk);
  EXPECT_EQ(plDeviceSetRenderTarget(dev, 0, nullptr), kPlErrInvalidCall);
  EXPECT_EQ(plDeviceSetRenderTarget(dev, 1, depth), kPlErrInvalidCall);
  ASSERT_EQ(plDeviceSetRenderTarget(dev, 0, s), kPlOk);
  ASSERT_EQ(plDeviceSetDepthStencilSurface(dev, depth), kPlOk);
  // Setting target 0 also fits the scissor and the viewport to the new surface, so sizes set
  // earlier do not survive the change.
  EXPECT_EQ(rec().state.scissor.right, 320);
  EXPECT_EQ(rec().state.viewport.height, 180u);
  plDeviceClear(dev, 0, nullptr, PL_CLEAR_TARGET | PL_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  EXPECT_EQ(rec().clears.back().renderTarget, plResourceHandle(s));

  // Give the back buffer and automatic depth buffer back.
  PlSurface* back = nullptr;
  plDeviceGetBackBuffer(dev, &back);
  plDeviceSetRenderTarget(dev, 0, back);
  plRelease(back);
  // Null leaves the device with no depth buffer bound, so the depth clear that follows has nothing
  // to act on and is refused.
  plDeviceSetDepthStencilSurface(dev, nullptr);
  EXPECT_EQ(plDeviceClear(dev, 0, nullptr, PL_CLEAR_ZBUFFER, 0, 1, 0), kPlErrInvalidCall);
  plRelease(depth);
  plRelease(s);
  plRelease(rt);

  // Level sizes, rectangle and box locks, cube faces.
  PlTexture* t = nullptr;
  // With 0 levels the chain runs 16x4, 8x2, 4x1, 2x1, 1x1: a side that has reached 1 stays there,
  // and level 4 is the last.
  ASSERT_EQ(plDeviceCreateTexture(dev, 16, 4, 0, 0, PL_FMT_DXT5, PL_POOL_MANAGED, &t), kPlOk);
  PlSurfaceDesc desc;
  ASSERT_EQ(plTextureGetLevelDesc(t, 4, &desc), kPlOk);
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 1u);
  PlLockedRect lr;
  // Left 8 to right 16 covers the third and fourth 4x4 blocks. At 16 bytes a block, the locked
  // pointer starts 32 bytes into the level, and the two blocks take the 32 bytes written below.
  PlRect r{8, 0, 16, 4};
  ASSERT_EQ(plTextureLockRect(t, 0, &lr, &r, 0), kPlOk);
  EXPECT_EQ(lr.pitch, 64);  // four blocks of 16 bytes
  std::memset(lr.bits, 0xAB, 32);
  EXPECT_EQ(plTextureLockRect(t, 0, &lr, nullptr, 0), kPlErrInvalidCall) << "already locked";
  plTextureUnlockRect(t, 0);
  size_t size = 0;
  const uint8_t* bytes = plResourceBytes(t, 0, 0, &size);
  EXPECT_EQ(size, 64u);
  // Byte 31 ends the second block and must be untouched; byte 32 is the first one written through
  // the lock.
  EXPECT_EQ(bytes[31], 0);
  EXPECT_EQ(bytes[32], 0xAB);
  PlRect odd{1, 0, 4, 4};
  EXPECT_EQ(plTextureLockRect(t, 0, &lr, &odd, 0), kPlErrInvalidCall) << "not on a block edge";
  plRelease(t);

  PlVolumeTexture* vol = nullptr;
  ASSERT_EQ(plDeviceCreateVolumeTexture(dev, 4, 4, 4, 1, 0, PL_FMT_A8R8G8B8, PL_POOL_MANAGED, &vol), kPlOk);
  PlLockedBox lb;
  // Columns and rows 0 to 4, slices 2 to 3, so a single slice is locked. The pitches describe the
  // whole level: 4 texels of 4 bytes make 16 a row, and 4 rows make 64 a slice.
  PlBox box{0, 0, 4, 4, 2, 3};
  ASSERT_EQ(plVolumeTextureLockBox(vol, 0, &lb, &box, 0), kPlOk);
  EXPECT_EQ(lb.rowPitch, 16);
  EXPECT_EQ(lb.slicePitch, 64);
  plVolumeTextureUnlockBox(vol, 0);
  plRelease(vol);

  PlCubeTexture* cube = nullptr;
  ASSERT_EQ(plDeviceCreateCubeTexture(dev, 8, 2, 0, PL_FMT_R5G6B5, PL_POOL_MANAGED, &cube), kPlOk);
  PlSurface* face = nullptr;
  ASSERT_EQ(plCubeTextureGetSurface(cube, PL_CUBEFACE_NEGATIVE_Z, 1, &face), kPlOk);
  ASSERT_EQ(plSurfaceGetDesc(face, &desc), kPlOk);
  EXPECT_EQ(desc.width, 4u);
  plRelease(face);
  plRelease(cube);
}

TEST_F(DeviceTest, InjectedCreationFailures) {
  const PlVertexElement elems[] = {{0, 0, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_POSITION, 0}, PL_DECL_END};
  PlVertexDecl* decl = nullptr;
  // Lets one creation through and fails the one after it, which is why the first call succeeds and
  // the second must leave its pointer null.
  plHeadlessFailNext(PL_FAIL_CREATE_VERTEX_DECL, 1, 1);
  ASSERT_EQ(plDeviceCreateVertexDecl(dev, elems, &decl), kPlOk);
  PlVertexDecl* second = nullptr;
  EXPECT_TRUE(plFailed(plDeviceCreateVertexDecl(dev, elems, &second)));
  EXPECT_EQ(second, nullptr);
  plRelease(decl);
  // Two elements claim the same usage and usage index, position 0. Their offsets differ, but the
  // declaration is still refused.
  const PlVertexElement twice[] = {{0, 0, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_POSITION, 0},
                                   {0, 12, PL_DECLTYPE_FLOAT3, 0, PL_DECLUSAGE_POSITION, 0}, PL_DECL_END};
  EXPECT_EQ(plDeviceCreateVertexDecl(dev, twice, &decl), kPlErrInvalidCall);
  plHeadlessFailNext(PL_FAIL_CREATE_DEVICE);
  PlDevice* other = nullptr;
  EXPECT_TRUE(plFailed(plDeviceCreate(0, PL_DEVTYPE_HAL, 0, &pp, &other)));
}

}  // namespace

TEST_F(DeviceTest, PresentWaitsForTheNextEmulatedRetraceUnlessImmediate) {
  plClockSetManual(true, 6'000'000);  // one 60 Hz tick is 100000 counts
  EXPECT_EQ(plDevicePresent(dev), kPlOk);
  EXPECT_EQ(plClockCounter(), 100'000);
  plClockAdvance(30'000);  // late: the next tick keeps its phase
  // The late frame starts at 130000 and waits for the next multiple of 100000, not for a full
  // tick, which would have ended at 230000.
  EXPECT_EQ(plDevicePresent(dev), kPlOk);
  EXPECT_EQ(plClockCounter(), 200'000);

  // The interval takes effect only through a reset; after it, a present leaves the manual clock
  // where it stood.
  pp.presentationInterval = PL_PRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(plDeviceReset(dev, &pp), kPlOk);
  EXPECT_EQ(plDevicePresent(dev), kPlOk);
  EXPECT_EQ(plClockCounter(), 200'000);
  // The clock mode is shared by the whole program, so later tests need it set back.
  plClockSetManual(false);
}

// A run of many frames: every list of the record keeps the latest calls up to
// its limit and counts the rest; with recording off nothing is kept at all,
// while calls are still validated.
TEST(DeviceRecordBound, ManyFramesLeaveTheRecordBounded) {
  constexpr uint32_t kLimit = 64, kFrames = 1000;
  struct {
    float x, y, z, rhw;
    uint32_t color;
  } tri[3] = {{0, 0, 0, 1, 0}, {8, 0, 0, 1, 0}, {0, 8, 0, 1, 0}};
  // One frame makes one lock, one clear and two draws, so the totals expected below are 1000, 1000
  // and 2000. An ASSERT in here leaves only the lambda, not the test.
  auto run = [&](PlDevice* d, PlVertexBuffer* ring) {
    plDeviceSetFVF(d, PL_FVF_XYZRHW | PL_FVF_DIFFUSE);
    for (uint32_t f = 0; f < kFrames; ++f) {
      void* p = nullptr;
      ASSERT_EQ(plVertexBufferLock(ring, 0, 0, &p, PL_LOCK_DISCARD), kPlOk);
      plVertexBufferUnlock(ring);
      ASSERT_EQ(plDeviceClear(d, 0, nullptr, PL_CLEAR_TARGET, f, 1.0f, 0), kPlOk);
      ASSERT_EQ(plDeviceBeginScene(d), kPlOk);
      // The frame number travels in the third vertex's colour, as it does in the clear colour, so
      // a recorded call can be traced to its frame.
      tri[2].color = f;
      for (int i = 0; i < 2; ++i) ASSERT_EQ(plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLELIST, 1, tri, 20), kPlOk);
      ASSERT_EQ(plDeviceEndScene(d), kPlOk);
      ASSERT_EQ(plDevicePresent(d), kPlOk);
    }
  };
  for (bool recording : {true, false}) {
    SCOPED_TRACE(recording ? "recording" : "not recording");
    plHeadlessConfigReset();
    plHeadlessConfig().refreshHz = 0;
    plHeadlessConfig().recordLimit = kLimit;
    plHeadlessConfig().recording = recording;
    PlPresentParams pp{};
    pp.windowed = true;
    pp.swapEffect = PL_SWAPEFFECT_DISCARD;
    PlDevice* d = nullptr;
    ASSERT_EQ(plDeviceCreate(0, PL_DEVTYPE_HAL, PL_CREATE_HARDWARE_VERTEXPROCESSING, &pp, &d), kPlOk);
    PlVertexBuffer* ring = nullptr;
    ASSERT_EQ(plDeviceCreateVertexBuffer(d, 64, PL_USAGE_DYNAMIC | PL_USAGE_WRITEONLY, 0, PL_POOL_DEFAULT, &ring),
              kPlOk);
    run(d, ring);
    const PlDeviceRecord& r = plDeviceRecord(d);
    EXPECT_EQ(r.presents, kFrames);
    if (recording) {
      EXPECT_LE(r.draws.size(), kLimit);
      EXPECT_LE(r.clears.size(), kLimit);
      EXPECT_LE(r.locks.size(), kLimit);
      // Calls kept and calls dropped must add up to the calls made, so the limit cannot lose one
      // uncounted.
      EXPECT_EQ(r.draws.size() + r.droppedDraws, 2 * kFrames);
      EXPECT_EQ(r.clears.size() + r.droppedClears, kFrames);
      EXPECT_EQ(r.locks.size() + r.droppedLocks, kFrames);
      // The window holds the latest calls, in order.
      ASSERT_FALSE(r.draws.empty());
      EXPECT_EQ(r.draws.back().vertices[2].color, kFrames - 1);
      EXPECT_EQ(r.clears.back().color, kFrames - 1);
      // Shows that the window has no gap at its end: with 64 clears kept, the oldest is from frame
      // 936, and 936 + 64 = 1000.
      EXPECT_EQ(r.clears.front().color + r.clears.size(), kFrames);
    } else {
      EXPECT_TRUE(r.draws.empty());
      EXPECT_TRUE(r.clears.empty());
      EXPECT_TRUE(r.locks.empty());
      EXPECT_EQ(r.unrecordedDraws, 2u * kFrames);
      EXPECT_EQ(r.unrecordedClears, kFrames);
      EXPECT_EQ(r.unrecordedLocks, kFrames);
      plDeviceSetFVF(d, 0);
      plDebugCaptureBegin();
      EXPECT_EQ(plDeviceDrawPrimitiveUP(d, PL_PT_TRIANGLELIST, 1, tri, 20), kPlErrInvalidCall)
          << "no vertex format: refused whether recording or not";
      plDebugCaptureEnd();
    }
    // Calls from a thread that does not own the device are kept within the
    // limit too (whatever the recording switch says).
    plDeviceSetOwnerThread(d, plCurrentThreadId() + 1);
    plDebugCaptureBegin();
    // The owner was set to another id, so these 192 calls from this thread are violations. The
    // capture around them keeps their messages out of the test's output.
    for (uint32_t i = 0; i < 3 * kLimit; ++i) plDeviceSetRenderState(d, PL_RS_ZENABLE, i & 1);
    plDebugCaptureEnd();
    // Taken back before the releases below, which would otherwise come from a thread that does not
    // own the device.
    plDeviceSetOwnerThread(d, plCurrentThreadId());
    EXPECT_LE(r.violations.size(), kLimit);
    EXPECT_EQ(r.violations.size() + r.droppedViolations, 3 * kLimit);
    plRelease(ring);
    plDeviceRelease(d);
  }
  plHeadlessConfigReset();
}

