// A boss fight's pad input, searched for and replayed. The game runs the
// same way from the same state and the same pad, so a copy of the running
// game (a fork of the run's child) is a checkpoint of the fight: the search
// keeps copies parked at checkpoints every few seconds of the fight, and the
// run goes on from the newest with the plan. When the lead goes down, the
// newest checkpoint plays again with a stretch of other input laid over the
// plan (stand, walk or jump either way, short or long); when every stretch
// tried from there also ends with the lead down, the checkpoint before it
// tries its own, and so on back (depth first, a bounded number of copies
// parked, the oldest given up first; the first, at the fight's start, is
// kept). The run that clears the act writes what its pad sent on each frame
// of play from the stage start, with the lead's place and the hits left
// every 500 frames, to a small text file; a test replays that file, frame by
// frame of play, and a replay that leaves the recorded fight stops with one
// line saying where.
//
// Each parked copy waits on its own pipe, within a bound of wall time; the
// run that ends (down, a win, or given up) writes one message to the pipe of
// the newest parked copy (a win: to the first, which then replays the win
// itself, so the run's own events show it). A fork with another thread live
// would copy locks that thread holds: the render thread is stopped for each
// fork and started again straight after it.
#pragma once
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/kyThread.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plInput.h"
#include "shell/gsApp.h"
#include "tests/app/gsBossStageRun.h"

namespace padsearch {

// ---- the copies ----

// The threads of this process.
inline int threadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

inline void renderStop() {
  if (kyRenderThreadId() == 0 || kyThreadHasEnded(&kyRenderThread)) return;
  kyThreadSignal(&kyRenderThread);
  kyThreadJoin(&kyRenderThread);
}

inline void renderStart() {
  if (kyRenderThreadId() == 0 || !kyThreadHasEnded(&kyRenderThread)) return;
  kyThreadClose(&kyRenderThread);
  kyRenderThreadIdSet(kyThreadCreate(&kyRenderThread, gsRenderThreadMain, nullptr, 2, 0, 0x10000, "DRAW_THREAD"));
}

// ---- the recording ----

// Where the run stood on a frame of play: the lead's place and the hits the
// boss has left (-1: no boss).
struct Check {
  uint64_t frame = 0;
  float x = 0.0f, y = 0.0f;
  int32_t hits = -1;
};
inline constexpr uint64_t kCheckEvery = 500;

struct Recording {
  std::vector<uint16_t> pad;  // what the pad sent on frame of play i + 1
  std::vector<Check> checks;
};

// The file: comment lines (#), "frames N", runs of frames "pad COUNT HEX",
// and "check FRAME X Y HITS".
inline bool recordingWrite(const std::string& path, const Recording& r, const std::string& about) {
  std::ofstream f(path, std::ios::trunc);
  if (!f) return false;
  f << "# " << about << "\n";
  f << "frames " << r.pad.size() << "\n";
  for (size_t i = 0; i < r.pad.size();) {
    size_t n = 1;
    while (i + n < r.pad.size() && r.pad[i + n] == r.pad[i]) ++n;
    char t[40];
    std::snprintf(t, sizeof t, "pad %zu %x\n", n, unsigned(r.pad[i]));
    f << t;
    i += n;
  }
  for (const Check& c : r.checks) {
    char t[100];
    std::snprintf(t, sizeof t, "check %llu %.3f %.3f %d\n", static_cast<unsigned long long>(c.frame), double(c.x),
                  double(c.y), int(c.hits));
    f << t;
  }
  return bool(f);
}

// Reads a recording; false with one line in *error naming what was wrong.
inline bool recordingRead(const std::string& path, Recording* r, std::string* error) {
  std::ifstream f(path);
  if (!f) {
    *error = path + ": cannot be read";
    return false;
  }
  *r = Recording{};
  uint64_t frames = 0;
  std::string line;
  int lineNo = 0;
  auto bad = [&](const std::string& what) {
    *error = path + ":" + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(f, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "frames") {
      if (!(in >> frames) || frames > 1000000) return bad("a frame count out of range");
    } else if (word == "pad") {
      uint64_t n = 0;
      unsigned buttons = 0;
      if (!(in >> n >> std::hex >> buttons) || n == 0 || buttons > 0xFFFF || r->pad.size() + n > frames)
        return bad("a run of frames out of range");
      r->pad.insert(r->pad.end(), n, uint16_t(buttons));
    } else if (word == "check") {
      Check c;
      unsigned long long at = 0;
      if (!(in >> at >> c.x >> c.y >> c.hits) || at == 0 || at > frames) return bad("a check out of range");
      c.frame = at;
      r->checks.push_back(c);
    } else {
      return bad("an unknown line");
    }
  }
  if (r->pad.size() != frames) return bad("the runs of frames do not add up to the frame count");
  return true;
}

inline Check checkNow(uint64_t frame, const GM_PLY_WORK* p, int32_t hits) {
  return Check{frame, p->obj.pos.x, p->obj.pos.y, hits};
}

// ---- the replay ----

// Presses what the recording says on each frame of play; past its end the
// pad is idle. At each check the run must stand where the recording did:
// else it records where it left the fight and closes.
struct Replay {
  Recording rec;
  std::string error;
  bool left = false;
  std::function<int32_t()> hits;

