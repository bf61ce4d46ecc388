// A look-ahead pilot for the boss runs. The game runs the same way from the
// same state and the same pad, so a copy of the running game (a fork of the
// run's child) shows what the next stretch of play leads to before the run
// plays it. A scout, a copy that plays what the run will play, keeps a
// little ahead of the run and reports over a pipe how far it has come; the
// run waits for it to be far enough ahead. When the scout sees the lead hurt,
// the pilot, a little before that frame, lets copies try stretches of other
// input laid over the plan (stand, walk, jump, each way, at once or a little
// later) and plays the first that keeps the lead unhurt as far as it looks
// (or, with none, the one that keeps it up longest); the plan takes over
// again after it. A plan that gets no further for a long while is likewise
// given a stretch that does, unhurt. The pad is pressed as the plan presses
// it: what a stretch changes is which buttons the pad sends. Every report is
// taken within a bound of wall time; a copy that gives none is killed.
//
// A fork with another thread live would copy locks that thread holds, so the
// render thread is stopped (and joined) for the fork and started again, in
// the run and in each copy, straight after it; the pilot looks ahead only
// when the run's process has no other thread.
#pragma once
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/kyThread.h"
#include "game/player/gmPlyWork.h"
#include "platform/plInput.h"
#include "shell/gsApp.h"
#include "tests/app/gsBossStageRun.h"

namespace lookahead {

// Input laid over the plan: from frame `from` (frames of play) for `frames`
// frames the pad sends `buttons` in place of the plan's; a jump presses A
// afresh in the first of them and holds it through the rise.
struct Stretch {
  uint64_t from = 0;
  int32_t frames = 0;  // 0: the plan alone
  uint16_t buttons = 0;
  bool jump = false;
};

// What a copy saw up to `frame`: the first frames the lead was hurt and
// went down in (-1 for none), how far the fight had come, whether the copy
// has ended. No answer at all: `frame` -1.
struct Outcome {
  int64_t frame = -1;
  int64_t hurtAt = -1;
  int64_t downAt = -1;
  int32_t progress = 0;
  int32_t ended = 0;
  bool answered() const { return frame >= 0; }
  bool unhurt() const { return answered() && hurtAt < 0; }
  // Better for the lead: unhurt, then not down (hurt as late as can be),
  // then down as late as can be.
  bool better(const Outcome& o) const {
    if (answered() != o.answered()) return answered();
    if (unhurt() != o.unhurt()) return unhurt();
    if ((downAt < 0) != (o.downAt < 0)) return downAt < 0;
    if (downAt != o.downAt) return downAt > o.downAt;
    return hurtAt > o.hurtAt;
  }
};

struct Pilot {
  std::function<void(BossPad&, GM_PLY_WORK*)> plan;
  // Whether the pilot looks ahead now (the fight's dangerous part), and
  // whether a copy still plays the fight (it ends when it does not).
  std::function<bool()> active;
  // Whether the lead's change of state from `last` to its state now is a hurt
  // (a hit) or its going down (a life lost).
  std::function<bool(const GM_PLY_WORK*, int32_t last)> hurt;
  std::function<bool(const GM_PLY_WORK*, int32_t last)> down;
  // How far the fight has come (more is further), whether the pilot may now
  // push the plan further, and after how many frames without more it does.
  std::function<int32_t()> progress;
  std::function<bool()> mayPush;
  int32_t stallFrames = 900;
  int32_t horizon = 300;  // frames a copy trying a stretch plays
  int32_t lead = 90;      // how far the scout keeps ahead; a hurt is dodged from this many frames before it
  int32_t parallel = 3;   // copies trying stretches at once
  std::chrono::seconds copyLimit{60};

