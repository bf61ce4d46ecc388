// The script player: set-up and events, the handshake with its owner,
// native-call dispatch over the registered services, handles, service look-up
// by name, the frame phases and the services' registration and release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/gmRand.h"
#include "platform/plDebug.h"
#include "script/engine/erScriptPlayer.h"
#include "script/engine/erServiceNames.h"
#include "script/engine/erServiceNative.h"
#include "tests/support/writers/stages/aykAssembler.h"
#include "tests/support/writers/stages/aykScripts.h"
#include "tests/support/writers/common/regionBytes.h"
#include "tests/support/harness/uiFrameEnv.h"

namespace {

using namespace er::script;
using ayk::Asm;
using ayk::I;
using ayk::M;

// Plays small in-memory scripts through CScriptPlayer and watches what reaches its services. Place
// binds a script to a new player; a test then calls Setup, registers services and starts an event,
// in that order, because a player that is not ready refuses both services and events. The test
// services append their calls and phases to this shared log, so order and number can be compared
// as one list. Tests clear it just before the part they check, as StartEvent can already log
// calls.
std::vector<std::string> gLog;

// A service that answers commands 0 and 2 with a set result and logs its
// calls and phases; items it holds report released one a step.
class LogService : public CService {
 public:
  // Only the address and length of slots_ go to the base here; the array itself is initialised
  // after the base constructor has returned.
  LogService(const char* tag, uint32_t family, uint32_t number, const char* name = nullptr)
      : CService(family, number, name, Table{slots_, 3}), tag_(tag) {}

  // Logs the first argument, not the command number, so commands 0 and 2 look alike in the log.
  // The onCall hook runs before the result is returned, still inside the native call.
  ER_VM_RESULT Answer(ER_VM_ARGS& args) {
    gLog.push_back(tag_ + " call " + std::to_string(args.U(0)));
    if (onCall) onCall(this);
    return result;
  }
  void PreUpdate() override { gLog.push_back(tag_ + " pre"); }
  // The base Update has to run as well: it carries a pending release forward, and without it a
  // releasing service would stay linked.
  void Update() override {
    gLog.push_back(tag_ + " update");
    CService::Update();
  }
  void PostUpdate() override { gLog.push_back(tag_ + " post"); }
  void Draw() override { gLog.push_back(tag_ + " draw"); }
  Step CurrentStep() const { return step_; }

  ER_VM_RESULT result = ER_VM_CONTINUE;
  int items = 0;
  void (*onCall)(LogService*) = nullptr;

 protected:
  void ReleaseItems() override { gLog.push_back(tag_ + " release items"); }
  // With two items the first sweep leaves one and reports false, the second reports true. With
  // none it reports true at once.
  bool SweepItems() override {
    if (items > 0) --items;
    return items == 0;
  }

 private:
  // The index is the command number. Slot 1 stays empty so that tests can call a command inside
  // the table that nobody answers.
  Command slots_[3] = {Cmd(&LogService::Answer), nullptr, Cmd(&LogService::Answer)};
  std::string tag_;
};

// Has no commands, only a name to be found by, and counts how often its items are cleared.
class SimpleLogService : public CSimpleService {
 public:
  SimpleLogService() : CSimpleService(0xFF, 0x02, kServiceFileName, Table{nullptr, 0}) {}
  int cleared = 0;

 protected:
  void ClearItems() override { ++cleared; }
};

// Opens the handle counter to the test, so that the wrap past the largest value is reached without
// four billion calls.
class TestPlayer : public CScriptPlayer {
 public:
  void SetLastHandle(uint32_t h) { nextHandle_ = h; }
};

class ScriptPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(uitest::heapAndTasksStart(1u << 20, 16));
    plDebugCaptureBegin();
    gLog.clear();
  }
  // The player goes before the image whose bytes it was given, and both go before the heap stops.
  void TearDown() override {
    player.reset();
    image.reset();
    plDebugCaptureEnd();
    uitest::heapAndTasksStop();
  }
  // Accepts damaged bytes too, since it is Setup that judges the image. Each call makes a new
  // player, so no flags, threads or handles are left from the one before.
  void Place(const std::vector<uint8_t>& bytes) {
    image = std::make_unique<RegionBytes>(bytes);
    player = std::make_unique<TestPlayer>();
    player->SetImage(image->as<ER_AYK_HEADER>(), image->size(), "CUTSCENE/SCENE01/SCRIPT.AYK");
  }
  void Frame() {
    player->PreUpdate();
    player->Update();
    player->PostUpdate();
    player->Draw();
  }
  uint32_t Global(uint32_t g) { return player->Machine().globals[g]; }
  uint32_t Threads() { return erVmThreadCount(&player->Machine()); }

  std::unique_ptr<RegionBytes> image;
  std::unique_ptr<TestPlayer> player;
};

