// The audio kit: every operation in the record, the status sequences of
// players, loads and binds (default and scripted), the silent output's
// pacing, and the device falling back to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/plAudio.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr PlAudioFsConfig kFs = {0, 16, 16, 2, 16, 0, 16, 16, 256};
constexpr PlAudioRendererConfig kFormat = {48000, 128, 100, 2};

class AudioKit : public ::testing::Test {
 protected:
  fs::path root;
  std::vector<uint8_t> work;
  PlAudio* audio = nullptr;

  void SetUp() override {
    char tmpl[] = "/tmp/plAudioTestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    plDataRootSet(root.c_str());
    plClockSetManual(true);
    plAudioSetBackend(PlAudioBackend::Headless);
    work.assign(plAudioFsWorkSize(kFs), 0);
    ASSERT_TRUE(plAudioInit(kFs, work.data(), static_cast<uint32_t>(work.size())));
    audio = plAudioCreate("test", nullptr);
    ASSERT_NE(audio, nullptr);
  }
  void TearDown() override {
    plAudioDestroy(audio);
    plAudioTerm();
    plAudioRecordEnd();
    plAudioScriptClear();
    plAudioSetBackend(PlAudioBackend::Auto);
    plClockSetManual(false);
    plDataRootSet(nullptr);
    fs::remove_all(root);
  }

  void write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The file server reads, then the kit looks.
  static void step() {
    plFileServerStep();
    plAudioServerStep();
  }

  // A loaded cue sheet attached, holding a short one-shot "SE_JUMP".
  PlCueSheet* attachedSheet() {
    write("SOUND/SE.CSB", csbToneSheet({"SE_JUMP"}, false));
    PlCueSheet* s = plCueSheetCreate();
    plCueSheetLoadFile(s, nullptr, "SOUND/SE.CSB");
    step();
    EXPECT_EQ(plCueSheetStatus(s), kPlLoadComplete);
    plAudioAttach(audio, s);
    return s;
  }
};

TEST_F(AudioKit, EveryOperationIsInTheRecord) {
  plAudioRecordBegin();
  PlPlayer* p = plPlayerCreate(audio);
  PlCueSheet* s = plCueSheetCreate();
  PlBinder* b = plBinderCreate();
  const std::string P = plAudioName(p), S = plAudioName(s), B = plAudioName(b), A = plAudioName(audio);
  std::vector<char> bindWork(plBindWorkSize(b, "SOUND/M.CPK"));
  plCueSheetLoadFile(s, nullptr, "SOUND/M.CSB");
  const int32_t id = plBindPackage(b, "SOUND/M.CPK", bindWork.data(), static_cast<uint32_t>(bindWork.size()));
  ASSERT_GE(id, 0);
  plCueSheetSetStreamBinder(s, b);
  plAudioAttach(audio, s);
  plPlayerSetCueName(p, "BGM");
  plPlayerSetCueId(p, 7);
  plPlayerStart(p);
  plPlayerPause(p);
  plPlayerResume(p);
  plPlayerSetVolume(p, 0.25f);
  plPlayerSetControl(p, "Speed", 0.5f);
  EXPECT_EQ(plPlayerControl(p, "Speed"), 0.5f);
  EXPECT_EQ(plPlayerControl(p, "Pitch"), 0.0f);
  plPlayerUpdate(p);
  plPlayerStop(p);
  plPlayerStopNow(p);
  plPlayerResetParams(p);
  EXPECT_EQ(plPlayerControl(p, "Speed"), 0.0f);  // the parameters' reset drops the controls
  plPlayerResetCue(p);
  plAudioStopAllVoices(audio);
  plAudioServerStep();
  plAudioDetach(audio, s);
  plUnbind(id);
  plCueSheetRelease(s);
  plCueSheetDestroy(s);
  plBinderDestroy(b);
  plAudioStop(audio);
  plPlayerDestroy(p);
  const std::vector<std::string> want = {
      "playerCreate " + P + " " + A,
      "cueSheetCreate " + S,
      "binderCreate " + B,
      "cueSheetLoad " + S + " SOUND/M.CSB",
      "bindPackage " + B + " SOUND/M.CPK id " + std::to_string(id),
      "cueSheetSetStreamBinder " + S + " " + B,
      "audioAttach " + A + " " + S,
      "playerSetCueName " + P + " BGM",
      "playerSetCueId " + P + " 7",
      "playerStart " + P + " #7",
      "playerPause " + P,
      "playerResume " + P,
      "playerSetVolume " + P + " 0.25",
      "playerSetControl " + P + " Speed 0.5",
      "playerUpdate " + P,
      "playerStop " + P,
      "playerStopNow " + P,
      "playerResetParams " + P,
      "playerResetCue " + P,
      "audioStopAllVoices " + A,
      "serverStep",
      "audioDetach " + A + " " + S,
      "unbind " + B + " id " + std::to_string(id),
      "cueSheetRelease " + S,
      "cueSheetDestroy " + S,
      "binderDestroy " + B,
      "audioStop " + A,
      "playerDestroy " + P,
  };
  // A reader that has seen all but the last two lines gets just those.
  EXPECT_EQ(plAudioRecordSince(want.size() - 2), std::vector<std::string>(want.end() - 2, want.end()));
  EXPECT_TRUE(plAudioRecordSince(want.size()).empty());
  EXPECT_TRUE(plAudioRecordSince(want.size() + 5).empty());
  EXPECT_EQ(plAudioRecordEnd(), want);
}

