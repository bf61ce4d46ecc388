// The boss test world, shared by every boss's tests. It is the gimmick test
// world (tests/support/worlds/gmGmkWorld.h: the real stage start on a synthetic
// stage, the hit pass, camera, manual clock, recorders, players) with the
// bosses installed as the program installs them: the bosses' slots of the
// stage, game, gimmick and player hooks and the bosses' rows of the type
// table.
//
// A boss stage starts with bossStage(stage, archive): the archive (built
// with tests/support/writers/stages/bossArchiveWriter.h) is written as the stage's boss
// archive, so the stage loader loads it and the stage's own set-up binds it
// (stage 11 registers the models and binds its rows into slots 1913 to
// 1921, as gmBossStageRes says). Drawing runs every frame, headless too:
// node tables and motion-ended bits are real.
//
// Frames: tick() runs one game frame and then the recorders, the trace and
// the digest; runUntil(pred, max) ticks until pred holds and, when it never
// does, fails with the trace of the last frames and the recent events.
//
// Recorders (events(), eventCount(); each "<what> <values>", with the frame):
//   trophy <event>                    the achievement event (trophy hook)
//   mark <player> 0x<marks>           gsStageMarks changed (stage-kind marks)
//   score <slot> <+delta>             a player's score changed
//   cue <name> / music <name>         a cue started (names with "_sng_" are
//                                     songs); "music change" when the stage
//                                     song changes (a crossfade: the synthetic
//                                     stages load no music package, whose
//                                     players alone would record the song)
//   limit <type> 0x<flags> <b6> <b7> <b8> <b9>   a camera-limit object was
//                                     asked for (opening, closing or slide)
//   zoom <upper> <lower> / cammode 0x<bits> / track <mode>   the camera
//                                     manager's zoom targets (what
//                                     gmCameraSetZoomTarget writes), range
//                                     bits (0x20, 0x40) and lock mode changed
//   row load <n> / row release <n> / boss fn <n>   the stage hooks' boss
//                                     slot (mid-stage rows, other calls)
//
// Trace: each frame one line, "f<frame>" then every live zone-boss part
// ("<type>:s<part state> h<hit count> e<event bits>") and the columns a test
// adds with traceColumn(name, read) (a boss's own state, hit points, life,
// timers). Two runs are compared by trace() and digests() (the players'
// per-frame digest of tests/support/worlds/plyDigest.h, which covers both random
// sequences and kyRand); tests seed with seed().
//
// Scripted players: form() sets a player's state and flags; attack() and
// touch() put the player's attack or body box against a boss box from a
// side so that the real hit pass calls the boss's callbacks (boxes are
// registered in the player's post and tested in the next frame's pass:
// the hit lands within two ticks); press() holds pad buttons.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/kyRand.h"
#include "game/bosses/final/gmBossFinalLight.h"
#include "game/bosses/common/parts/gmBossPart.h"
#include "game/bosses/wiring/gmBossPlyHooks.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/wiring/gmBossGmkHooks.h"
#include "game/bosses/wiring/gmBossStageHooks.h"
#include "game/bosses/wiring/gmBossTypes.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmGameHooks.h"
#include "game/manager/flow/gmHooksFill.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjTypeTable.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageLoad.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/base/gmPlyHooks.h"
#include "platform/plAudio.h"
#include "shell/gsSysHooks.h"
#include "shell/gsUser.h"
#include "tests/support/worlds/gmGmkWorld.h"
#include "tests/support/worlds/plyDigest.h"

namespace bosstest {

// From which side a player's box meets a boss box (y grows downward: above
// is the smaller y).
enum class BossSide { Above, Below, Left, Right };

// What form() sets on a player; a false flag is cleared.
struct PlyForm {
  int32_t state = -1;     // -1 keeps the state
  bool super = false;     // super form (status 0x4000)
  bool carried = false;   // carried by the other player (status 0x400)
  bool tornado = false;   // carried by the tornado (mode 0x80000)
  bool coop = false;      // in the co-op hold (mode 0x400)
  bool airborne = false;  // in the air (movement 0x10, ground bit cleared)
};

struct BossEvent {
  int32_t frame;
  std::string text;
};

class BossWorld;
inline BossWorld* gBossWorld = nullptr;

class BossWorld : public gmktest::GmkWorld {
 public:
  // Frames of trace and events a failing runUntil shows.
  static constexpr size_t kTraceTail = 16;
  static constexpr size_t kEventTail = 12;

