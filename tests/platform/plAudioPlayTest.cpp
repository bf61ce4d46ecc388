// The engine plays the sound banks: cues by name and by id mix their
// elements' PCM times the volumes; stop, pause, volume and the statuses act
// on the voice; sheets attached in order; a child choice under a fixed seed;
// rates, pitch and delay; music streamed from a package; refused sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/plAudio.h"
#include "platform/plClock.h"
#include "platform/plDebug.h"
#include "platform/plFile.h"
#include "platform/plUtfTable.h"
#include "tests/support/writers/media/adxWriter.h"
#include "tests/support/writers/media/cpkWriter.h"
#include "tests/support/writers/media/csbWriter.h"

namespace fs = std::filesystem;

namespace {

using PlayBytes = std::vector<uint8_t>;
using PlayPcm = std::vector<int16_t>;

constexpr PlAudioFsConfig kPlayFs = {0, 16, 16, 2, 16, 0, 16, 16, 256};
// Both the mixer's rate and the default rate of a tone, so a default tone gives one output frame
// per sample and can be compared sample by sample. 10 ms are 480 frames.
constexpr int32_t kRate = 48000;

// An ADX element's file and the PCM it decodes to.
struct Tone {
  AdxFixture f;
  PlayBytes file;
  PlayPcm pcm;  // interleaved, one pass
};

// An ADX frame here decodes to 32 samples per channel, so tone(3, 4) lasts 96 output frames. The
// same arguments give the same tone, which lets a test build it again for comparison. The PCM
// stays at the tone's own rate.
Tone tone(uint32_t frames, uint32_t seed, uint8_t channels = 1, uint32_t rate = kRate) {
  Tone t;
  t.f = {.channels = channels, .rate = rate, .frames = adxRandomFrames(frames, channels, seed)};
  t.file = adxWrite(t.f);
  // The reference decoder takes the frames in the order listed; 0, 1, 2 and so on is a single
  // pass.
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < frames; ++i) order.push_back(i);
  t.pcm = adxReference(t.f, order);
  return t;
}

class AudioPlay : public ::testing::Test {
 protected:
  fs::path root;
  PlayBytes work;
  PlAudioRenderer* renderer = nullptr;
  PlAudio* audio = nullptr;
  // Sheets made by load, refused ones included. The fixture destroys them, so a test that leaves
  // early on an ASSERT still cleans up.
  std::vector<PlCueSheet*> sheets;

  void SetUp() override {
    char tmpl[] = "/tmp/plAudioPlayXXXXXX";
    // mkdtemp writes the real directory name over the X's, so root can be set from tmpl only after
    // this call.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    plDataRootSet(root.c_str());
    // The clock and the backend are chosen before plAudioInit, so the engine starts with no sound
    // device and with time under the test's control.
    plClockSetManual(true);
    plAudioSetBackend(PlAudioBackend::Headless);
    // Ending a capture returns its text. A test that reads the log begins a new one afterwards,
    // which leaves an open capture for TearDown to end.
    plDebugCaptureBegin();
    // Sized from the same configuration that plAudioInit gets; the two must stay in step. The
    // buffer is a member, so it is still there when TearDown calls plAudioTerm.
    work.assign(plAudioFsWorkSize(kPlayFs), 0);
    ASSERT_TRUE(plAudioInit(kPlayFs, work.data(), static_cast<uint32_t>(work.size())));
    renderer = plAudioRendererCreate({kRate, 32, 100, 2});
    audio = plAudioCreate("play", renderer);
    plAudioSeedRandom(1);
  }
  // Goes backwards through what SetUp and load built: sheets before the audio object they are
  // attached to, and the renderer after the audio object that was created on it. The backend,
  // clock and data root are settings of the whole process and are put back for the tests that
  // follow.
  void TearDown() override {
    for (PlCueSheet* s : sheets) plCueSheetDestroy(s);
    plAudioDestroy(audio);
    plAudioTerm();
    plAudioRendererDestroy(renderer);
    plDebugCaptureEnd();
    plAudioSetBackend(PlAudioBackend::Auto);
    plClockSetManual(false);
    plDataRootSet(nullptr);
    fs::remove_all(root);
  }