  void step(BossPad& pad, const GM_PLY_WORK* p, uint64_t frame) {
    pad.jumpFrames = 0;
    pad.buttons = frame >= 1 && frame <= rec.pad.size() ? rec.pad[frame - 1] : 0;
    if (left) return;
    for (const Check& c : rec.checks) {
      if (c.frame != frame) continue;
      const Check now = checkNow(frame, p, hits ? hits() : -1);
      if (std::fabs(now.x - c.x) <= 0.5f && std::fabs(now.y - c.y) <= 0.5f && now.hits == c.hits) continue;
      char t[200];
      std::snprintf(t, sizeof t, "the replay left the recorded fight at frame %llu: lead at %.1f,%.1f with %d hits left, recorded %.1f,%.1f with %d",
                    static_cast<unsigned long long>(frame), double(now.x), double(now.y), int(now.hits), double(c.x),
                    double(c.y), int(c.hits));
      left = true;
      bossRecord(t);
      gsAppCloseRequest();
    }
  }
};

// A plan that replays the recording at `path` (a file that cannot be read:
// the run records why and closes at once).
inline std::function<void(BossPad&, GM_PLY_WORK*)> replayPlan(const std::string& path, std::function<int32_t()> hits) {
  auto r = std::make_shared<Replay>();
  r->hits = std::move(hits);
  if (!recordingRead(path, &r->rec, &r->error)) r->left = true;
  return [r](BossPad& pad, GM_PLY_WORK* p) {
    if (!r->error.empty()) {
      bossRecordOnce("no recording: " + r->error);
      gsAppCloseRequest();
      return;
    }
    r->step(pad, p, gBossPlayFrames);
  };
}

// ---- the search ----

// Input laid over the plan from a checkpoint: for `frames` frames the pad
// sends `buttons` in place of the plan's, a jump pressing A afresh in the
// first of them and holding it through the rise.
struct Stretch {
  uint64_t from = 0;
  int32_t frames = 0;  // 0: the plan alone
  uint16_t buttons = 0;
  bool jump = false;
};

enum Message : int32_t { kFail = 1, kWin = 2, kQuit = 3 };
struct Note {
  int32_t kind = 0;
  uint64_t frame = 0;  // a fail: the frame the lead went down in
  int32_t hits = -1;
};

struct Search {
  // The plan, whether a checkpoint may be taken now (the lead in play in the
  // fight), whether the run has failed (the lead down) or won (the act
  // cleared), and the hits left (for the checks).
  std::function<void(BossPad&, GM_PLY_WORK*)> plan;
  std::function<bool(const GM_PLY_WORK*)> mayKeep;
  std::function<bool(const GM_PLY_WORK*)> failed;
  std::function<bool()> won;
  std::function<int32_t()> hits;
  // What counts as getting on in the fight (a hit, a sequence): a run that
  // has not for `stall` frames of play counts as failed.
  std::function<int32_t()> progress;
  // What the lead ran into (for the search's own trace, KY_SEARCH_SAY).
  std::function<std::string(const GM_PLY_WORK*)> describe;
  std::string path, about;
  int32_t spacing = 90;  // frames of play between checkpoints
  int32_t tries = 7;     // the plan and six stretches
  size_t keep = 40;      // parked copies besides the first
  std::chrono::seconds limit{3000};
  // Frames of play without a hit after which a run counts as failed.
  uint64_t stall = 4000;
  uint32_t seed = 0;  // changes the order stretches are tried in