  // What the run plays.
  Stretch current;
  int64_t knownHurt = -1;  // the frame the scout saw the lead hurt in, playing on as now
  int64_t quietUntil = -1;  // no scout before this frame (a hurt nothing dodges)
  int32_t lastState = -1;
  int32_t best = -1;  // the furthest the fight has come, and when
  uint64_t bestAt = 0;
  uint64_t triedAt = 0;  // the last look for a way further, and the wait before the next
  uint64_t pushGap = 0;
  pid_t scout = 0;
  int scoutFd = -1;
  Outcome scouted;
  // In a copy: where its reports go, the frame it stops at, what it saw.
  int copyFd = -1;
  uint64_t copyEnd = 0;
  bool isScout = false;
  Outcome seen;
  // Figures for the run's trace.
  uint64_t scouts = 0, searches = 0, dodged = 0, undodged = 0, pushed = 0, copies = 0;
  std::vector<std::string> notes;

  void step(BossPad& pad, GM_PLY_WORK* p, uint64_t frame);
  void end() { endScout(); }

 private:
  void apply(BossPad& pad, GM_PLY_WORK* p, uint64_t frame);
  void copyStep(const GM_PLY_WORK* p, int32_t last, uint64_t frame);
  void endScout();
  // Reads the scout's reports; waiting (within the bound) until it is
  // `ahead` frames past `frame` or has ended.
  void hearScout(uint64_t frame, int64_t ahead);
  void search(uint64_t frame);
  void push(uint64_t frame);
  void note(const std::string& what, uint64_t from, const Outcome& o);
  // Starts a copy playing `c` from this frame; in the copy true.
  bool fork1(const Stretch& c, uint64_t frame, uint64_t end, bool scouting, pid_t* pid, int* fd);
  // Each stretch played ahead in a copy from this frame, in batches that
  // stop at the first outcome `enough` accepts. In a copy (true) the caller
  // goes on playing.
  bool tryAhead(const std::vector<Stretch>& tries, uint64_t frame, std::vector<Outcome>* out,
                const std::function<bool(const Outcome&)>& enough);
  std::vector<Stretch> stretches(uint64_t frame, int64_t before) const;
};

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

// Reads one report within the bound; false when none came.
// (A signal only interrupts the wait.)
inline bool readOutcome(int fd, Outcome* o, int waitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd pf{fd, POLLIN, 0};
    const int r = poll(&pf, 1, int(std::max<int64_t>(0, left.count())));
    if (r < 0 && errno == EINTR) continue;
    if (r != 1) return false;
    ssize_t n = 0;
    do n = read(fd, o, sizeof *o);
    while (n < 0 && errno == EINTR);
    return n == sizeof *o;
  }
}

inline void reap(pid_t pid, int fd, bool kill9) {
  if (kill9) kill(pid, SIGKILL);
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
}

inline void Pilot::apply(BossPad& pad, GM_PLY_WORK* p, uint64_t frame) {
  // The plan runs every frame, so what it keeps of the fight stays current.
  plan(pad, p);
  if (current.frames <= 0 || frame < current.from || frame >= current.from + uint64_t(current.frames)) return;
  pad.buttons = current.buttons;
  if (!current.jump) {
    pad.jumpFrames = 0;
  } else if (frame == current.from) {
    pad.jumpFrames = 0;
    pad.jump();
  }
}

inline void Pilot::note(const std::string& what, uint64_t from, const Outcome& o) {
  const Stretch& c = current;
  std::string t = what + " seen from " + std::to_string(from) + ": " + std::to_string(c.frames) + " frames " +
                  (c.buttons & kPlPadLeft ? "left" : c.buttons & kPlPadRight ? "right" : "still") + (c.jump ? " jumping" : "") +
                  " from " + std::to_string(c.from);
  if (o.unhurt()) t += ", unhurt ahead";
  else t += ", hurt at " + std::to_string(o.hurtAt) + (o.downAt >= 0 ? ", down at " + std::to_string(o.downAt) : "");
  notes.push_back(t + ", progress " + std::to_string(o.progress));
}