  void write(const std::string& rel, const PlayBytes& bytes) {
    fs::create_directories((root / rel).parent_path());
    // Opening truncates, so a test may write the same path again. The temporary stream closes at
    // the end of the statement, so the file is complete before a load reads it.
    std::ofstream(root / rel, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Files first, so that data read in this step can be used by the audio server in the same step.
  static void step() {
    plFileServerStep();
    plAudioServerStep();
  }
  // Loads a sheet file: its status once the load is over, the sheet attached when loaded.
  int32_t load(const std::string& rel, const PlayBytes& bytes, PlCueSheet** out = nullptr) {
    write(rel, bytes);
    PlCueSheet* s = plCueSheetCreate();
    // Recorded before the load, so a sheet that is refused gets destroyed too.
    sheets.push_back(s);
    plCueSheetLoadFile(s, nullptr, rel.c_str());
    // At most five steps: a load that never finishes comes back as kPlLoadLoading and fails the
    // caller's check, where an open loop would hang.
    for (int i = 0; i < 5 && plCueSheetStatus(s) == kPlLoadLoading; ++i) step();
    if (plCueSheetStatus(s) == kPlLoadComplete) plAudioAttach(audio, s);
    if (out) *out = s;
    return plCueSheetStatus(s);
  }
  // `frames` stereo frames of the mix, with a server step before each 10 ms.
  std::vector<float> render(uint32_t frames) {
    // Two floats per frame, left then right.
    std::vector<float> out(size_t{frames} * 2);
    // The last block may be short: render(1000) mixes 480, 480 and 40 frames, with three server
    // steps. No step follows the last block, so a voice that ran out in it still reads as playing
    // until the next step.
    for (uint32_t at = 0; at < frames; at += 480) {
      plAudioServerStep();
      plAudioRendererRender(renderer, out.data() + size_t{at} * 2, std::min(480u, frames - at));
    }
    return out;
  }
};

// The stereo mix a mono or stereo PCM block makes at a gain.
std::vector<float> mixOf(const PlayPcm& pcm, int channels, float gain, size_t frames, size_t from = 0) {
  // Starts as silence, so frames past the end of the PCM are expected to be silent: 128 samples
  // compared over 300 frames leave 172 frames of zeros.
  std::vector<float> out(frames * 2, 0.0f);
  for (size_t i = 0; i < frames; ++i) {
    const size_t at = from + i;
    if (at * channels >= pcm.size()) break;
    // 32768 brings a 16-bit sample into the range -1 to 1: 16384 at gain 0.5 becomes 0.25.
    out[2 * i] = pcm[at * channels] * (gain / 32768.0f);
    // The right side takes the last channel. With one channel that is the same sample as the left,
    // with two it is the second.
    out[2 * i + 1] = pcm[at * channels + channels - 1] * (gain / 32768.0f);
  }
  return out;
}

// A tone looped whole `passes` times: its history carries on across the loop.
PlayPcm looped(const Tone& t, int passes) {
  // Three frames and two passes give 0, 1, 2, 0, 1, 2, decoded in one go. Repeating the PCM of a
  // single pass would restart the decoder's history at the join and differ there.
  std::vector<uint32_t> order;
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t i = 0; i < t.f.frames.size(); ++i) order.push_back(i);
  return adxReference(t.f, order);
}

void expectMix(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
  // ASSERT in a helper leaves just the helper. It stops at the first differing sample instead of
  // printing thousands, and the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    // One 16-bit step is about 3e-5, so this tolerance absorbs float rounding but not a sample
    // that is off by one.
    ASSERT_NEAR(got[i], want[i], 1e-6f) << what << " at sample " << i;
  }
}

// Compares exactly, so the faintest sound counts. An empty block counts as silent.
bool silent(const std::vector<float>& v) {
  for (float s : v)
    if (s != 0.0f) return false;
  return true;
}