  // What this process plays and has played.
  Recording rec;
  BossPad shadow;  // the plan's own pad (its last press, its jump's hold)
  Stretch current;
  uint64_t lastKept = 0;
  uint64_t lastHitAt = 0;
  int32_t lastHits = -1;
  std::vector<int> up;  // the pipes of the parked copies this run came from, oldest first
  std::vector<int> upDepth;  // and their depths (the first's is 0)
  std::vector<uint64_t> upFrame;  // and the frames they were kept at
  int depth = 0;
  pid_t first = 0;  // the first copy's process
  pid_t runner = 0;  // and the test's, which waits on it
  // Checkpoints still to pass before this run branches again: a run that
  // plays a stretch plays the plan alone through the next few, so a fall
  // no stretch there avoids goes back at once to where it branched.
  int32_t plain = 0;
  int32_t plainAfterBranch = 3;
  // Shared by every copy: the deepest checkpoint given up so far, and the
  // fewest hits left a run has come to.
  int* givenUp = nullptr;
  // Also shared: the branch each checkpoint plays now (by depth), and the
  // branches this run came down. A run that is no longer on the branches
  // played (its checkpoint has moved on to another) ends at once.
  static constexpr int kBranchDepth = 8192;
  int* branch = nullptr;
  std::vector<int> mine;
  bool onBranch() const {
    for (size_t k = 0; branch && k < mine.size() && k < size_t(kBranchDepth); ++k)
      if (branch[k + 1] != mine[k]) return false;
    return true;
  }
  bool root = true, searching = false, done = false, replaying = false;
  Recording winner;
  std::chrono::steady_clock::time_point until{};
  // Figures (kept by the first copy).
  uint64_t forks = 0, fails = 0;

  void step(BossPad& pad, GM_PLY_WORK* p) {
    const uint64_t frame = gBossPlayFrames;
    if (replaying) return replayStep(pad, p, frame);
    if (searching && !done) {
      const int32_t h = hits();
      const int32_t g = progress();
      if (frame % 500 == 0)
        say("frame " + std::to_string(frame) + " hits " + std::to_string(h) + " state " + std::to_string(p->state) +
            " depth " + std::to_string(depth) + (gBossTrace ? " | " + gBossTrace() : std::string()));
      if (g != lastHits) {
        lastHits = g;
        lastHitAt = frame;
        // The furthest any run has come so far is kept beside the
        // recording (a search to go on from).
        if (givenUp && h >= 0 && h < givenUp[1]) {
          givenUp[1] = h;
          recordingWrite(path + ".best", rec,
                         about + ": the furthest so far, " + std::to_string(h) + " hits left at frame " + std::to_string(frame));
        }
      }
      if (won()) return win(frame);
      if (frame % 100 == 0 && !root && (kill(first, 0) != 0 || !onBranch())) _exit(0);  // the search was stopped
      if (h >= 0 && frame - lastHitAt > stall) stalled(frame, h);
      if (failed(p)) {
        if (describe) say("down at " + std::to_string(frame) + ": " + describe(p));
        finish(Note{kFail, frame, h});
      }
      if (frame % 100 == 0 && std::chrono::steady_clock::now() >= until) finish(Note{kFail, frame, h});
      if (frame >= lastKept + uint64_t(spacing) && frame >= current.from + uint64_t(current.frames) && mayKeep(p))
        keepHere(frame);
      if (replaying) return replayStep(pad, p, frame);
    } else if (!searching && !done && mayKeep(p)) {
      searching = true;
      signal(SIGPIPE, SIG_IGN);
      first = getpid();
      runner = getppid();
      void* m = mmap(nullptr, (3 + kBranchDepth) * sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
      givenUp = m == MAP_FAILED ? nullptr : static_cast<int*>(m);
      if (givenUp) {
        givenUp[2] = 0;  // branches made
        branch = givenUp + 3;
        givenUp[0] = 0;
        givenUp[1] = hits();
      }
      until = std::chrono::steady_clock::now() + limit;
      lastHits = progress();
      lastHitAt = frame;
      keepHere(frame);
      if (replaying) return replayStep(pad, p, frame);
    }
    play(pad, p, frame);
  }

 private:
  void play(BossPad& pad, GM_PLY_WORK* p, uint64_t frame) {
    shadow.buttons = 0;
    plan(shadow, p);
    if (current.frames > 0 && frame >= current.from && frame < current.from + uint64_t(current.frames)) {
      shadow.buttons = current.buttons;
      shadow.jumpFrames = 0;
      if (current.jump && frame - current.from < 30) shadow.buttons |= kPlPadA;
    }
    if (shadow.jumpFrames > 0) {
      shadow.buttons |= kPlPadA;
      --shadow.jumpFrames;
    }
    const uint16_t sent = shadow.buttons;
    shadow.last = sent;
    pad.buttons = sent;
    pad.jumpFrames = 0;
    if (rec.pad.size() < frame - 1) rec.pad.resize(frame - 1, 0);
    rec.pad.push_back(sent);
    if (frame % kCheckEvery == 0) rec.checks.push_back(checkNow(frame, p, hits()));
  }

  void replayStep(BossPad& pad, GM_PLY_WORK* p, uint64_t frame) {
    pad.jumpFrames = 0;
    pad.buttons = frame >= 1 && frame <= winner.pad.size() ? winner.pad[frame - 1] : 0;
    for (const Check& c : winner.checks)
      if (c.frame == frame) {
        const Check now = checkNow(frame, p, hits());
        if (std::fabs(now.x - c.x) > 0.5f || std::fabs(now.y - c.y) > 0.5f || now.hits != c.hits)
          bossRecordOnce("the search's own replay left the won fight at frame " + std::to_string(frame));
      }
  }

  // The stretches tried from a checkpoint, the plan alone first; the others
  // in an order that changes from one checkpoint to the next.
  Stretch alternative(int32_t i, uint64_t frame) const {
    if (i == 0) return Stretch{frame, 0, 0, false};
    static const uint16_t kWays[3] = {0, kPlPadLeft, kPlPadRight};
    const uint32_t mix = (uint32_t(frame / uint64_t(spacing)) + seed * 7919u) * 2654435761u;
    static const int32_t kLengths[3] = {20, 50, 100};
    const int32_t k = int32_t((uint32_t(i - 1) * 7u + (mix >> 7)) % 18u);
    return Stretch{frame, kLengths[k / 6], kWays[k % 3], (k / 3) % 2 == 1};
  }

  static void say(const std::string& what) {
    static const auto t0 = std::chrono::steady_clock::now();
    if (std::getenv("KY_SEARCH_SAY"))
      std::fprintf(stderr, "[search %d %.1fs] %s\n", int(getpid()),
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), what.c_str());
  }
  void send(int fd, const Note& n) {
    say("send " + std::to_string(n.kind) + " at " + std::to_string(n.frame) + " depth " + std::to_string(depth));
    ssize_t w = 0;
    do w = write(fd, &n, sizeof n);
    while (w < 0 && errno == EINTR);
  }