inline void Pilot::copyStep(const GM_PLY_WORK* p, int32_t last, uint64_t frame) {
  if (last >= 0 && seen.hurtAt < 0 && hurt(p, last)) seen.hurtAt = int64_t(frame);
  if (last >= 0 && seen.downAt < 0 && down(p, last)) seen.downAt = int64_t(frame);
  seen.frame = int64_t(frame);
  seen.progress = progress();
  const bool over = seen.downAt >= 0 || frame >= copyEnd || !active() || (isScout && seen.hurtAt >= 0);
  seen.ended = over;
  if (over || (isScout && frame % 8 == 0)) {
    if (write(copyFd, &seen, sizeof seen) != sizeof seen) _exit(0);
  }
  if (over) _exit(0);
}

inline void Pilot::step(BossPad& pad, GM_PLY_WORK* p, uint64_t frame) {
  const int32_t last = lastState;
  lastState = p->state;
  if (copyFd >= 0) {
    copyStep(p, last, frame);
    return apply(pad, p, frame);
  }
  const int32_t now = progress();
  if (now > best) {
    best = now;
    bestAt = frame;
    pushGap = uint64_t(stallFrames / 2);
  }
  if (!active()) {
    endScout();
    return apply(pad, p, frame);
  }
  const bool standing = p->state != 22 && p->state != 23;
  if (knownHurt < 0 && standing && int64_t(frame) >= quietUntil) {
    if (!scout) {
      pid_t pid = 0;
      int fd = -1;
      if (fork1(current, frame, UINT64_MAX, true, &pid, &fd)) return apply(pad, p, frame);
      scout = pid;
      scoutFd = fd;
      scouted = Outcome{};
      ++scouts;
    }
    hearScout(frame, lead);
    if (scouted.hurtAt >= 0) knownHurt = scouted.hurtAt;
    if (scouted.ended) {
      // Ended at a hurt, or where the fight stops for a while: a new scout
      // starts once the run is past it.
      if (scouted.hurtAt < 0) quietUntil = scouted.frame + 1;
      endScout();
    }
  }
  if (knownHurt >= 0 && int64_t(frame) + lead >= knownHurt && standing) search(frame);
  if (copyFd >= 0) return apply(pad, p, frame);
  if (knownHurt < 0 && scout && frame - bestAt >= uint64_t(stallFrames) && frame - triedAt >= pushGap &&
      mayPush())
    push(frame);
  apply(pad, p, frame);
}

inline void Pilot::endScout() {
  if (!scout) return;
  reap(scout, scoutFd, true);
  scout = 0;
  scoutFd = -1;
}

inline void Pilot::hearScout(uint64_t frame, int64_t ahead) {
  if (!scout) return;
  const auto until = std::chrono::steady_clock::now() + copyLimit;
  for (;;) {
    const bool enough = scouted.ended || scouted.hurtAt >= 0 || scouted.frame >= int64_t(frame) + ahead;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    Outcome o;
    if (!readOutcome(scoutFd, &o, enough ? 0 : int(std::max<int64_t>(0, left.count())))) {
      if (enough) return;
      notes.push_back("the scout gave no report by frame " + std::to_string(frame));
      endScout();
      return;
    }
    scouted = o;
  }
}

inline bool Pilot::fork1(const Stretch& c, uint64_t frame, uint64_t end, bool scouting, pid_t* pid, int* fd) {
  *pid = -1;
  renderStop();
  int fds[2];
  if (threadCount() != 1 || pipe(fds) != 0) {
    renderStart();
    notes.push_back("no copy at frame " + std::to_string(frame) + ": other threads live");
    return false;
  }
  *pid = fork();
  if (*pid == 0) {
    close(fds[0]);
    if (scoutFd >= 0) close(scoutFd);
    scout = 0;
    scoutFd = -1;
    copyFd = fds[1];
    copyEnd = end;
    isScout = scouting;
    seen = Outcome{};
    current = c;
    // A copy never closes the run (nor writes what a close writes).
    gBossCloseOn.clear();
    renderStart();
    return true;
  }
  close(fds[1]);
  renderStart();
  if (*pid < 0) {
    close(fds[0]);
    return false;
  }
  *fd = fds[0];
  ++copies;
  return false;
}