TEST_F(AudioPlay, ACueByNameOrIdMixesItsElementTimesTheVolumes) {
  const Tone a = tone(4, 1), b = tone(3, 2, 2);
  CsbFixture f;
  f.elements.push_back({.name = "se/a", .rows = {{a.file, false}}});
  f.elements.push_back({.name = "se/b", .rows = {{b.file, false}}});
  csbAddCue(f, "A", 5, "se/a", 800);
  csbAddCue(f, "B", 6, "se/b");
  ASSERT_EQ(load("SOUND/SE.CSB", csbWrite(f)), kPlLoadComplete);
  EXPECT_NE(plDebugCaptureEnd().find("plAudio: cue sheet SOUND/SE.CSB: 2 cues, 4 synths, 2 elements (ADX 2)"),
            std::string::npos);
  // The check above ended the capture that SetUp began, so a new one starts here.
  plDebugCaptureBegin();
  EXPECT_EQ(plAudioCueIdOf(audio, "B"), 6);
  EXPECT_EQ(plAudioCueIdOf(audio, "C"), -1);

  PlPlayer* p = plPlayerCreate(audio);
  plPlayerSetCueName(p, "A");
  plPlayerSetVolume(p, 0.5f);
  EXPECT_GT(plPlayerStart(p), 0);
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerPreparing);
  const std::vector<float> mixed = render(300);
  // The cue's 800 is in thousandths and multiplies with the player's volume: 0.8 × 0.5 = 0.4. The
  // tone is 128 frames long, and the rest of the 300 must be silent.
  expectMix(mixed, mixOf(a.pcm, 1, 0.4f, 300), "cue A");
  expectMix(plAudioRendererLastMixed(renderer, 300), mixed, "the last frames mixed");
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerPlaying);
  // render steps the server before mixing, so the end of the voice is noticed one step later.
  plAudioServerStep();  // its last sample was mixed
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerEnded);

  plPlayerSetCueId(p, 6);
  // The 0.5 was set on the player, which is used again here, so it is put back to full before the
  // second cue.
  plPlayerSetVolume(p, 1.0f);
  EXPECT_GT(plPlayerStart(p), 0);
  expectMix(render(200), mixOf(b.pcm, 2, 1.0f, 200), "cue #6");

  // A name no sheet holds: nothing plays and the player stays stopped.
  PlPlayer* q = plPlayerCreate(audio);
  plPlayerSetCueName(q, "Nowhere");
  EXPECT_EQ(plPlayerStart(q), -1);
  // The first player's 96-frame cue ran out within the 200 frames above, so any sound here would
  // come from the unknown name.
  EXPECT_TRUE(silent(render(100)));
  EXPECT_EQ(plPlayerStatus(q), kPlPlayerStopped);
  plPlayerDestroy(p);
  plPlayerDestroy(q);
}

TEST_F(AudioPlay, StopPauseAndVolumeActOnTheVoice) {
  const Tone a = tone(3, 4);  // 96 frames, looping
  CsbFixture f;
  f.elements.push_back({.name = "loop", .rows = {{a.file, true}}});
  csbAddCue(f, "L", 0, "loop");
  ASSERT_EQ(load("SOUND/L.CSB", csbWrite(f)), kPlLoadComplete);
  // 25 passes of 96 frames are 2400, enough for the 2000 frames compared below.
  const PlayPcm stream = looped(a, 25);
  PlPlayer* p = plPlayerCreate(audio);
  plPlayerSetCueName(p, "L");
  plPlayerStart(p);
  expectMix(render(1000), mixOf(stream, 1, 1.0f, 1000), "looping");
  plPlayerPause(p);
  EXPECT_TRUE(silent(render(500)));
  // A paused player still counts as playing; the silence comes from the voice being held.
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerPlaying);
  plPlayerResume(p);
  plPlayerSetVolume(p, 0.25f);
  // Compared from frame 1000: the 500 frames rendered during the pause must not have moved the
  // voice, and the new volume must hold from the first sample on.
  expectMix(render(1000), mixOf(stream, 1, 0.25f, 1000, 1000), "resumed where it paused, quieter");
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerPlaying);
  plPlayerStop(p);
  EXPECT_EQ(plPlayerStatus(p), kPlPlayerStopped);
  EXPECT_TRUE(silent(render(200)));

  // Every voice of the audio object, at once or at the next step.
  PlPlayer* q = plPlayerCreate(audio);
  plPlayerSetCueName(q, "L");
  // Both ways to stop get the same check. The step after stopAll allows for the one that takes
  // effect at the next step.
  for (auto stopAll : std::vector<std::function<void()>>{[&] { plAudioStopAllVoices(audio); }, [&] { plAudioStop(audio); }}) {
    plPlayerStart(p);
    plPlayerStart(q);
    // Makes sure that something sounds before the stop, or the silence afterwards would prove
    // nothing.
    EXPECT_FALSE(silent(render(100)));
    stopAll();
    plAudioServerStep();
    EXPECT_EQ(plPlayerStatus(p), kPlPlayerStopped);
    EXPECT_EQ(plPlayerStatus(q), kPlPlayerStopped);
    EXPECT_TRUE(silent(render(100)));
  }
  plPlayerDestroy(p);
  plPlayerDestroy(q);
}