  void SetUp() override {
    GmkWorld::SetUp();
    gBossWorld = this;
    savedStage = gmStageHooks();
    savedGame = gmGameHooks();
    savedGmk = gmGmkHooks();
    savedPly = gmPlyHooks();
    GM_STAGE_HOOKS stage = savedStage;
    gmBossStageHooksFill(&stage);
    bossSlot() = stage.boss;
    stage.boss = recordBossFn;
    gmStageHooksSet(stage);
    GM_GAME_HOOKS game = savedGame;
    gmBossGameHooksFill(&game);
    game.trophyEvent = [](int32_t event) { note("trophy " + std::to_string(event)); };
    gmGameHooksSet(game);
    GM_GMK_HOOKS gmk = savedGmk;
    gmBossGmkHooksFill(&gmk);
    gmGmkHooksSet(gmk);
    GM_PLY_HOOKS plyHooks = savedPly;
    gmBossPlyHooksFill(&plyHooks);
    gmPlyHooksSet(plyHooks);
    // The stage-kind mark reads the lead's flags and the stage through the
    // shell's hooks, as the program's game manager answers them.
    savedSys = gsSysHooks();
    // A fight may mark its stage kind cleared: the marks are the game's, put
    // back as they were when the case ends.
    savedMarks[0] = gsStageMarks[0];
    savedMarks[1] = gsStageMarks[1];
    GS_SYS_HOOKS manager{};
    gmSysHooksFill(&manager);
    GS_SYS_HOOKS sys = savedSys;
    sys.leadPlayerFlags = manager.leadPlayerFlags;
    sys.stageNo = manager.stageNo;
    gsSysSetHooks(sys);
  }
  void TearDown() override {
    // The stage ends while the bosses' hooks are in place (the stage exit
    // releases the boss resources through them).
    if (started) end();
    gsSysSetHooks(savedSys);
    gsStageMarks[0] = savedMarks[0];
    gsStageMarks[1] = savedMarks[1];
    gmPlyHooksSet(savedPly);
    gmGmkHooksSet(savedGmk);
    gmGameHooksSet(savedGame);
    gmStageHooksSet(savedStage);
    gBossWorld = nullptr;
    GmkWorld::TearDown();
  }

  // The stage started with `archive` as its boss archive (none: the plain
  // one), the bosses' rows and the recorders installed (trace columns of an
  // earlier stage dropped), the models built.
  // archiveStage: the stage whose boss archive path takes it (a mid-stage
  // row loads the model list of its row's stage: row 0 stage 3's, 1 stage
  // 7's, 2 stage 11's, 3 stage 15's, 4 stage 16's); -1 the stage itself.
  void bossStage(int stage, const std::vector<uint8_t>& archive = {}, int archiveStage = -1) {
    if (started) end();
    columns_.clear();
    stageFiles.clear();
    if (!archive.empty()) {
      const int at = archiveStage < 0 ? stage : archiveStage;
      const char* path = bossArchivePath(at);
      ASSERT_NE(path, nullptr) << "stage " << at << " loads no boss archive";
      stageFiles.emplace_back(path, archive);
    }
    for (const auto& f : extraFiles) stageFiles.push_back(f);
    begin(stage);
    stageFiles.clear();
    if (!started) return;
    gmBossTypesRegister();
    limitRecorders();
    for (int i = 0; i < 400 && gmModelSetBuild() != 1; ++i) step();
    ASSERT_EQ(gmModelSetBuild(), 1);
    restartRecorders();
  }
  // Further files the next bossStage puts in place of the stage's plain
  // ones (by load-list path), e.g. the model archives of a boss's sets.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extraFiles;
  // The path of the stage's boss archive in its load list; null for none.
  static const char* bossArchivePath(int stage) {
    const GM_LOAD_LIST& l = gmStageLists(stage).models;
    for (int32_t i = 0; i < l.count; ++i)
      if (l.desc[i].onLoaded == gmLoadOnBoss) return l.desc[i].path;
    return nullptr;
  }
  // Model i of the boss model set; null outside it.
  static GM_MODEL* bossModel(int32_t i) {
    int32_t n = 0;
    GM_MODEL* set = gmBossModelSet(&n);
    return set && i >= 0 && i < n ? &set[i] : nullptr;
  }