TEST_F(ScriptPlayerTest, HandshakeStartsAtOnceAndTheStopEventEndsTheScript) {
  Place(ayk::handshakeScript());
  ASSERT_TRUE(player->Setup());
  EXPECT_EQ(player->Flags(), kPlayerBound | kPlayerReady);
  CServiceNative native;
  ASSERT_TRUE(native.Register(player.get()));
  gmRandSeed = 1;
  // A separate copy of the seed is advanced by the same generator. This gives both the value the
  // script should find in register 0 and the seed its one draw should leave behind.
  uint32_t seed = 1;
  const uint32_t random = erNativeRandom32(seed);

  player->StartEvent(kScriptEventStart);
  EXPECT_EQ(Global(0), kScriptEventStart);
  EXPECT_EQ(Global(1), 1u) << "the first slice ran at once";
  EXPECT_EQ(gmRandSeed, seed) << "the native call drew its random";
  EXPECT_TRUE(player->Flags() & kPlayerBusy);
  ASSERT_EQ(Threads(), 1u);
  EXPECT_EQ(erVmFirstThread(&player->Machine())->reg[0], random);

  // Five frames are well short of the wait of 30, so the start thread is still alive when the stop
  // event arrives. A count of 1 after that event therefore means one thread replaced the other.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Threads(), 1u) << "the start thread waits its 30 frames";
  player->StartEvent(kScriptEventStop);
  EXPECT_EQ(Threads(), 1u) << "the stop thread's SOLO removed the start thread";
  EXPECT_EQ(Global(2), 0u);
  EXPECT_TRUE(player->Flags() & kPlayerBusy);
  Frame();
  EXPECT_EQ(Global(2), 1u);
  EXPECT_EQ(Threads(), 0u);
  EXPECT_FALSE(player->Flags() & kPlayerBusy) << "the end hook clears busy";
  player->Release();
  EXPECT_TRUE(player->IsReleased());
  EXPECT_FALSE(player->IsReady());
}