TEST_F(AudioPlay, SheetsAreSearchedInAttachmentOrderAndChoicesFollowTheSeed) {
  const Tone a = tone(2, 1), b = tone(2, 2), c = tone(2, 3);
  CsbFixture one, two;
  one.elements.push_back({.name = "a", .rows = {{a.file, false}}});
  csbAddCue(one, "X", 0, "a");
  two.elements.push_back({.name = "b", .rows = {{b.file, false}}});
  two.elements.push_back({.name = "c", .rows = {{c.file, false}}});
  csbAddCue(two, "X", 0, "b");
  csbAddCue(two, "Y", 1, "c");
  // Both sheets hold a cue "X" with id 0 but different elements, so the tone heard tells which
  // sheet answered.
  PlCueSheet *s1 = nullptr, *s2 = nullptr;
  ASSERT_EQ(load("SOUND/ONE.CSB", csbWrite(one), &s1), kPlLoadComplete);
  ASSERT_EQ(load("SOUND/TWO.CSB", csbWrite(two), &s2), kPlLoadComplete);
  PlPlayer* p = plPlayerCreate(audio);
  auto play = [&](const char* cue) {
    plPlayerSetCueName(p, cue);
    EXPECT_GT(plPlayerStart(p), 0) << cue;
    // 64 frames are a whole two-frame tone, so nothing of one play runs on into the next.
    return render(64);
  };
  expectMix(play("X"), mixOf(a.pcm, 1, 1, 64), "X from the first sheet");
  expectMix(play("Y"), mixOf(c.pcm, 1, 1, 64), "Y from the second");
  plAudioDetach(audio, s1);
  expectMix(play("X"), mixOf(b.pcm, 1, 1, 64), "X once the first is detached");

  // A random child: the engine's seed decides the sequence.
  CsbFixture r;
  const Tone tones[] = {tone(1, 10), tone(1, 11), tone(1, 12)};
  for (int i = 0; i < 3; ++i) {
    r.elements.push_back({.name = "t" + std::to_string(i), .rows = {{tones[i].file, false}}});
    r.synths.push_back({.name = "leaf" + std::to_string(i), .links = {"t" + std::to_string(i)}});
  }
  // The cue leads to this synth, which picks one of three leaves with a tone of its own, so the
  // mix reveals the choice.
  r.synths.push_back({.name = "pick", .type = 1, .choice = 3, .links = {"leaf0", "leaf1", "leaf2"}});
  r.cues.push_back({"R", 9, "pick"});
  ASSERT_EQ(load("SOUND/R.CSB", csbWrite(r)), kPlLoadComplete);
  auto picks = [&](uint32_t seed) {
    // Seeds anew on each call, so the sequence depends on the argument and not on the plays before
    // it.
    plAudioSeedRandom(seed);
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
      const std::vector<float> m = play("R");
      for (int t = 0; t < 3; ++t) {
        // Exact comparison works because scaling a 16-bit sample by 1/32768 loses nothing in a
        // float. A mix that matches no tone adds nothing, and the count of 12 below then fails.
        if (m == mixOf(tones[t].pcm, 1, 1, 64)) seen.push_back(t);
      }
    }
    return seen;
  };
  const std::vector<int> first = picks(5);
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(picks(5), first);
  // Guards against a choice that is repeatable just because it picks the same child each time.
  EXPECT_NE(std::count(first.begin(), first.end(), first[0]), 12);
  plPlayerDestroy(p);
}