  // Both random sequences and kyRand seeded.
  static void seed(uint32_t game, uint32_t crt) {
    gmRandSeed = game;
    gmRand2Seed = game;
    kySrand(crt);
  }

  // --- frames ---
  void tick() {
    // The lead's flags as its frame publishes them, while its steps are off.
    if (ply[0] && !ply[0]->obj.main) gmLeadPlayerFlags = ply[0]->status;
    step();
    // A player that died this frame is gone from its slot (and freed): the
    // world follows the slots, so a fight that kills a player fails its
    // checks rather than reading freed memory.
    for (int s = 0; s < 2; ++s) ply[s] = gmPlyOfSlot(s);
    ++frameNo;
    record();
    traceRow();
    digest_.push_back(plytest::plyFrameDigest(digest_.empty() ? 0 : digest_.back(), ply[0], ply[1]));
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  // Ticks until pred holds (checked before each tick); false, with a failure
  // that shows the trace, when it has not held after maxFrames ticks.
  bool runUntil(const std::function<bool()>& pred, int maxFrames, const std::string& what = "") {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) return true;
      tick();
    }
    if (pred()) return true;
    ADD_FAILURE() << "runUntil(" << what << ") did not hold within " << maxFrames << " frames\n" << traceTail();
    return false;
  }
  // The last frames of the trace and the recent events.
  std::string traceTail() const {
    std::ostringstream s;
    s << "trace:\n";
    const size_t from = trace_.size() > kTraceTail ? trace_.size() - kTraceTail : 0;
    for (size_t i = from; i < trace_.size(); ++i) s << "  " << trace_[i] << "\n";
    s << "events:\n";
    const size_t efrom = events_.size() > kEventTail ? events_.size() - kEventTail : 0;
    for (size_t i = efrom; i < events_.size(); ++i) s << "  f" << events_[i].frame << " " << events_[i].text << "\n";
    return s.str();
  }

  // --- trace ---
  void traceColumn(const std::string& name, std::function<std::string()> read) {
    columns_.push_back({name, std::move(read)});
  }
  const std::vector<std::string>& trace() const { return trace_; }
  const std::vector<uint64_t>& digests() const { return digest_; }
  int32_t frameCount() const { return frameNo; }

  // --- recorders ---
  // The events whose text starts with prefix, in order.
  std::vector<std::string> events(const std::string& prefix = "") const {
    std::vector<std::string> out;
    for (const BossEvent& e : events_)
      if (e.text.rfind(prefix, 0) == 0) out.push_back(e.text);
    return out;
  }
  int eventCount(const std::string& prefix) const { return int(events(prefix).size()); }
  const std::vector<BossEvent>& eventLog() const { return events_; }
  // Recorders, trace, digests and the frame count from now on.
  void restartRecorders() {
    restart();
    frameNo = 0;
    events_.clear();
    trace_.clear();
    digest_.clear();
    audioSeen = 0;
    lastScore[0] = ply[0] ? ply[0]->score : 0;
    lastScore[1] = ply[1] ? ply[1]->score : 0;
    lastMarks[0] = gsStageMarks[0];
    lastMarks[1] = gsStageMarks[1];
    lastCam = gmCameraMgr;
    lastSong = gmMusicStagePlayer;
  }
  static void note(const std::string& text) {
    if (gBossWorld) gBossWorld->events_.push_back({gBossWorld->frameNo, text});
  }