inline bool Pilot::tryAhead(const std::vector<Stretch>& tries, uint64_t frame, std::vector<Outcome>* out,
                            const std::function<bool(const Outcome&)>& enough) {
  out->assign(tries.size(), Outcome{});
  for (size_t first = 0; first < tries.size(); first += size_t(parallel)) {
    std::vector<std::pair<pid_t, int>> running;
    const size_t last = std::min(tries.size(), first + size_t(parallel));
    for (size_t i = first; i < last; ++i) {
      pid_t pid = -1;
      int fd = -1;
      if (fork1(tries[i], frame, frame + uint64_t(horizon), false, &pid, &fd)) {
        for (const auto& r : running) close(r.second);
        return true;
      }
      running.push_back({pid, fd});
    }
    const auto until = std::chrono::steady_clock::now() + copyLimit;
    for (size_t i = first; i < last; ++i) {
      const auto [pid, fd] = running[i - first];
      if (pid <= 0) continue;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      Outcome o;
      const bool got = readOutcome(fd, &o, int(std::max<int64_t>(0, left.count())));
      if (got) (*out)[i] = o;
      reap(pid, fd, !got);
    }
    for (size_t i = first; i < last; ++i)
      if (enough((*out)[i])) return false;
  }
  return false;
}

// Other input laid over the plan from this frame: stand, walk and jump
// either way, short and long, at once and (for a hurt to dodge at
// `before`, while it is further off) a little later.
inline std::vector<Stretch> Pilot::stretches(uint64_t frame, int64_t before) const {
  const uint16_t L = kPlPadLeft, R = kPlPadRight;
  std::vector<Stretch> tries;
  for (int32_t delay : {0, 40}) {
    if (before < 0 ? delay > 0 : int64_t(frame) + delay >= before) break;
    for (int32_t len : {15, 45})
      for (auto [buttons, jump] : {std::pair<uint16_t, bool>{0, false}, {L, false}, {R, false}, {0, true}, {L, true}, {R, true}})
        tries.push_back({frame + uint64_t(delay), len, buttons, jump});
  }
  return tries;
}

// A hurt ahead: the stretch that keeps the lead unhurt, or up longest.
inline void Pilot::search(uint64_t frame) {
  ++searches;
  endScout();
  const std::vector<Stretch> tries = stretches(frame, knownHurt);
  std::vector<Outcome> got;
  if (tryAhead(tries, frame, &got, [](const Outcome& o) { return o.unhurt(); })) return;
  size_t pick = tries.size();
  for (size_t i = 0; i < tries.size(); ++i)
    if (got[i].answered() && (got[i].unhurt() || got[i].hurtAt > knownHurt) && (pick == tries.size() || got[i].better(got[pick])))
      pick = i;
  if (pick == tries.size()) {
    ++undodged;
    notes.push_back("no way round the hurt at frame " + std::to_string(knownHurt) + " seen from " + std::to_string(frame));
    quietUntil = knownHurt + 1;
    knownHurt = -1;
    return;
  }
  const int64_t was = knownHurt;
  current = tries[pick];
  note("hurt at " + std::to_string(was), frame, got[pick]);
  if (got[pick].unhurt()) ++dodged;
  // The scout, started again from here, plays the stretch and then the plan.
  knownHurt = -1;
}

// No further for a long while: a stretch that gets further, unhurt.
inline void Pilot::push(uint64_t frame) {
  triedAt = frame;
  endScout();
  const std::vector<Stretch> tries = stretches(frame, -1);
  std::vector<Outcome> got;
  const int32_t now = progress();
  auto further = [now](const Outcome& o) { return o.unhurt() && o.progress > now; };
  if (tryAhead(tries, frame, &got, further)) return;
  for (size_t i = 0; i < tries.size(); ++i)
    if (further(got[i])) {
      current = tries[i];
      ++pushed;
      note("no further since " + std::to_string(bestAt), frame, got[i]);
      return;
    }
  // None: the next look waits twice as long.
  pushGap *= 2;
}

}  // namespace lookahead