TEST_F(AudioKit, PlayersRunThroughTheirStatuses) {
  PlCueSheet* sheet = attachedSheet();
  PlPlayer* p = plPlayerCreate(audio);

  // Nothing to play: no cue, then a cue with no loaded sheet behind it.
  EXPECT_EQ(plPlayerStart(p), -1);
  plAudioDetach(audio, sheet);
  plPlayerSetCueName(p, "SE_JUMP");
  EXPECT_EQ(plPlayerStart(p), -1);
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerStopped);
  plAudioAttach(audio, sheet);

  // Unscripted, with no renderer to mix it: a short sound is preparing,
  // playing for a step, then ended.
  EXPECT_GT(plPlayerStart(p), 0);
  std::vector<int32_t> seen = {plPlayerStatus(p)};
  for (int i = 0; i < 3; ++i) {
    plAudioServerStep();
    seen.push_back(plPlayerStatus(p));
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 3}));

  // Scripted, with a pause that holds the sequence where it is.
  plAudioScriptCue("SE_JUMP", {kPlPlayerPreparing, kPlPlayerPlaying, kPlPlayerPlaying, kPlPlayerError});
  plPlayerStart(p);
  plAudioServerStep();
  plPlayerPause(p);
  plAudioServerStep();
  plAudioServerStep();
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerPlaying);
  EXPECT_TRUE(plPlayerIsPaused(p));
  plPlayerResume(p);
  plAudioServerStep();
  plAudioServerStep();
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerError);

  // Stopping, and the audio object stopping every voice.
  plPlayerStart(p);
  plPlayerStop(p);
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerStopped);
  plAudioScriptCue("SE_JUMP", {kPlPlayerPlaying});
  plPlayerStart(p);
  plPlayerPause(p);
  plAudioStopAllVoices(audio);
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerStopped);
  EXPECT_FALSE(plPlayerIsPaused(p));
  plPlayerStart(p);
  plAudioStop(audio);
  EXPECT_EQ(plAudioGetStatus(audio), PlAudioStatus::Stopping);
  plAudioServerStep();
  EXPECT_EQ(plAudioGetStatus(audio), PlAudioStatus::Stopped);
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerStopped);

  // The reset calls: parameters, then the cue.
  plPlayerSetVolume(p, 0.5f);
  plPlayerResetParams(p);
  EXPECT_EQ(plPlayerInfo(p).volume, 1.0f);
  EXPECT_EQ(plPlayerInfo(p).cue, "SE_JUMP");
  plPlayerResetCue(p);
  EXPECT_EQ(plPlayerInfo(p).cue, "");

  plPlayerDestroy(p);
  plCueSheetDestroy(sheet);
  // A null player is a stopped one that ignores every call.
  plPlayerStart(nullptr);
  EXPECT_EQ(plPlayerStatus(nullptr), kPlPlayerStopped);
}