  // --- scripted players ---
  void form(int slot, const PlyForm& f) {
    GM_PLY_WORK* p = ply[slot];
    if (!p) return;
    if (f.state >= 0) {
      p->prevState = p->state;
      p->state = f.state;
    }
    setBit(p->status, kGmPlyStSuper, f.super);
    setBit(p->status, kGmPlyStCarried, f.carried);
    setBit(p->mode, kGmPlyMdTornadoBoxes, f.tornado);
    setBit(p->mode, kGmPlyMdCoopHold, f.coop);
    setBit(p->obj.moveFlags, 0x10u, f.airborne);
    setBit(p->obj.moveFlags, kGmMoveGround, !f.airborne);
  }
  // The player's attack box on, placed against target from `from`.
  bool attack(int slot, const GM_HIT_BOX* target, BossSide from) {
    GM_PLY_WORK* p = ply[slot];
    if (!p || !target) return false;
    gmPlySetAttackBox(p);
    return placeBox(slot, &p->box[kGmPlyBoxAttack], target, from);
  }
  // The player's body box placed against target from `from` (the attack box
  // off), for a boss box that attacks.
  bool touch(int slot, const GM_HIT_BOX* target, BossSide from) {
    GM_PLY_WORK* p = ply[slot];
    if (!p || !target) return false;
    gmPlyAttackBoxOff(p);
    return placeBox(slot, &p->box[kGmPlyBoxBody], target, from);
  }
  // Pad `slot` holds the buttons from the next frame on.
  static void press(int slot, uint16_t buttons) {
    PlPadState pad{};
    pad.buttons = buttons;
    plInputHeadlessSetPad(slot, &pad);
  }

 private:
  struct Column {
    std::string name;
    std::function<std::string()> read;
  };

  static void setBit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

  // Moves the player so that `own` overlaps target by 4 units on the side.
  bool placeBox(int slot, const GM_HIT_BOX* own, const GM_HIT_BOX* target, BossSide from) {
    GM_PLY_WORK* p = ply[slot];
    if (!target->owner) return false;
    int32_t tx, ty, tz, ox, oy, oz;
    uint16_t tw, th, td, ow, oh, od;
    gmHitBoxGetMin(target, &tx, &ty, &tz);
    gmHitBoxGetSize(target, &tw, &th, &td);
    gmHitBoxGetMin(own, &ox, &oy, &oz);
    gmHitBoxGetSize(own, &ow, &oh, &od);
    constexpr float kIn = 4.0f;
    GM_VEC3 at = p->obj.pos;
    const float relX = float(ox) - at.x, relY = float(oy) - at.y;
    const float midX = float(tx) + float(tw) / 2.0f - float(ow) / 2.0f - relX;
    const float midY = float(ty) + float(th) / 2.0f - float(oh) / 2.0f - relY;
    switch (from) {
      case BossSide::Above: at = {midX, float(ty) + kIn - float(oh) - relY, at.z}; break;
      case BossSide::Below: at = {midX, float(ty + th) - kIn - relY, at.z}; break;
      case BossSide::Left: at = {float(tx) + kIn - float(ow) - relX, midY, at.z}; break;
      case BossSide::Right: at = {float(tx + tw) - kIn - relX, midY, at.z}; break;
    }
    p->obj.pos = at;
    p->obj.prevPos = at;
    p->obj.speed = GM_VEC3{};
    return true;
  }

  // --- the bosses' stage slot, recorded ---
  using BossFnSlot = void (*)(GM_BOSS_FN fn);
  static BossFnSlot& bossSlot() {
    static BossFnSlot slot = nullptr;
    return slot;
  }
  static void recordBossFn(GM_BOSS_FN fn) {
    if (fn >= kGmBoss1Load && fn <= kGmBossFinalLoad) {
      note("row load " + std::to_string(int(fn - kGmBoss1Load)));
    } else if (fn >= kGmBoss1Release && fn <= kGmBossFinalRelease) {
      note("row release " + std::to_string(int(fn - kGmBoss1Release)));
    } else {
      note("boss fn " + std::to_string(int(fn)));
    }
    if (bossSlot()) bossSlot()(fn);
  }

  // --- camera-limit spawns, recorded at their create functions ---
  static GM_OBJ_CREATE* limitCreates() {
    static GM_OBJ_CREATE creates[kGmObjTypeCount] = {};
    return creates;
  }
  static GM_OBJ_WORK* recordLimit(GM_EVT_REC* rec, float x, float y, int32_t extra) {
    if (!rec) return nullptr;
    char b[96];
    std::snprintf(b, sizeof b, "limit %u 0x%x %d %d %d %d", unsigned(rec->type), unsigned(rec->flags),
                  int(int8_t(rec->param[0])), int(int8_t(rec->param[1])), int(rec->param[2]), int(rec->param[3]));
    note(b);
    const GM_OBJ_CREATE create = limitCreates()[rec->type];
    return create ? create(rec, x, y, extra) : nullptr;
  }
  static void limitRecorders() {
    const uint16_t types[] = {kGmGmkCloseWaitType, kGmGmkCloseWaitType2, kGmGmkCloseType,
                              kGmGmkCloseTypeCampaign, kGmGmkCloseSlideType, kGmGmkOpenWaitType,
                              kGmGmkOpenWaitType2, kGmGmkOpenType, kGmGmkOpenTypeCampaign};
    for (uint16_t t : types) {
      const GM_OBJ_CREATE create = gmObjTypeCreate(t);
      if (!create || create == recordLimit) continue;
      limitCreates()[t] = create;
      const GM_OBJ_TYPE_REG row{t, recordLimit, 0};
      gmObjTypeRegister(gmObjTypeTable[t].family, &row, 1);
    }
  }