  // The run ends: a fail goes to the newest parked copy; in the first copy
  // (nothing parked) the search gives up and the plan plays on.
  void finish(const Note& n) {
    if (up.empty()) {
      done = true;
      bossRecord("the search gave up at frame " + std::to_string(n.frame));
      return;
    }
    // The newest parked copy that has not been given up.
    size_t to = up.size() - 1;
    while (to > 0 && givenUp && upDepth[to] <= *givenUp) --to;
    send(up[to], n);
    _exit(0);
  }

  // No hit for long: what the plan lacks lies anywhere since the last hit,
  // so the run goes back to a checkpoint picked at random since then (the
  // ones kept after it are given up).
  void stalled(uint64_t frame, int32_t h) {
    std::vector<size_t> since;
    for (size_t i = 1; i < up.size(); ++i)
      if (upFrame[i] > lastHitAt && (!givenUp || upDepth[i] > *givenUp)) since.push_back(i);
    if (since.empty()) return finish(Note{kFail, frame, h});
    const size_t to = since[(uint32_t(frame) * 2654435761u ^ uint32_t(getpid())) % since.size()];
    for (size_t i = to + 1; i < up.size(); ++i) send(up[i], Note{kQuit, frame, -1});
    send(up[to], Note{kFail, frame, h});
    _exit(0);
  }

  void win(uint64_t frame) {
    winner = rec;
    const bool ok = recordingWrite(path, rec, about + " (" + std::to_string(rec.pad.size()) + " frames of play)");
    if (up.empty()) {
      done = true;
      bossRecord(ok ? "the search's run won at once" : "the recording could not be written");
      return;
    }
    for (size_t i = 1; i < up.size(); ++i) send(up[i], Note{kQuit, frame, -1});
    send(up[0], Note{ok ? kWin : kFail, frame, hits()});
    _exit(0);
  }