TEST_F(ScriptPlayerTest, ABadImageLeavesThePlayerUnbound) {
  std::vector<uint8_t> bad = ayk::handshakeScript();
  bad[0] = 'X';
  Place(bad);
  EXPECT_FALSE(player->Setup());
  EXPECT_TRUE(player->IsReleased());
  // A refused service must also stay out of the player's list, hence the second check on the link.
  LogService service("s", 0xFF, 0x05);
  EXPECT_FALSE(service.Register(player.get()));
  EXPECT_FALSE(service.IsLinked());
  player->StartEvent(kScriptEventStart);
  EXPECT_EQ(Threads(), 0u);
  EXPECT_EQ(player->Flags(), 0u);

  const std::vector<uint8_t> whole = ayk::handshakeScript();
  // Lengths too short for a whole script, the empty image included; Setup has to refuse them by
  // size.
  for (size_t size : {0, 3, 35}) {
    Place(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_FALSE(player->Setup()) << size << " bytes";
  }

  std::vector<uint8_t> header = ayk::handshakeScript();
  header[24] = 0xFF;  // global data size beyond the image
  Place(header);
  plDebugCaptureBegin();
  EXPECT_FALSE(player->Setup());
  const std::string debug = plDebugCaptureEnd();
  EXPECT_NE(debug.find("CUTSCENE/SCENE01/SCRIPT.AYK: global data beyond the image"), std::string::npos)
      << debug;
}

TEST_F(ScriptPlayerTest, ASecondSetupOnTheSameImageGivesTheSameGlobals) {
  Place(ayk::handshakeScript());
  ASSERT_TRUE(player->Setup());
  player->StartEvent(kScriptEventStart);
  // Taken after the first Setup, so a second one that moved the position again would show up as a
  // difference.
  const uint32_t word5 = image->as<ER_AYK_HEADER>()->data.pos;
  ASSERT_TRUE(player->Setup());
  EXPECT_EQ(Threads(), 0u);
  EXPECT_EQ(image->as<ER_AYK_HEADER>()->data.pos, word5);
  // The first run's StartEvent had put the event number in word 0; finding the magic there again
  // shows that Setup restored the word.
  EXPECT_EQ(Global(0), kErAykMagic);
  EXPECT_EQ(Global(1), 0u) << "the handshake words start at 0 again";
  EXPECT_EQ(Global(5), word5);
}

TEST_F(ScriptPlayerTest, DispatchAsksServicesInOrderUntilAResultBelowSix) {
  Place(ayk::handshakeScript());
  ASSERT_TRUE(player->Setup());
  LogService first("first", 0xFF, 0x05), second("second", 0xFF, 0x05);
  ASSERT_TRUE(first.Register(player.get()));
  ASSERT_TRUE(second.Register(player.get()));
  // The second service passes every call on, so its result never comes back. If the first gives 5,
  // one call is logged and 5 returned; if it gives 6, both are asked and the answer is 0. A 0 from
  // the first still counts as an answer, which the single log entry shows.
  second.result = 9;
  for (ER_VM_RESULT r : {0, 1, 2, 4, 5, 6, 7}) {
    gLog.clear();
    first.result = r;
    uint32_t words[1] = {0};
    ER_VM_ARGS args{words, 1, &player->Machine()};
    const ER_VM_RESULT got = player->Dispatch(0xFF050000, args);
    const bool passedOn = r >= 6;
    EXPECT_EQ(gLog.size(), passedOn ? 2u : 1u) << r;
    EXPECT_EQ(got, passedOn ? 0 : r) << "nobody answering gives 0";
  }
}

TEST_F(ScriptPlayerTest, ServicesAnswerTheirOwnFamilyNumberAndFilledSlots) {
  Asm a;
  a.L("main").PUSH(I(7)).NATIVE(I(0xFF050001)).MOV(M(10), I(1)).END();
  Place(a.image({.entry = "main", .G = 36, .Z = 4060}));
  ASSERT_TRUE(player->Setup());
  // The second differs from the first only in family and the third only in number, so a match on
  // just one of the two would pick the wrong service.
  LogService engine("engine", 0xFF, 0x05), game("game", 0xEF, 0x05), other("other", 0xFF, 0x06);
  for (LogService* s : {&engine, &game, &other}) {
    ASSERT_TRUE(s->Register(player.get()));
    // Any answer gives 4, which sets it apart from the 0 that means nobody answered.
    s->result = 4;
  }
  player->StartEvent(kScriptEventStart);
  EXPECT_TRUE(gLog.empty()) << "an empty slot is answered by nobody";
  EXPECT_EQ(Global(10), 1u) << "and the thread continues";
  // An id holds the family in its top byte, the number in the next and the command in the low 16
  // bits: 0xFF050002 is family 0xFF, number 0x05, command 2. Commands 3 and 0xFFFF lie past the
  // three slots and must be turned away by the table's length.
  const struct {
    uint32_t id;
    const char* answeredBy;
  } cases[] = {
      {0xFF050000, "engine call 0"}, {0xEF050000, "game call 0"}, {0xFF050002, "engine call 0"},
      {0xEF050001, nullptr},         {0xFF050003, nullptr},       {0xFF060002, "other call 0"},
      {0xFE050000, nullptr},         {0xFF070000, nullptr},       {0xFF05FFFF, nullptr},
  };
  for (const auto& c : cases) {
    gLog.clear();
    uint32_t words[1] = {0};
    ER_VM_ARGS args{words, 1, &player->Machine()};
    EXPECT_EQ(player->Dispatch(c.id, args), c.answeredBy ? 4 : 0) << std::hex << c.id;
    EXPECT_EQ(gLog, c.answeredBy ? std::vector<std::string>{c.answeredBy} : std::vector<std::string>{})
        << std::hex << c.id;
  }
  engine.Release();
  gLog.clear();
  uint32_t words[1] = {0};
  ER_VM_ARGS args{words, 1, &player->Machine()};
  EXPECT_EQ(player->Dispatch(0xFF050000, args), 0) << "a service that is not ready answers nothing";
}

TEST_F(ScriptPlayerTest, HandlesAreNeverZero) {
  Place(ayk::handshakeScript());
  ASSERT_TRUE(player->Setup());
  EXPECT_EQ(player->NewHandle(), 1u);
  EXPECT_EQ(player->NewHandle(), 2u);
  // From 0xFFFFFFFE the next handle is 0xFFFFFFFF; the one after would wrap to 0, which is
  // skipped, giving 1.
  player->SetLastHandle(0xFFFFFFFEu);
  EXPECT_EQ(player->NewHandle(), 0xFFFFFFFFu);
  EXPECT_EQ(player->NewHandle(), 1u);
  ASSERT_TRUE(player->Setup());
  EXPECT_EQ(player->NewHandle(), 1u) << "Setup starts the handles again";
}

TEST_F(ScriptPlayerTest, ServicesAreFoundByTheVeryNamePointer) {
  Place(ayk::handshakeScript());
  ASSERT_TRUE(player->Setup());
  CServiceNative native;
  SimpleLogService file;
  LogService action("action", 0xFF, 0x04, kServiceActionName);
  for (CService* s : std::initializer_list<CService*>{&native, &file, &action}) ASSERT_TRUE(s->Register(player.get()));
  EXPECT_EQ(player->FindService(kServiceFileName), &file);
  EXPECT_EQ(player->FindService(kServiceActionName), &action);
  // The string keeps its characters at an address of its own, where a second literal might share
  // storage with the constant and match by accident.
  const std::string copy = "er::script::CServiceFile";
  EXPECT_EQ(player->FindService(copy.c_str()), nullptr) << "names are compared by pointer";
  EXPECT_EQ(player->FindService(nullptr), nullptr) << "the native service has no name";
  EXPECT_EQ(player->FindService(kServiceModelName), nullptr);
  action.Release();
  EXPECT_EQ(player->FindService(kServiceActionName), nullptr) << "a releasing service is not found";
}

TEST_F(ScriptPlayerTest, FramePhasesRunInOrderAndStopForSuspendAndHide) {
  Asm a;
  // The argument is pushed once, outside the loop, yet each pass logs a 1, so the native call
  // leaves its argument on the stack. WAIT 1 makes it one call a frame.
  a.L("main").PUSH(I(1)).L("loop").NATIVE(I(0xFF050000)).WAIT(I(1)).JMP("loop");
  Place(a.image({.entry = "main", .G = 36, .Z = 4060}));
  ASSERT_TRUE(player->Setup());
  LogService s1("s1", 0xFF, 0x05), s2("s2", 0xEF, 0x05);
  ASSERT_TRUE(s1.Register(player.get()));
  ASSERT_TRUE(s2.Register(player.get()));
  player->StartEvent(kScriptEventStart);
  // Drops the call already logged by the slice that StartEvent runs at once.
  gLog.clear();
  Frame();
  // The script runs inside the player's Update, before the services' own updates, so a command
  // given in a frame is seen by the service's update in that same frame.
  const std::vector<std::string> all = {"s1 pre",    "s2 pre",  "s1 call 1", "s1 update", "s2 update",
                                        "s1 post",   "s2 post", "s1 draw",   "s2 draw"};
  EXPECT_EQ(gLog, all);
  gLog.clear();
  // Suspending stops the script and the pre and post phases, while update and draw go on. Hiding,
  // tested next, leaves out only the draw.
  player->SetFlags(kPlayerSuspend, true);
  Frame();
  EXPECT_EQ(gLog, (std::vector<std::string>{"s1 update", "s2 update", "s1 draw", "s2 draw"}));
  gLog.clear();
  player->SetFlags(kPlayerSuspend, false);
  player->SetFlags(kPlayerHide, true);
  Frame();
  EXPECT_EQ(gLog, (std::vector<std::string>{"s1 pre", "s2 pre", "s1 call 1", "s1 update", "s2 update",
                                            "s1 post", "s2 post"}));
  // Registering again moves a service to the tail.
  ASSERT_TRUE(s1.Register(player.get()));
  gLog.clear();
  player->Update();
  EXPECT_EQ(gLog, (std::vector<std::string>{"s1 call 1", "s2 update", "s1 update"}));
}

TEST_F(ScriptPlayerTest, ServicesReleaseThroughTheirStepOrAtOnce) {
  Place(ayk::handshakeScript());
  ASSERT_TRUE(player->Setup());
  LogService stepped("stepped", 0xFF, 0x05);
  SimpleLogService simple;
  ASSERT_TRUE(stepped.Register(player.get()));
  ASSERT_TRUE(simple.Register(player.get()));
  EXPECT_EQ(stepped.Flags(), kServiceRegistered | kServiceReady);
  // Release asks for the items' release at once, but the service leaves only when a sweep finds
  // none: the first Update takes the count from 2 to 1, the second to 0.
  stepped.items = 2;
  gLog.clear();
  stepped.Release();
  EXPECT_EQ(gLog, std::vector<std::string>{"stepped release items"});
  EXPECT_FALSE(stepped.IsReady());
  EXPECT_FALSE(stepped.IsReleased()) << "its items are still being released";
  player->Update();
  EXPECT_TRUE(stepped.IsLinked());
  player->Update();
  EXPECT_TRUE(stepped.IsReleased());
  EXPECT_FALSE(stepped.IsLinked());
  EXPECT_EQ(stepped.CurrentStep(), nullptr);

  simple.Release();
  EXPECT_EQ(simple.cleared, 1);
  EXPECT_TRUE(simple.IsReleased());
  EXPECT_FALSE(simple.IsLinked()) << "a simple service leaves at once";

  // Registering a ready service releases it first.
  ASSERT_TRUE(stepped.Register(player.get()));
  // One item is still held, yet the service is ready again straight after Register, without an
  // Update in between to sweep it.
  stepped.items = 1;
  gLog.clear();
  ASSERT_TRUE(stepped.Register(player.get()));
  EXPECT_EQ(gLog, std::vector<std::string>{"stepped release items"});
  EXPECT_TRUE(stepped.IsReady());

  player->Release();
  LogService late("late", 0xFF, 0x05);
  EXPECT_FALSE(late.Register(player.get())) << "the player is not ready";
}

TEST_F(ScriptPlayerTest, ThePlayerIsNotReleasedFromInsideANativeCall) {
  Asm a;
  // Global 10 is written only if the thread survives the call, so a 1 there shows that the refused
  // release left the script running.
  a.L("main").PUSH(I(0)).NATIVE(I(0xFF050000)).MOV(M(10), I(1)).END();
  Place(a.image({.entry = "main", .G = 36, .Z = 4060}));
  ASSERT_TRUE(player->Setup());
  LogService s("s", 0xFF, 0x05);
  ASSERT_TRUE(s.Register(player.get()));
  // onCall is a plain function pointer, so the lambda can capture nothing and reaches the player
  // through the service it is passed.
  s.onCall = [](LogService* self) {
    self->Player()->Release();
    self->Player()->StartEvent(kScriptEventStop);
  };
  plDebugCaptureBegin();
  player->StartEvent(kScriptEventStart);
  const std::string debug = plDebugCaptureEnd();
  EXPECT_TRUE(player->IsReady());
  EXPECT_EQ(Global(10), 1u);
  EXPECT_NE(debug.find("Release refused inside a native call"), std::string::npos) << debug;
  EXPECT_NE(debug.find("StartEvent refused inside a native call"), std::string::npos) << debug;
}

}  // namespace