  // The per-frame recorders.
  void record() {
    // Only the lines recorded since the last frame (a copy of the whole
    // record each frame grows with the run).
    const std::vector<std::string> audio = plAudioRecordSince(audioSeen);
    audioSeen += audio.size();
    const std::string op = "playerStart ";
    for (const std::string& line : audio) {
      if (line.rfind(op, 0) != 0) continue;
      const std::string::size_type at = line.find(' ', op.size());
      if (at == std::string::npos) continue;
      const std::string name = line.substr(at + 1);
      note((name.find("_sng_") != std::string::npos ? "music " : "cue ") + name);
    }
    // Without the music package the song players make no sound to record: a
    // song change shows as the crossfade's swap of the stage song player.
    if (gmMusicStagePlayer != lastSong) {
      if (lastSong) note("music change");
      lastSong = gmMusicStagePlayer;
    }
    for (int s = 0; s < 2; ++s) {
      if (ply[s] && ply[s]->score != lastScore[s]) {
        note("score " + std::to_string(s) + " +" + std::to_string(ply[s]->score - lastScore[s]));
        lastScore[s] = ply[s]->score;
      }
      if (gsStageMarks[s] != lastMarks[s]) {
        char b[32];
        std::snprintf(b, sizeof b, "mark %d 0x%x", s, unsigned(gsStageMarks[s]));
        note(b);
        lastMarks[s] = gsStageMarks[s];
      }
    }
    const GM_CAMERA_MGR& c = gmCameraMgr;
    if (c.rangeTargetUpper != lastCam.rangeTargetUpper || c.rangeTargetLower != lastCam.rangeTargetLower) {
      note("zoom " + gmktest::gmkFmt(c.rangeTargetUpper) + " " + gmktest::gmkFmt(c.rangeTargetLower));
    }
    constexpr uint32_t kModeBits = kGmCamMgrRange | kGmCamMgrRangeFollows;
    if ((c.flags & kModeBits) != (lastCam.flags & kModeBits)) {
      char b[32];
      std::snprintf(b, sizeof b, "cammode 0x%x", unsigned(c.flags & kModeBits));
      note(b);
    }
    if (c.lockMode != lastCam.lockMode) note("track " + std::to_string(c.lockMode));
    lastCam = c;
  }

  void traceRow() {
    std::string row = "f";
    row += std::to_string(frameNo);
    for (GM_OBJ_WORK* o = gmObjList(); o; o = o->next) {
      GM_BOSS_WORK* w = gmBossPartOf(o);
      if (!w) continue;
      char b[64];
      std::snprintf(b, sizeof b, " %d:s%d h%d e%x", w->so.rec ? int(w->so.rec->type) : -1, int(w->states.current),
                    int(w->hitCount), unsigned(w->eventBits));
      row += b;
    }
    for (const Column& c : columns_) row += " " + c.name + "=" + c.read();
    trace_.push_back(row);
  }

  GM_STAGE_HOOKS savedStage{};
  GM_GAME_HOOKS savedGame{};
  GM_GMK_HOOKS savedGmk{};
  GM_PLY_HOOKS savedPly{};
  GS_SYS_HOOKS savedSys{};
  uint16_t savedMarks[2] = {};
  std::vector<BossEvent> events_;
  std::vector<std::string> trace_;
  std::vector<uint64_t> digest_;
  std::vector<Column> columns_;
  int32_t frameNo = 0;
  size_t audioSeen = 0;
  int32_t lastScore[2] = {};
  uint16_t lastMarks[2] = {};
  GM_CAMERA_MGR lastCam{};
  GS_SND_BANK* lastSong = nullptr;
};

}  // namespace bosstest