TEST_F(AudioKit, LoadsAndBindsEndCompleteOrInError) {
  write("SOUND/HAVE.CSB", csbToneSheet({"SE"}));
  write("SOUND/HAVE.CPK", cpkWrite({}));
  struct Case {
    const char* path;
    std::vector<int32_t> script;
    std::vector<int32_t> want;  // after the start, then after each of three steps
  } loads[] = {
      {"SOUND/HAVE.CSB", {}, {1, 2, 2, 2}},
      {"SOUND/NONE.CSB", {}, {1, 3, 3, 3}},
      {"SOUND/../X.CSB", {}, {1, 3, 3, 3}},  // refused path
      {"SOUND/NONE.CSB", {1, 1, 2}, {1, 1, 2, 2}},
  };
  for (const Case& c : loads) {
    plAudioScriptLoad(c.path, c.script);
    PlCueSheet* s = plCueSheetCreate();
    plCueSheetLoadFile(s, nullptr, c.path);
    std::vector<int32_t> seen = {plCueSheetStatus(s)};
    for (int i = 0; i < 3; ++i) {
      step();
      seen.push_back(plCueSheetStatus(s));
    }
    EXPECT_EQ(seen, c.want) << c.path;
    plCueSheetRelease(s);
    EXPECT_EQ(plCueSheetStatus(s), kPlLoadIdle);
    plCueSheetDestroy(s);
    plAudioScriptLoad(c.path, {});
  }

  Case binds[] = {
      {"SOUND/HAVE.CPK", {}, {1, 2, 2, 2}},
      {"SOUND/NONE.CPK", {}, {1, 3, 3, 3}},
      {"SOUND/NONE.CPK", {1, 3}, {1, 3, 3, 3}},
  };
  PlBinder* b = plBinderCreate();
  std::vector<char> bw(plBindWorkSize(b, "x"));
  for (const Case& c : binds) {
    plAudioScriptBind(c.path, c.script);
    const int32_t id = plBindPackage(b, c.path, bw.data(), static_cast<uint32_t>(bw.size()));
    std::vector<int32_t> seen = {plBindStatus(id)};
    for (int i = 0; i < 3; ++i) {
      step();
      seen.push_back(plBindStatus(id));
    }
    EXPECT_EQ(seen, c.want) << c.path;
    plUnbind(id);
    EXPECT_EQ(plBindStatus(id), kPlLoadIdle);
    plAudioScriptBind(c.path, {});
  }
  // Work below the size the kit asks for is refused.
  EXPECT_EQ(plBindPackage(b, "SOUND/HAVE.CPK", bw.data(), static_cast<uint32_t>(bw.size() - 1)), -1);
  plBinderDestroy(b);
}

TEST_F(AudioKit, HeapsFitFirstAndRefuseWhatDoesNotFit) {
  std::vector<uint8_t> block(4096);
  PlAudioHeap* h = plAudioHeapCreate(block.data(), 4096);
  void* a = plAudioHeapAlloc(h, 1000, "a", 8);
  void* b = plAudioHeapAlloc(h, 1000, "b", 256);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 256, 0u);
  EXPECT_EQ(plAudioHeapAlloc(h, 3000, "c", 8), nullptr);
  plAudioHeapFree(h, a);
  EXPECT_EQ(plAudioHeapAlloc(h, 900, "d", 8), a);  // the freed room is found again
  EXPECT_EQ(plAudioHeapBytesInUse(h), 1900u);
  plAudioHeapDestroy(h);
}

// Counts the frames the renderer was asked for.
uint64_t gRendered = 0;
void countPull(void* renderer, float* out, uint32_t frames) {
  plAudioRendererRender(static_cast<PlAudioRenderer*>(renderer), out, frames);
  for (uint32_t i = 0; i < frames * 2; ++i) EXPECT_EQ(out[i], 0.0f);
  gRendered += frames;
}

TEST_F(AudioKit, SilentOutputPullsTenMillisecondChunksAsTheClockPasses) {
  PlAudioRenderer* r = plAudioRendererCreate(kFormat);
  PlAudioOutput* o = plAudioOutputCreate(kFormat);
  ASSERT_EQ(plAudioOutputKindOf(o), PlAudioOutputKind::Silent);
  gRendered = 0;
  plAudioOutputSetCallback(o, countPull, r);
  plAudioOutputStart(o);
  plClockAdvance(plClockFrequency() * 35 / 1000);
  plAudioOutputStep(o);
  EXPECT_EQ(gRendered, 3u * 480u);
  plClockAdvance(plClockFrequency() * 5 / 1000);  // 40 ms: the fourth chunk
  plAudioOutputStep(o);
  EXPECT_EQ(gRendered, 4u * 480u);
  // After a stall of a second, ten chunks and no more; then the clock's pace again.
  plClockAdvance(plClockFrequency());
  plAudioOutputStep(o);
  EXPECT_EQ(gRendered, 14u * 480u);
  plClockAdvance(plClockFrequency() * 10 / 1000);
  plAudioOutputStep(o);
  EXPECT_EQ(gRendered, 15u * 480u);
  // Stopped or unhooked, nothing more is rendered.
  plAudioOutputSetCallback(o, nullptr, nullptr);
  plClockAdvance(plClockFrequency() * 10 / 1000);
  plAudioOutputStep(o);
  EXPECT_EQ(gRendered, 15u * 480u);
  EXPECT_EQ(plAudioOutputFramesPulled(o), 16u * 480u);
  plAudioOutputStop(o);
  plClockAdvance(plClockFrequency());
  plAudioOutputStep(o);
  EXPECT_EQ(plAudioOutputFramesPulled(o), 16u * 480u);
  plAudioOutputDestroy(o);
  plAudioRendererDestroy(r);
}

