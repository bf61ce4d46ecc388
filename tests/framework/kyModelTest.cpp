/*
 * Tests how model files, texture bundles and texture lists are parsed, relocated in place and
 * handed to the render thread. A load call parses the block, fills the record and list and queues
 * requests; a later pass over a swapped draw list runs them through hooks, which here are fakes
 * that write to a shared log. Expected results therefore come in two halves, before and after
 * frameAndPass. The corrupt-input tests build a good file, damage one thing and expect a refusal.
 * Heap blocks must be freed inside the test, because TearDown counts those left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/kyArchive.h"
#include "framework/kyDevice.h"
#include "framework/kyDraw.h"
#include "framework/kyFileNames.h"
#include "framework/kyHeap_local.h"
#include "framework/kyMalloc.h"
#include "framework/kyModel.h"
#include "framework/kyRenderTarget.h"
#include "framework/kyTexList.h"
#include "framework/kyTxb.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plDeviceRecord.h"
#include "platform/plFile.h"
#include "platform/plRegion.h"
#include "tests/support/writers/media/ddsWriter.h"
#include "tests/support/writers/media/gbixWriter.h"
#include "tests/support/writers/common/kybWriter.h"
#include "tests/support/writers/graphics/modelWriter.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/writers/media/txbWriter.h"

namespace fs = std::filesystem;

namespace {

// The texture records stand-in: the framework only reaches them through the
// hooks, so the tests lay out their own.
struct FakeEntry {
  // A plain copy of what the hooks were given, so a test can compare the fields directly. The
  // created flag starts at 0 from listInit and becomes 1 in entryCreate, which tells an entry that
  // was made from one that was skipped.
  uint8_t header[kKyTexHeaderBytes];
  const void* image;
  size_t size;
  int filterKind, magKind;
  int32_t create1, create2;
  int created;
};
// Overlays a heap buffer with room for more entries than the one declared. Its size must come from
// the listSize hook, as sizeof(FakeList) covers a single entry.
struct FakeList {
  int32_t count;
  int32_t pad;
  FakeEntry entries[1];  // count of them
};
FakeList* fake(QX_TEXLIST* l) { return reinterpret_cast<FakeList*>(l); }

// What the render thread was asked, in order.
std::vector<std::string> gModelLog;
// The answer of the fake validation: 0 accepts the object, and the tests use -1 to refuse it.
// SetUp sets it back to 0.
int gValidateResult = 0;

// Fills both hook tables with lambdas that capture nothing, so what they share with the tests has
// to be at file level: the log and the validation result. The texts pushed here are compared word
// for word by the tests, order included.
void installFakes() {
  KY_MODEL_HOOKS m{};
  m.objectValidate = [](const QX_OBJECT*, const void*, uint32_t, const char**) { return gValidateResult; };
  m.objectPrepareSize = [](const QX_OBJECT*, uint32_t) -> uint32_t { return 256; };
  m.objectPrepare = [](QX_OBJECT*, const QX_OBJECT*, uint32_t flags) { gModelLog.push_back("prepare " + std::to_string(flags)); };
  m.objectReleaseBuffers = [](QX_OBJECT*) { gModelLog.push_back("release model"); };
  m.objectRequestShaders = [](const QX_OBJECT*, uint32_t a, uint32_t b) {
    gModelLog.push_back("shaders " + std::to_string(a) + " " + std::to_string(b));
  };
  kyModelHooksSet(m);
  KY_TEXLIST_HOOKS t{};
  // Counts from the offset of the entries instead of sizeof(FakeList), which already includes one
  // entry and the padding. listInit clears exactly the same number of bytes, so the two formulas
  // must change together.
  t.listSize = [](int32_t n) { return offsetof(FakeList, entries) + sizeof(FakeEntry) * size_t(n); };
  t.listInit = [](QX_TEXLIST** out, int32_t n, void* buffer) {
    std::memset(buffer, 0, offsetof(FakeList, entries) + sizeof(FakeEntry) * size_t(n));
    static_cast<FakeList*>(buffer)->count = n;
    *out = static_cast<QX_TEXLIST*>(buffer);
  };
  t.listCount = [](const QX_TEXLIST* l) { return l ? reinterpret_cast<const FakeList*>(l)->count : 0; };
  // Gives null for a null list or an index outside 0 to count - 1, so a caller that walks too far
  // gets no entry instead of memory behind the list.
  t.listEntry = [](QX_TEXLIST* l, int32_t i) {
    return l && i >= 0 && i < fake(l)->count ? reinterpret_cast<QX_TEXINFO*>(&fake(l)->entries[i]) : nullptr;
  };
  t.entrySetHeader = [](QX_TEXINFO* e, const uint8_t* h) {
    std::memcpy(reinterpret_cast<FakeEntry*>(e)->header, h, kKyTexHeaderBytes);
  };
  t.entryCreate = [](QX_TEXINFO* e, const void* image, size_t size, int f, int m, int32_t c1, int32_t c2) {
    auto* x = reinterpret_cast<FakeEntry*>(e);
    x->image = image;
    x->size = size;
    x->filterKind = f;
    x->magKind = m;
    x->create1 = c1;
    x->create2 = c2;
    x->created = 1;
    gModelLog.push_back("texture " + std::to_string(size));
  };
  // Logs the size given at creation, because that is what tells two textures apart in the log: 32
  // and then 64 on the way in, 64 and then 32 on release.
  t.entryRelease = [](QX_TEXINFO* e) {
    gModelLog.push_back("release texture " + std::to_string(reinterpret_cast<FakeEntry*>(e)->size));
  };
  t.shadowTexturesReset = [] { gModelLog.push_back("shadow reset"); };
  kyTexListHooksSet(t);
}

// Gives each test a fresh heap, draw memory, request handlers and fake hooks, and a manual clock.
// Debug output is being captured while a test body starts, so a test that wants to read a message
// restarts the capture first and leaves it in a state TearDown can end.
class ModelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plRegionInit());
    plClockSetManual(true);
    ASSERT_EQ(kyHeapInit(16u << 20), 1);
    ASSERT_EQ(kyDrawMemInit(0x20000, 0x100000, 0x300000), 1);
    kyDrawRingReset();
    kyModelRequestsInstall();
    kyTexListRequestsInstall();
    installFakes();
    gModelLog.clear();
    gValidateResult = 0;
    plDebugCaptureBegin();  // refusals say why; keep the log quiet
  }
  void TearDown() override {
    plDebugCaptureEnd();
    // One test replaces the handlers of these kinds with its own recorder, so they are cleared
    // here and SetUp installs the real ones again. Kind 0 is skipped in both loops.
    for (uint32_t k = 1; k < kKyRenderRequestKinds; ++k) kyRenderRequestHandlerSet(k, nullptr);
    kyModelHooksSet({});
    kyTexListHooksSet({});
    kyDrawMemTerm();
    // Fails the test if a heap block is still in use, so records and list memory have to be freed
    // in the test body. It must run before kyHeapTerm, while there is still a heap to count in.
    EXPECT_EQ(kyHeapBlocksInUse(), 0);
    kyHeapTerm();
    plClockSetManual(false);
  }
  // The game frame ends; the render thread draws it and runs its requests.
  static void frameAndPass() {
    // The swap has to come first, since it ends the frame that holds the queued requests, and
    // acquiring the list precedes running them. A failed ASSERT here leaves only this helper, not
    // the test that called it.
    kyDrawListSwap();
    ASSERT_GE(kyDrawListAcquire(), 0);
    kyRenderRequestsRun();
  }
};

}  // namespace

namespace {

std::vector<uint8_t> modelBytesOf(const std::string& s) { return {s.begin(), s.end()}; }
// Takes a snapshot that later in-place changes to the region block do not touch, for comparing the
// bytes before and after a call.
std::vector<uint8_t> copyOf(const RegionBytes& b) { return {b.data(), b.data() + b.size()}; }

// A relocated archive of members.
struct ModelArchive {
  // Relocation answers 1 for a block it has just relocated, 0 for one already marked and -1 for a
  // refusal, so 1 is the expected answer for a newly written block. EXPECT is used because ASSERT
  // returns from the function, which a constructor does not allow.
  explicit ModelArchive(const KybArchive& a) : bytes(kybWrite(a)) {
    EXPECT_EQ(kyDataRelocate(bytes.data(), bytes.size()), 1);
  }
  const KY_ARCHIVE* get() const { return bytes.as<KY_ARCHIVE>(); }
  // Points into the archive's own bytes, so a test can check that a texture's image was used in
  // place: its address must be the member's start plus the header size.
  const uint8_t* member(const char* name) const {
    return static_cast<const uint8_t*>(kyArchiveFind(get(), name, nullptr));
  }
  RegionBytes bytes;
};

// A relocated bundle, for its texture-name list.
struct Bundle {
  explicit Bundle(const TxbDesc& d) : bytes(txbWrite(d)) {
    EXPECT_EQ(kyDataRelocate(bytes.data(), bytes.size()), 1);
  }
  const KY_TXB* get() const { return bytes.as<KY_TXB>(); }
  const KY_TEX_NAMES* names() const { return kyTexBundleList(get()); }
  RegionBytes bytes;
};

// A texture list of the fakes, freed with the test.
struct List {
  // Follows the order the hooks need: ask for the size, allocate, then initialise in that memory.
  // The list lives inside the block, so freeing the memory ends both, and the destructor does so
  // at the end of the test body, before TearDown counts blocks.
  explicit List(int32_t n) {
    const KY_TEXLIST_HOOKS& h = kyTexListHooks();
    memory = kyHeapAlloc(static_cast<uint32_t>(h.listSize(n)), 0);
    h.listInit(&list, n, memory);
  }
  ~List() { kyHeapFree(memory); }
  FakeEntry& operator[](int i) { return fake(list)->entries[i]; }
  void* memory;
  QX_TEXLIST* list = nullptr;
};

}  // namespace

TEST_F(ModelFiles, ParsingTwiceRelocatesOnce) {
  ModelLayout at;
  RegionBytes file(modelWrite(modelSampleDesc(), &at));
  QX_OBJECT* object = nullptr;
  KY_TEX_NAMES* names = nullptr;
  ASSERT_EQ(kyModelParse(file.data(), file.size(), &object, &names), 1);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(object), file.data() + at.object);
  ASSERT_EQ(reinterpret_cast<uint8_t*>(names), file.data() + at.texNames);
  // The object's node slot (+48) now holds the node array's position.
  EXPECT_EQ(kyRelAt<uint8_t>(file.data() + at.object + 48), file.data() + at.nodes);
  ASSERT_EQ(names->count, 2);
  EXPECT_STREQ(names->entries.get()[0].name.get(), "TEX_A.GBX");
  EXPECT_STREQ(names->entries.get()[1].name.get(), "TEX_B.DDS");

  // Relocation turns stored offsets into positions, so doing it twice would move the pointers
  // again. The second parse still answers 1 and gives the same two results, but must not change a
  // byte.
  const std::vector<uint8_t> once = copyOf(file);
  QX_OBJECT* object2 = nullptr;
  KY_TEX_NAMES* names2 = nullptr;
  ASSERT_EQ(kyModelParse(file.data(), file.size(), &object2, &names2), 1);
  EXPECT_EQ(object2, object);
  EXPECT_EQ(names2, names);
  EXPECT_EQ(copyOf(file), once);
}

// Every case here parses with result 1, even when the object or the names are absent: a chunk that
// was not found leaves its output null and is not an error in itself.
TEST_F(ModelFiles, TheChunkWalk) {
  const std::vector<uint8_t> zeroObject(88, 0);
  struct Case {
    const char* what;
    std::function<void(ModelFileDesc&)> change;
    bool object, names, lastObjectIsRaw;
  };
  // The count of 1 stops after the first chunk, which is neither the object nor the names, so both
  // stay null. In the last case a second object chunk is added, and the result must then differ
  // from the first object's address.
  const Case cases[] = {
      {"no texture-name chunk", [](ModelFileDesc& d) { d.textures.reset(); }, true, false, false},
      {"no object chunk", [](ModelFileDesc& d) { d.object.reset(); }, false, true, false},
      {"the chunk count ends the walk", [](ModelFileDesc& d) { d.chunkCount = 1; }, false, false, false},
      {"QEND ends the walk",
       [&](ModelFileDesc& d) {
         // The sample's own object and end chunk are taken out, so the only object left stands
         // behind the added QEND. A walk that ignored that mark would find it and fail the null
         // check.
         d.object.reset();
         d.end = false;
         d.chunks = {{.magic = "QEND"}, {.magic = "QZOB", .payload = zeroObject, .recordWord = true}};
       },
       false, true, false},
      {"the last object chunk counts",
       [&](ModelFileDesc& d) { d.chunks = {{.magic = "QZOB", .payload = zeroObject, .recordWord = true}}; },
       true, true, true},
  };
  for (const Case& c : cases) {
    ModelFileDesc d = modelSampleDesc();
    c.change(d);
    ModelLayout at;
    RegionBytes file(modelWrite(d, &at));
    QX_OBJECT* object = nullptr;
    KY_TEX_NAMES* names = nullptr;
    ASSERT_EQ(kyModelParse(file.data(), file.size(), &object, &names), 1) << c.what;
    EXPECT_EQ(object != nullptr, c.object) << c.what;
    EXPECT_EQ(names != nullptr, c.names) << c.what;
    if (c.lastObjectIsRaw) {
      EXPECT_NE(reinterpret_cast<uint8_t*>(object), file.data() + at.object) << c.what;
    }
  }
}

// Damages the file in one of two ways: through the description before it is written, or by
// patching the written bytes. The patch offsets come from a first write of the undamaged sample,
// so a case that patches leaves the description as it is, or the offsets would no longer fit.
TEST_F(ModelFiles, CorruptContainersAreRefusedUnchanged) {
  ModelLayout at;
  modelWrite(modelSampleDesc(), &at);
  // In a chunk head, the word at +4 leads to the payload and the word at +8 to the record. Slot
  // numbers and record offsets count from dataBase, while patch takes offsets from the start of
  // the file, hence the subtractions and additions of dataBase below.
  const uint32_t objectChunk = at.chunks[1];  // QZQX, QZOB, QZTL, QZMO, QEND
  const uint32_t far = 0x100000;
  auto patch = [](uint32_t offset, uint32_t value) {
    // Captures by value because the lambda runs later, in the case loop, when patch's parameters
    // no longer exist.
    return [=](std::vector<uint8_t>& b) { std::memcpy(b.data() + offset, &value, 4); };
  };
  struct Case {
    const char* why;  // the refusal names it
    std::function<void(ModelFileDesc&)> change;
    std::function<void(std::vector<uint8_t>&)> bytes;
  };
  const auto none = [](ModelFileDesc&) {};
  // Some values are wrong without being far away: a dataBase of 34 is not a multiple of 4, and a
  // record offset two bytes past the object's start still lies in the file. A range check alone
  // would let both through.
  const Case cases[] = {
      {"shorter than its header", none, [](std::vector<uint8_t>& b) { b.resize(31); }},
      {"chunk list outside the file", [&](ModelFileDesc& d) { d.dataBase = far; }, {}},
      {"chunk list outside the file", [](ModelFileDesc& d) { d.dataBase = 34; }, {}},
      {"relocation chunk outside the file", [&](ModelFileDesc& d) { d.relocOffset = far; }, {}},
      {"negative relocation count", [](ModelFileDesc& d) { d.relocCount = -1; }, {}},
      {"relocation table past the end", [](ModelFileDesc& d) { d.relocCount = 100000; }, {}},
      {"relocated slot past the end", [&](ModelFileDesc& d) { d.extraSlots = {far}; }, {}},
      {"a slot listed twice", [&](ModelFileDesc& d) { d.extraSlots = {at.slots[0]}; }, {}},
      {"relocated slot in a chunk head", [&](ModelFileDesc& d) { d.extraSlots = {objectChunk + 4 - at.dataBase}; }, {}},
      {"relocated slot in a chunk head", [&](ModelFileDesc& d) { d.extraSlots = {objectChunk + 8 - at.dataBase}; }, {}},
      {"relocated offset points past the end", none, patch(at.dataBase + at.slots[0], far)},
      {"chunk payload past the end", none, patch(objectChunk + 4, far)},
      {"chunk list runs past the end",
       [](ModelFileDesc& d) {
         // Without the end chunk and with a count of 50, which is more than the sample writes,
         // nothing but the end of the file can stop the walk.
         d.end = false;
         d.chunkCount = 50;
       },
       {}},
      {"chunk record outside the file", none, patch(objectChunk + 8, far)},
      {"chunk record outside the file", none, patch(objectChunk + 8, at.object - at.dataBase + 2)},
      {"negative texture count", none, patch(at.texNames, 0xFFFFFFFFu)},
      {"node names outside the file", none, patch(at.nodeNames + 4, 1000)},
  };
  for (const Case& c : cases) {
    ModelFileDesc d = modelSampleDesc();
    c.change(d);
    std::vector<uint8_t> bytes = modelWrite(d);
    // An empty function, written as {} in the table, means that the case changes the description
    // only.
    if (c.bytes) c.bytes(bytes);
    RegionBytes file(bytes);
    // Both outputs start as a non-null value, so the null checks below prove that a refusal clears
    // them instead of leaving them alone.
    QX_OBJECT* object = reinterpret_cast<QX_OBJECT*>(1);
    KY_TEX_NAMES* names = reinterpret_cast<KY_TEX_NAMES*>(1);
    // Starts an empty capture for this case, so the reason found below cannot come from the case
    // before it. The capture is opened again after the search because the next round and TearDown
    // both begin by ending one.
    plDebugCaptureEnd();
    plDebugCaptureBegin();
    EXPECT_EQ(kyModelParse(file.data(), file.size(), &object, &names), -1) << c.why;
    EXPECT_NE(plDebugCaptureEnd().find(c.why), std::string::npos) << c.why;
    plDebugCaptureBegin();
    EXPECT_EQ(object, nullptr) << c.why;
    EXPECT_EQ(names, nullptr) << c.why;
    // The name tables are checked once relocated; every other fault is found before.
    const std::string why = c.why;
    if (why != "negative texture count" && why != "node names outside the file") {
      EXPECT_EQ(copyOf(file), bytes) << c.why;
    }
  }
}

// A kept file without a model object is refused by every user that loads
// it; the refusal is said once, naming the file.
TEST_F(ModelFiles, AFileWithoutAModelObjectIsSaidOnceNamingIt) {
  ModelFileDesc desc = modelSampleDesc();
  desc.object.reset();
  RegionBytes file(modelWrite(desc));
  kyFileNoteKept(file.data(), uint32_t(file.size()), "ENEMY/NO_OBJECT.QZ");
  plDebugCaptureBegin();
  // Three loads are refused but the captured text must equal one message exactly, so a second line
  // would fail the test.
  for (int i = 0; i < 3; ++i) {
    QX_OBJECT* record = nullptr;
    EXPECT_EQ(kyModelLoad(&record, nullptr, nullptr, file.data(), file.size(), 0, 0, "TEX/", nullptr), -1);
  }
  const std::string said = plDebugCaptureEnd();
  // The note is taken back while the block still exists, since a later test could get a block at
  // the same address.
  kyFileNoteGone(file.data());
  EXPECT_EQ(said, "kyModel: refused ENEMY/NO_OBJECT.QZ (" + std::to_string(file.size()) +
                      " bytes): it has no model object\n");
}

TEST_F(ModelFiles, AModelObjectIsUsedOnlyOnceValidated) {
  RegionBytes file(modelWrite(modelSampleDesc()));
  QX_OBJECT* record = nullptr;
  QX_TEXLIST* list = nullptr;
  void* memory = nullptr;
  gValidateResult = -1;
  EXPECT_EQ(kyModelLoad(&record, &list, &memory, file.data(), file.size(), 0, 0, "TEX/", nullptr), -1);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(list, nullptr);
  // Refused again by the next parse, although the file is relocated by now.
  QX_OBJECT* object = nullptr;
  // Validation is asked for on each parse. An earlier relocation does not count as approval, and
  // the refusal comes before a request is queued, which the pending count of 0 at the end
  // confirms.
  EXPECT_EQ(kyModelParse(file.data(), file.size(), &object, nullptr), -1);
  // Without the library's validation nothing is trusted.
  gValidateResult = 0;
  KY_MODEL_HOOKS hooks = kyModelHooks();
  hooks.objectValidate = nullptr;
  kyModelHooksSet(hooks);
  EXPECT_EQ(kyModelParse(file.data(), file.size(), &object, nullptr), -1);
  EXPECT_EQ(kyRenderRequestsPending(), 0u);
}

TEST_F(ModelFiles, LoadQueuesTheModelThenItsTexturesAndReleasesThemInTurn) {
  ModelFileDesc d = modelSampleDesc();
  (*d.textures)[0].filterKind = 5;
  (*d.textures)[0].magKind = 1;
  (*d.textures)[1].create2 = 9;  // without flag 0x800: not used
  RegionBytes file(modelWrite(d));
  const std::vector<uint8_t> gbix = gbixWrite({}, std::vector<uint8_t>(32, 7));
  // Makes 64 bytes that do not begin with GBIX, so the whole member is the image and the entry's
  // header stays zero. The other texture has a header followed by 32 bytes, and the log shows only
  // those 32.
  const std::vector<uint8_t> dds = modelBytesOf("DDS " + std::string(60, 'x'));
  ModelArchive archive({.members = {{.name = "TEXTURES\\TEX_A.GBX", .data = gbix}, {.name = "TEX_B.DDS", .data = dds}}});

  QX_OBJECT* record = nullptr;
  QX_TEXLIST* list = nullptr;
  void* memory = nullptr;
  const KY_REQUEST_TICKET t =
      kyModelLoad(&record, &list, &memory, file.data(), file.size(), 0x30, 0x40, nullptr, archive.get());
  ASSERT_GE(t, 0);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(static_cast<void*>(list), memory);
  // With the fakes the list sits at the start of its memory, one entry for each of the file's two
  // names.
  ASSERT_EQ(fake(list)->count, 2);
  FakeEntry& a = fake(list)->entries[0];
  FakeEntry& b = fake(list)->entries[1];
  // The header copies are made at once; the device work waits for the render thread.
  EXPECT_EQ(std::memcmp(a.header, gbix.data(), kKyTexHeaderBytes), 0);
  EXPECT_EQ(std::vector<uint8_t>(b.header, b.header + 64), std::vector<uint8_t>(64, 0));
  EXPECT_EQ(kyRenderRequestDone(t), 0);
  EXPECT_TRUE(gModelLog.empty());

  frameAndPass();
  EXPECT_EQ(kyRenderRequestDone(t), 1);
  // The two values 0x30 and 0x40 given to the load appear here in decimal, as 48 and 64. The
  // model's requests come before those of its textures, which keep the order of the name list.
  EXPECT_EQ(gModelLog, (std::vector<std::string>{"prepare 0", "shaders 48 64", "texture 32", "texture 64"}));
  EXPECT_EQ(a.image, archive.member("TEX_A.GBX") + 64);
  EXPECT_EQ(a.filterKind, 5);
  EXPECT_EQ(a.magKind, 1);
  EXPECT_EQ(b.image, archive.member("TEX_B.DDS"));
  EXPECT_EQ(b.filterKind, 0);  // flag 0x200 over kinds 3 and 2
  EXPECT_EQ(b.magKind, 0);
  // The create1 value from the sample is passed on, but the 9 set in create2 is dropped because
  // its flag is not set.
  EXPECT_EQ(b.create1, 7);
  EXPECT_EQ(b.create2, 0);

  gModelLog.clear();
  const KY_REQUEST_TICKET again = kyModelRequest(record, 2208, 22);
  const KY_REQUEST_TICKET released = kyModelRelease(record, list);
  frameAndPass();
  EXPECT_EQ(kyRenderRequestDone(again), 1);
  EXPECT_EQ(kyRenderRequestDone(released), 1);
  EXPECT_EQ(gModelLog, (std::vector<std::string>{"shaders 2208 22", "release model", "release texture 64",
                                            "release texture 32"}));
  // Freed only after the pass, as the release requests work on the record and the list when they
  // run, not when they are queued.
  kyHeapFree(record);
  kyHeapFree(memory);
}

// The given bundle has three names and the sample file two, so a count of 3 shows which list was
// used. When the file has no names of its own the given ones are ignored and no list is made.
// Neither a directory nor an archive is passed, so no texture can load and only the list's size
// matters.
TEST_F(ModelFiles, LoadExTakesTheGivenListOnlyForAFileWithItsOwn) {
  Bundle bundle({.textures = {{.name = "A"}, {.name = "B"}, {.name = "C"}}});
  for (bool own : {true, false}) {
    ModelFileDesc d = modelSampleDesc();
    if (!own) d.textures.reset();
    RegionBytes file(modelWrite(d));
    QX_OBJECT* record = nullptr;
    QX_TEXLIST* list = nullptr;
    void* memory = nullptr;
    ASSERT_GE(kyModelLoadEx(&record, bundle.names(), &list, &memory, file.data(), file.size(), 0, 0, nullptr,
                            nullptr),
              0);
    if (own) {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(fake(list)->count, 3);
    } else {
      EXPECT_EQ(list, nullptr);
    }
    frameAndPass();
    kyHeapFree(record);
    kyHeapFree(memory);
  }
}

TEST_F(ModelFiles, EachCallQueuesItsRequestKinds) {
  // Static so that the handler, a plain function without captures, can reach it.
  static std::vector<uint32_t> kinds;
  for (uint32_t k = 1; k < kKyRenderRequestKinds; ++k) {
    // Stands in for the real handlers, so that the requests do no work on their targets. The
    // handler must complete each request itself, or the ticket would never read as done after the
    // pass.
    kyRenderRequestHandlerSet(k, [](KY_RENDER_REQUEST* r) {
      kinds.push_back(r->kind.load());
      kyRenderRequestComplete(r);
    });
  }
  RegionBytes file(modelWrite(modelSampleDesc()));
  QX_OBJECT* object = nullptr;
  KY_TEX_NAMES* names = nullptr;
  ASSERT_EQ(kyModelParse(file.data(), file.size(), &object, &names), 1);
  ModelArchive archive({.members = {{.name = "TEX_A.GBX", .data = {1}}, {.name = "TEX_B.DDS", .data = {2}}}});
  List list(2);
  QX_OBJECT* record = nullptr;
  QX_TEXLIST* loaded = nullptr;
  void* memory = nullptr;
  PlTexture* texture = nullptr;
  struct Case {
    const char* what;
    std::function<KY_REQUEST_TICKET()> call;
    std::vector<uint32_t> kinds;
  };
  // The cases depend on their order: the first creates the record that the next three use. A load
  // of two textures queues kind 1 twice, so a whole model load gives 3, 1, 1, and releasing a
  // model with its list gives 4 and then 2.
  const Case cases[] = {
      {"kyModelCreate", [&] { return kyModelCreate(&record, object, 1, 2); }, {3}},
      {"kyModelRequest", [&] { return kyModelRequest(record, 1, 2); }, {5}},
      {"kyModelReleaseRequest", [&] { return kyModelReleaseRequest(record); }, {4}},
      {"kyModelRelease", [&] { return kyModelRelease(record, list.list); }, {4, 2}},
      {"kyTexListLoad", [&] { return kyTexListLoad(list.list, names, nullptr, archive.get()); }, {1, 1}},
      {"kyTexListRelease", [&] { return kyTexListRelease(list.list); }, {2}},
      {"kyModelLoad",
       [&] {
         // The load writes a new record over the old pointer, so the first one is freed here or it
         // would be left on the heap.
         kyHeapFree(record);
         return kyModelLoad(&record, &loaded, &memory, file.data(), file.size(), 0, 0, nullptr, archive.get());
       },
       {3, 1, 1}},
      {"kyTexFromMemoryRequest", [&] { return kyTexFromMemoryRequest(&texture, "x", 1, 0, 0, 0, 0); }, {12}},
      {"kyRenderRequest13", [&] { return kyRenderRequest13(nullptr); }, {13}},
      {"kyRenderRequest16", [&] { return kyRenderRequest16(); }, {16}},
  };
  for (const Case& c : cases) {
    kinds.clear();
    const KY_REQUEST_TICKET t = c.call();
    ASSERT_GE(t, 0) << c.what;
    EXPECT_EQ(kyRenderRequestDone(t), 0) << c.what;
    frameAndPass();
    EXPECT_EQ(kyRenderRequestDone(t), 1) << c.what;
    EXPECT_EQ(kinds, c.kinds) << c.what;
  }
  kyHeapFree(record);
  kyHeapFree(memory);
}

TEST_F(ModelFiles, BundlesRelocateToMachineOrderWithTheirKindRules) {
  // The first two entries hold values on both sides of the limits: filter kind 15 against 14 and
  // mag kind 3 against 2. The third has kinds far past both tables and no name, which must stay
  // null after relocation.
  Bundle bundle({.textures = {{.name = "a_tex.dds", .flags = 0x400, .filterKind = 15, .magKind = 3, .create1 = 5},
                              {.name = "Mixed9.Gbx", .flags = 0x800, .filterKind = 14, .magKind = 2, .create2 = -6},
                              {.flags = 0x200, .filterKind = 40, .magKind = 9, .noName = true}}});
  const KY_TXB* b = bundle.get();
  EXPECT_EQ(b->mark, '!');
  ASSERT_EQ(kyTexBundleCount(b), 3);
  EXPECT_EQ(kyTexBundleCount(nullptr), 0);
  const KY_TEX_NAME* e = bundle.names()->entries.get();
  EXPECT_EQ(e[0].flags, 0x400u);
  EXPECT_STREQ(e[0].name.get(), "A_TEX.DDS");
  EXPECT_STREQ(e[1].name.get(), "MIXED9.GBX");
  EXPECT_FALSE(e[2].name);
  // Filter kind 15 (and anything past the table) becomes 0; mag kind 3 (and past) too.
  EXPECT_EQ(e[0].filterKind, 0);
  EXPECT_EQ(e[0].magKind, 0);
  EXPECT_EQ(e[1].filterKind, 14);
  EXPECT_EQ(e[1].magKind, 2);
  EXPECT_EQ(e[2].filterKind, 0);
  EXPECT_EQ(e[2].magKind, 0);
  EXPECT_EQ(e[0].create1, 5);
  EXPECT_EQ(e[1].create2, -6);
  const std::vector<uint8_t> once = copyOf(bundle.bytes);
  // A second relocation through either entry point answers 0 and leaves the bytes alone. Running
  // it again would treat positions as offsets.
  EXPECT_EQ(kyDataRelocate(bundle.bytes.data(), bundle.bytes.size()), 0);
  EXPECT_EQ(kyTexBundleRelocate(bundle.bytes.data(), bundle.bytes.size()), 0);
  EXPECT_EQ(copyOf(bundle.bytes), once);

  // Textures from the bundle's list: flag 0x200 gives kinds 0 and 0.
  Bundle plain({.textures = {{.name = "t0", .filterKind = 7, .magKind = 2},
                             {.name = "t1", .flags = 0x200, .filterKind = 7, .magKind = 2}}});
  // The members are in capitals because relocation raises the bundle's names, so t0 is looked up
  // as T0.
  ModelArchive archive({.members = {{.name = "T0", .data = {1, 2}}, {.name = "T1", .data = {3, 4}}}});
  List list(2);
  kyTexListLoad(list.list, plain.names(), nullptr, archive.get());
  frameAndPass();
  EXPECT_EQ(list[0].filterKind, 7);
  EXPECT_EQ(list[0].magKind, 2);
  EXPECT_EQ(list[1].filterKind, 0);
  EXPECT_EQ(list[1].magKind, 0);
}

TEST_F(ModelFiles, CorruptBundlesAreRefusedUnchanged) {
  const TxbDesc two{.textures = {{.name = "a"}, {.name = "b"}}};
  struct Case {
    const char* what;
    std::function<void(TxbDesc&)> change;
  };
  // Each case moves one offset or changes one count of a good two-entry bundle. The list word is
  // at byte 4 of the head, so a list offset of 4 would lay the list over the very word that points
  // to it, and a count of 1000 claims far more entries than were written.
  const Case cases[] = {
      {"list past the end", [](TxbDesc& d) { d.listOffset = 0x1000; }},
      {"list misaligned", [](TxbDesc& d) { d.listOffset = 10; }},
      {"list over the head", [](TxbDesc& d) { d.listOffset = 4; }},
      {"negative count", [](TxbDesc& d) { d.count = -1; }},
      {"entries past the end", [](TxbDesc& d) { d.count = 1000; }},
      {"entries without a table", [](TxbDesc& d) { d.entryOffset = 0; }},
      {"entries over the list", [](TxbDesc& d) { d.entryOffset = 8; }},
      {"name past the end", [](TxbDesc& d) { d.nameOffset = 0x1000; }},
      {"name inside the entries", [](TxbDesc& d) { d.nameOffset = 20; }},
  };
  for (const Case& c : cases) {
    TxbDesc d = two;
    c.change(d);
    const std::vector<uint8_t> bytes = txbWrite(d);
    RegionBytes block(bytes);
    EXPECT_EQ(kyDataRelocate(block.data(), block.size()), -1) << c.what;
    EXPECT_EQ(copyOf(block), bytes) << c.what;
    // After a refusal the lookup must give null too, so a caller that ignores the -1 does not walk
    // a damaged list.
    EXPECT_EQ(kyTexBundleList(block.as<KY_TXB>()), nullptr) << c.what;
  }
  {
    // Stored at an odd address (an archive member can be): refused, and the
    // list lookup does not read the head there.
    const std::vector<uint8_t> good = txbWrite(two);
    // One byte longer than the bundle, which is then copied in from byte 1, so its content is good
    // and only its address is wrong.
    std::vector<uint8_t> shifted(good.size() + 1, 0);
    std::memcpy(shifted.data() + 1, good.data(), good.size());
    RegionBytes block(shifted);
    EXPECT_EQ(kyDataRelocate(block.data() + 1, block.size() - 1), -1);
    EXPECT_EQ(kyTexBundleList(reinterpret_cast<const KY_TXB*>(block.data() + 1)), nullptr);
  }
  {
    // Arriving marked "!" with a list word that would be the right position
    // (the load position can be foreseen): not a relocated bundle.
    std::vector<uint8_t> bytes = txbWrite({.textures = {{.name = "a"}}, .mark = '!'});
    RegionBytes block(bytes);
    // Computes the position that a real relocation would have stored, the block's own position
    // plus the list's offset. Relocation answers 0 because of the mark, yet the lookup still gives
    // null, so neither the mark nor a matching word is enough.
    const uint32_t list = plRegionPos(block.data()) + kTxbWriterList;
    std::memcpy(block.data() + 4, &list, 4);
    EXPECT_EQ(kyDataRelocate(block.data(), block.size()), 0);
    EXPECT_EQ(kyTexBundleList(block.as<KY_TXB>()), nullptr);
  }
  // A name that runs to the end of the block without its NUL.
  std::vector<uint8_t> bytes = txbWrite({.textures = {{.name = "abc"}}});
  // Overwrites the last four bytes, so that neither the name's NUL nor up to three bytes of
  // padding behind it remain to end the string.
  bytes.back() = 'x';
  bytes[bytes.size() - 2] = 'x';
  bytes[bytes.size() - 3] = 'x';
  bytes[bytes.size() - 4] = 'x';
  RegionBytes block(bytes);
  EXPECT_EQ(kyTexBundleRelocate(block.data(), block.size()), -1);
}

TEST_F(ModelFiles, WhereTheImageStarts) {
  const std::vector<uint8_t> texels(16, 0x5A);
  // With a data word of 0 the image begins at byte 2048, so 16 texels make a file of 2064 bytes.
  // The copy cut to 1000 bytes keeps its whole header but ends before the image would start, and
  // must not give a texture.
  std::vector<uint8_t> farImage = gbixWrite({.dataWord = 0}, texels);
  ASSERT_EQ(farImage.size(), 2048u + 16);
  std::vector<uint8_t> cutShort(farImage.begin(), farImage.begin() + 1000);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool made;
    uint32_t start, size;
    bool header;
  };
  const Case cases[] = {
      {"GBIX, data word not 0: at 64", gbixWrite({.dataWord = 3}, texels), true, 64, 16, true},
      {"GBIX, data word 0: at 2048", farImage, true, 2048, 16, true},
      {"GBIX, data word 0, ends before 2048", cutShort, false, 0, 0, false},
      {"GBIX shorter than its header", modelBytesOf("GBIX and no more"), false, 0, 0, false},
      {"no GBIX: the whole data", modelBytesOf("DDS a plain image file"), true, 0, 22, false},
  };
  for (const Case& c : cases) {
    Bundle names({.textures = {{.name = "IMG"}}});
    ModelArchive archive({.members = {{.name = "IMG", .data = c.data}}});
    List list(1);
    // The fill value separates three outcomes in the first header byte: G for a copied header, 0
    // for one cleared because the data has none, and 0xEE for an entry that was not touched.
    std::memset(list[0].header, 0xEE, sizeof list[0].header);
    const KY_REQUEST_TICKET t = kyTexListLoad(list.list, names.names(), nullptr, archive.get());
    frameAndPass();
    // The ticket must be done even where no texture was made, so a caller that waits on it is not
    // held up by bad data.
    EXPECT_EQ(kyRenderRequestDone(t), 1) << c.what;
    EXPECT_EQ(list[0].created, c.made ? 1 : 0) << c.what;
    if (!c.made) {
      EXPECT_EQ(list[0].header[0], 0xEE) << c.what;  // the slot stays as it was
      continue;
    }
    EXPECT_EQ(list[0].image, archive.member("IMG") + c.start) << c.what;
    EXPECT_EQ(list[0].size, c.size) << c.what;
    EXPECT_EQ(list[0].header[0], c.header ? 'G' : 0) << c.what;
  }
}

TEST_F(ModelFiles, FileNamesStayUnderTheDataRoot) {
  // Must be a writable array, as mkdtemp puts the directory's real name over the X characters.
  char tmpl[] = "/tmp/kyModelTestXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path root = tmpl;
  plDataRootSet(root.c_str());
  fs::create_directories(root / "TEX");
  // The files behind the colon name and the ../ name really exist, so those two are refused for
  // their names and not because nothing could be opened. The names in the bundle are raised to
  // capitals when it is relocated, hence the capitals on disk.
  for (const char* name : {"TEX/OK.DDS", "TEX/C:X.DDS", "SECRET.DDS"})
    std::ofstream(root / name, std::ios::binary) << "DDS image";
  Bundle names({.textures = {{.name = "ok.dds"},
                             {.name = "c:x.dds"},
                             {.name = "../secret.dds"},
                             {.name = "/etc/passwd"},
                             {.name = "missing.dds"}}});
  List list(5);
  const KY_REQUEST_TICKET t = kyTexListLoad(list.list, names.names(), "TEX/", nullptr);
  frameAndPass();
  EXPECT_EQ(kyRenderRequestDone(t), 1);
  // Nine is the length of the text written to the one acceptable file; four other names leave no
  // entry in the log.
  EXPECT_EQ(gModelLog, (std::vector<std::string>{"texture 9"}));  // its buffer is freed after (heap check)
  EXPECT_EQ(list[0].created, 1);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(list[i].created, 0) << i;

  // Nothing loadable: the ticket is done at once.
  Bundle none({.textures = {{.name = "missing.dds"}}});
  const KY_REQUEST_TICKET empty = kyTexListLoad(list.list, none.names(), "TEX/", nullptr);
  // Checked without running a frame: no request was queued, so there is nothing to wait for.
  EXPECT_EQ(kyRenderRequestDone(empty), 1);
  // The data root outlives this test, so it is reset before the directory it names is removed.
  plDataRootSet(nullptr);
  fs::remove_all(root);
}

// Requests 12 and 13 on the framework's device: a texture from an image file
// in memory, then its release.
TEST_F(ModelFiles, TextureFromMemoryAndObjectReleaseOnTheDevice) {
  plHeadlessConfigReset();
  KY_DISPLAY_CONFIG cfg;
  cfg.renderWidth = 1280;
  cfg.renderHeight = 720;
  ASSERT_EQ(kyDisplayInitConfig(cfg), 1);
  const std::vector<uint8_t> dds = ddsWrite({.width = 8, .height = 4, .levels = 2});
  RegionBytes image(dds);
  // Taken after the display is set up, because the device may already hold textures of its own.
  // The later checks compare with this number and not with 0 or 1.
  const uint32_t before = plDeviceLiveCount(kyDevice(), PL_RTYPE_TEXTURE);
  PlTexture* texture = nullptr;
  // Starts non-null, so the later check proves that a failed creation writes null into the
  // caller's pointer. Both pointers are filled in during the pass and have to stay in place until
  // then.
  PlTexture* refused = reinterpret_cast<PlTexture*>(1);
  kyTexFromMemoryRequest(&texture, image.data(), image.size(), 1, 2, 3, 4);
  kyTexFromMemoryRequest(&refused, "not an image", 12, 0, 0, 0, 0);
  frameAndPass();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(refused, nullptr);
  PlSurfaceDesc desc{};
  ASSERT_TRUE(plSucceeded(plTextureGetLevelDesc(texture, 0, &desc)));
  EXPECT_EQ(desc.width, 8u);
  EXPECT_EQ(desc.usage, uint32_t(PL_USAGE_DYNAMIC));
  EXPECT_EQ(desc.pool, PL_POOL_DEFAULT);
  EXPECT_EQ(plTextureGetLevelCount(texture), 2u);
  EXPECT_EQ(plDeviceLiveCount(kyDevice(), PL_RTYPE_TEXTURE), before + 1);
  const KY_REQUEST_TICKET t = kyRenderRequest13(texture);
  frameAndPass();
  EXPECT_EQ(kyRenderRequestDone(t), 1);
  EXPECT_EQ(plDeviceLiveCount(kyDevice(), PL_RTYPE_TEXTURE), before);
  // Undoes the display set-up from the inside out: the main target goes while the device still
  // exists, then the display, and last the registry and the headless settings, so the next test
  // starts from the defaults.
  kyRenderTargetDestroy(&kyMainTarget);
  kyDisplayTerm();
  kyRenderTargetRegistryClear();
  plHeadlessConfigReset();
}