TEST_F(AudioPlay, RatePitchAndDelayReachTheMix) {
  // At half the mixer's rate, the 64 samples stretch over 128 output frames.
  const Tone slow = tone(2, 6, 1, kRate / 2);
  CsbFixture f;
  f.elements.push_back({.name = "slow", .rows = {{slow.file, false}}});
  f.elements.push_back({.name = "fast", .rows = {{tone(2, 7).file, false}}});
  csbAddCue(f, "Slow", 0, "slow");
  csbAddCue(f, "Up", 1, "fast");
  csbAddCue(f, "Late", 2, "fast");
  // csbAddCue adds two synths per cue, so indexes 3 and 5 are the second synths of "Up" and
  // "Late". Adding a cue before them would shift these numbers.
  f.synths[3].pitch = 1200;  // an octave up
  f.synths[5].delayMs = 10;
  ASSERT_EQ(load("SOUND/R.CSB", csbWrite(f)), kPlLoadComplete);
  PlPlayer* p = plPlayerCreate(audio);
  plPlayerSetCueName(p, "Slow");
  plPlayerStart(p);
  const std::vector<float> m = render(130);
  // A source sample covers two output frames, which are four floats, hence 4 * i for the left
  // side. The loop stops at 63 because the value in between needs sample i + 1, and the last
  // sample is 63.
  for (size_t i = 0; i < 63; ++i) {
    EXPECT_NEAR(m[4 * i], slow.pcm[i] / 32768.0f, 1e-6f) << i;
    EXPECT_NEAR(m[4 * i + 2], (slow.pcm[i] + slow.pcm[i + 1]) / 65536.0f, 1e-6f) << i;  // halfway between
  }
  const Tone fast = tone(2, 7);
  plPlayerSetCueName(p, "Up");
  plPlayerStart(p);
  const std::vector<float> up = render(40);
  // An octave doubles the speed: every second sample is heard, and 64 samples are used up in 32
  // frames.
  for (size_t i = 0; i < 32; ++i) EXPECT_NEAR(up[2 * i], fast.pcm[2 * i] / 32768.0f, 1e-6f) << i;
  plPlayerSetCueName(p, "Late");
  plPlayerStart(p);
  const std::vector<float> late = render(480 + 64);
  // 10 ms are 480 frames, so the first 960 floats must be zero and the tone starts right after
  // them.
  EXPECT_TRUE(silent(std::vector<float>(late.begin(), late.begin() + 480 * 2)));
  expectMix(std::vector<float>(late.begin() + 480 * 2, late.end()), mixOf(fast.pcm, 1, 1, 64), "after 10 ms");
  plPlayerDestroy(p);
}

TEST_F(AudioPlay, MusicStreamsFromItsPackageAndLoops) {
  // The intro and the loop body as a package entry's waveform table.
  // Frames that repeat every 10, so the entry compresses.
  const auto base = adxRandomFrames(10, 2, 21);
  std::vector<std::array<AdxFrame, 2>> frames;
  for (int i = 0; i < 300; ++i) frames.push_back(base[i % 10]);
  // The first 100 frames are the intro, 3200 samples per channel; the other 200 are the body, 6400
  // per pass.
  const AdxFixture intro{.channels = 2, .frames = {frames.begin(), frames.begin() + 100}};
  const AdxFixture body{.channels = 2, .frames = {frames.begin() + 100, frames.end()}};
  const AdxFixture all{.channels = 2, .frames = frames};
  const PlayBytes table = csbWaveTable(0, {{adxWrite(intro), false}, {adxWrite(body), true}});
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < 300; ++i) order.push_back(i);
  for (int pass = 0; pass < 4; ++pass)
    for (uint32_t i = 100; i < 300; ++i) order.push_back(i);
  // Decoded as one run through the intro and five passes of the body, so the history carries over
  // at each join. That gives 35200 frames, more than the 22900 compared.
  const PlayPcm want = adxReference(all, order);
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed entry" : "stored entry");
    CsbFixture f;
    // A streamed element has no rows of its own. Its name is also the path in the package,
    // directory "bgm" and file "song".
    f.elements.push_back({.name = "bgm/song", .streamed = true});
    csbAddCue(f, "Song", 0, "bgm/song");
    write("SOUND/BGM.CPK", cpkWrite({.files = {{.dir = "bgm", .name = "song", .bytes = table, .compress = compressed}}}));
    PlBinder* binder = plBinderCreate();
    PlayBytes bw(plBindWorkSize(binder, "SOUND/BGM.CPK"));
    const int32_t bind = plBindPackage(binder, "SOUND/BGM.CPK", bw.data(), static_cast<uint32_t>(bw.size()));
    PlCueSheet* s = nullptr;
    ASSERT_EQ(load("SOUND/BGM.CSB", csbWrite(f), &s), kPlLoadComplete);
    // The bind was started before the load and is driven by the steps inside load. The message is
    // evaluated only if the check fails, so on success the capture stays open for the log check
    // below.
    ASSERT_EQ(plBindStatus(bind), kPlLoadComplete) << plDebugCaptureEnd();
    // Set before the start, since the streamed entry is looked up through this binder.
    plCueSheetSetStreamBinder(s, binder);
    PlPlayer* p = plPlayerCreate(audio);
    plPlayerSetCueName(p, "Song");
    EXPECT_GT(plPlayerStart(p), 0);
    // Three passes and more, in 10 ms steps: 3200 + 3 × 6400 frames.
    const size_t n = 3200 + 3 * 6400 + 500;
    expectMix(render(static_cast<uint32_t>(n)), mixOf(want, 2, 1.0f, n), "intro and loop");
    EXPECT_EQ(plPlayerStatus(p), kPlPlayerPlaying);
    EXPECT_NE(plDebugCaptureEnd().find("streams \"bgm/song\": ADX, 2 segments, 48000 Hz, 2 channels, loops"),
              std::string::npos);
    plDebugCaptureBegin();
    // The player goes first, then the sheet, and last the binder they stream through. The work
    // buffer is freed at the end of the scope, after the binder.
    plPlayerDestroy(p);
    plCueSheetRelease(s);
    plBinderDestroy(binder);
  }
}