// Stepped by frames (unpaced runs), the output is silent whatever the engine
// and pulls a 60th of a second per step, the clock standing still or racing:
// a second's samples every 60 steps, at a rate 60 does not divide as well.
TEST_F(AudioKit, AFrameSteppedOutputPullsAFramesSamplesPerStep) {
  plAudioSetBackend(PlAudioBackend::Sdl);
  plAudioSetFrameStepped(true);
  PlAudioRendererConfig odd = kFormat;
  odd.sampleRate = 44110;
  PlAudioOutput* o = plAudioOutputCreate(odd);
  plAudioSetFrameStepped(false);
  plAudioSetBackend(PlAudioBackend::Headless);
  ASSERT_EQ(plAudioOutputKindOf(o), PlAudioOutputKind::Silent);
  plAudioOutputStart(o);
  plAudioOutputStep(o);
  EXPECT_EQ(plAudioOutputFramesPulled(o), 44110u / 60u);
  for (int i = 1; i < 60; ++i) {
    if (i % 2) plClockAdvance(plClockFrequency());  // a stall counts for nothing
    plAudioOutputStep(o);
  }
  EXPECT_EQ(plAudioOutputFramesPulled(o), 44110u);
  plAudioOutputDestroy(o);
}

// The Sdl engine with SDL's audio driver chosen through its environment.
class AudioDevice : public AudioKit {
 protected:
  void useDriver(const char* name) {
    setenv("SDL_AUDIODRIVER", name, 1);
    plAudioSetBackend(PlAudioBackend::Sdl);
  }
  void TearDown() override {
    AudioKit::TearDown();
    unsetenv("SDL_AUDIODRIVER");
  }
};

TEST_F(AudioDevice, AnUnavailableDeviceGivesTheSilentOutput) {
  useDriver("no-such-driver");
  plDebugCaptureBegin();
  PlAudioOutput* o = plAudioOutputCreate(kFormat);
  EXPECT_NE(plDebugCaptureEnd().find("no sound device could be opened"), std::string::npos);
  EXPECT_EQ(plAudioOutputKindOf(o), PlAudioOutputKind::Silent);
  plAudioOutputDestroy(o);
}

// The ALSA library's own complaints (no card, no configuration) never reach
// standard error: the sound layer's one line says what matters.
TEST_F(AudioDevice, TheSoundLibrarysOwnComplaintsAreNotWritten) {
  useDriver("alsa");
  setenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf", 1);  // no configuration: ALSA complains at once
  std::fflush(stderr);
  char path[] = "/tmp/ky_alsa_stderr_XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  const int saved = dup(2);
  dup2(file, 2);
  plDebugCaptureBegin();
  PlAudioOutput* o = plAudioOutputCreate(kFormat);
  const std::string said = plDebugCaptureEnd();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  unsetenv("ALSA_CONFIG_PATH");
  std::ifstream in(path);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  EXPECT_EQ(written.find("ALSA lib"), std::string::npos) << written;
  if (plAudioOutputKindOf(o) == PlAudioOutputKind::Silent)
    EXPECT_NE(said.find("plAudio: no sound device could be opened; the sound goes on silently\n"), std::string::npos)
        << said;
  plAudioOutputDestroy(o);
}

TEST_F(AudioDevice, ALostDeviceGivesWayToTheSilentOutput) {
  useDriver("dummy");
  PlAudioOutput* o = plAudioOutputCreate(kFormat);
  if (plAudioOutputKindOf(o) != PlAudioOutputKind::Device) {
    plAudioOutputDestroy(o);
    GTEST_SKIP() << "SDL has no dummy audio driver here";
  }
  plAudioOutputStart(o);
  plAudioOutputStep(o);
  EXPECT_EQ(plAudioOutputKindOf(o), PlAudioOutputKind::Device);
  plAudioOutputInjectDeviceLoss(o);
  plDebugCaptureBegin();
  plAudioOutputStep(o);
  EXPECT_NE(plDebugCaptureEnd().find("device was lost"), std::string::npos);
  EXPECT_EQ(plAudioOutputKindOf(o), PlAudioOutputKind::Silent);
  const uint64_t before = plAudioOutputFramesPulled(o);
  plClockAdvance(plClockFrequency() * 20 / 1000);
  plAudioOutputStep(o);
  EXPECT_EQ(plAudioOutputFramesPulled(o), before + 2u * 480u);
  plAudioOutputDestroy(o);
}

}  // namespace