  // A checkpoint here: this process parks and plays each stretch in a copy
  // of itself, one after the other, until one wins or all fail.
  void keepHere(uint64_t frame) {
    lastKept = frame;
    int fds[2];
    if (pipe(fds) != 0) return;
    uint64_t reach = 0;
    const int32_t n = plain > 0 ? 1 : tries;
    if (plain > 0) --plain;
    for (int32_t i = 0; i < n; ++i) {
      renderStop();
      if (threadCount() != 1) {
        renderStart();
        break;
      }
      const int id = givenUp ? ++givenUp[2] : 0;
      if (branch && depth + 1 < kBranchDepth) branch[depth + 1] = id;
      const pid_t pid = fork();
      if (pid == 0) {
        mine.push_back(id);
        // A copy outlives the copy it came from once that is given up (the
        // program's forks end with their parent).
        prctl(PR_SET_PDEATHSIG, 0);
        close(fds[0]);
        up.push_back(fds[1]);
        upDepth.push_back(depth);
        upFrame.push_back(frame);
        root = false;
        ++depth;
        gBossPlayBudget = 0;
        current = alternative(i, frame);
        if (i > 0) plain = plainAfterBranch;
        // A copy never closes the run (nor writes what a close writes).
        gBossCloseOn.clear();
        // Bound the parked copies: the oldest but the first is given up.
        if (up.size() > keep + 1) {
          send(up[1], Note{kQuit, frame, -1});
          if (givenUp) *givenUp = std::max(*givenUp, upDepth[1]);
          close(up[1]);
          up.erase(up.begin() + 1);
          upDepth.erase(upDepth.begin() + 1);
          upFrame.erase(upFrame.begin() + 1);
        }
        renderStart();
        say("copy " + std::to_string(i) + " from " + std::to_string(frame) + " depth " + std::to_string(depth));
        return;
      }
      renderStart();
      if (pid < 0) break;
      ++forks;
      const Note n = wait(fds[0], pid);
      if (n.kind == kQuit) _exit(0);
      if (n.kind == kWin) {
        // The first copy replays the win itself; any other passes it on.
        if (!root) {
          send(up[0], n);
          _exit(0);
        }
        std::string error;
        if (!recordingRead(path, &winner, &error)) {
          bossRecord("the won run's recording cannot be read back: " + error);
          break;
        }
        bossRecord("the search won: " + std::to_string(forks) + " copies, " + std::to_string(fails) + " fails");
        close(fds[0]);
        close(fds[1]);
        replaying = true;
        done = true;
        return;
      }
      ++fails;
      reach = std::max(reach, n.frame);
      if (std::chrono::steady_clock::now() >= until) break;
    }
    close(fds[0]);
    close(fds[1]);
    if (root) {
      done = true;
      bossRecord("the search found no win (furthest frame " + std::to_string(reach) + ")");
      return;
    }
    finish(Note{kFail, reach, -1});
  }

  // The next message on the pipe, within the search's bound; a copy that
  // ended without one (a crash) counts as a fail; the bound passed, a quit.
  Note wait(int fd, pid_t child) {
    bool childGone = false;
    for (;;) {
      pollfd pf{fd, POLLIN, 0};
      const int r = poll(&pf, 1, 250);
      if (r == 1) {
        Note n;
        ssize_t got = 0;
        do got = read(fd, &n, sizeof n);
        while (got < 0 && errno == EINTR);
        if (got == sizeof n) {
          if (n.kind == kFail && !childGone) {
            // Its run has ended; a copy kept below it that was not given up
            // in time ends here.
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
          }
          return n;
        }
      }
      if (r < 0 && errno != EINTR) return Note{kFail, 0, -1};
      if (!childGone) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) childGone = true;
      } else if (r == 0) {
        // Gone with nothing written: what it ran into counts as a fail.
        if (!root) return Note{kFail, 0, -1};
      }
      while (root && waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      if (!root && (kill(first, 0) != 0 || !onBranch())) _exit(0);  // the search was stopped
      if (root && getppid() != runner) _exit(1);
      if (std::chrono::steady_clock::now() >= until) {
        if (!childGone) kill(child, SIGKILL);
        return Note{root ? kFail : kQuit, 0, -1};
      }
    }
  }
};

}  // namespace padsearch