TEST_F(AudioPlay, RefusedSheetsEndInErrorAndPlayNothing) {
  CsbFixture good;
  good.elements.push_back({.name = "a", .rows = {{tone(2, 1).file, false}}});
  csbAddCue(good, "A", 0, "a");
  const PlayBytes bytes = csbWrite(good);
  struct Case {
    const char* what;
    PlayBytes bytes;
    int32_t status;
  } cases[] = {
      {"a good sheet", bytes, kPlLoadComplete},
      {"a masked sheet", [&] {
         PlayBytes b = bytes;
         // Applied to a plain table, unmasking masks it, as the operation undoes itself. The
         // loader must recognise the result and accept it.
         plUtfUnmask(b.data(), b.data(), b.size());
         return b;
       }(), kPlLoadComplete},
      {"text", PlayBytes(100, 's'), kPlLoadError},
      {"cut short", PlayBytes(bytes.begin(), bytes.end() - 1), kPlLoadError},
      {"empty", PlayBytes{}, kPlLoadError},
  };
  PlPlayer* p = plPlayerCreate(audio);
  // Set before any sheet is attached: the name is looked up at each start, so the same player
  // serves all the cases.
  plPlayerSetCueName(p, "A");
  for (const Case& c : cases) {
    PlCueSheet* s = nullptr;
    EXPECT_EQ(load("SOUND/C.CSB", c.bytes, &s), c.status) << c.what;
    // One status decides three things: whether the load succeeds, whether the cue starts and
    // whether it is heard.
    EXPECT_EQ(plPlayerStart(p) > 0, c.status == kPlLoadComplete) << c.what;
    EXPECT_EQ(silent(render(64)), c.status != kPlLoadComplete) << c.what;
    plPlayerStop(p);
    // Without this, a refused case would still find "A" in the good sheet attached before it.
    plAudioDetach(audio, s);
  }
  // Matches just the start of the line, because the reason that follows depends on how the file is
  // broken.
  EXPECT_NE(plDebugCaptureEnd().find("plAudio: cue sheet SOUND/C.CSB refused: cue sheet: @UTF table: "), std::string::npos);
  plDebugCaptureBegin();

  // A refused element plays nothing; its cue still starts and ends.
  CsbFixture f;
  AdxFixture enc{.flags = 9, .frames = adxRandomFrames(2, 1, 1)};
  f.elements.push_back({.name = "enc", .rows = {{adxWrite(enc), false}}});
  // No stream binder is set on this sheet, so the entry cannot be found.
  f.elements.push_back({.name = "far", .streamed = true});
  csbAddCue(f, "E", 0, "enc");
  csbAddCue(f, "F", 1, "far");
  ASSERT_EQ(load("SOUND/E.CSB", csbWrite(f)), kPlLoadComplete);
  for (const char* cue : {"E", "F"}) {
    plPlayerSetCueName(p, cue);
    // The cue itself exists, so the start succeeds; it is the element below it that yields no
    // sound.
    EXPECT_GT(plPlayerStart(p), 0);
    EXPECT_TRUE(silent(render(64)));
    // As with a cue that sounds, the end shows in the status after a further server step.
    plAudioServerStep();
    EXPECT_EQ(plPlayerStatus(p), kPlPlayerEnded) << cue;
  }
  const std::string log = plDebugCaptureEnd();
  EXPECT_NE(log.find("element \"enc\" plays nothing: ADX: encrypted (flags 9): no key"), std::string::npos) << log;
  EXPECT_NE(log.find("element \"far\" plays nothing: not in a bound package"), std::string::npos) << log;
  plDebugCaptureBegin();
  plPlayerDestroy(p);
}

}  // namespace
