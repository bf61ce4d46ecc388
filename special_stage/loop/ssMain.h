// The special stage's game loop "SsMain": one object that owns a run from
// the start sequence to the result screen. Two state slots: slot 0 the main
// state (online start, init, start sequence, play and the sequences), slot 1
// the draw state. One framework task "SsMain" (priority 0x2000) runs the
// frame pass each frame: the online checks, the input exchange, the main
// state, the world step and the pause checks, then the draw state. When the
// loop ends it deletes itself, and the entry object (ssEvMain.h) goes on with
// the release list.
//
// In online co-op the main state runs only on frames for which the lockstep
// has both players' confirmed input, so both peers run the same states on
// the same input; the draw state runs every frame. Game thread only.
#pragma once
#include <cstdint>

#include "graphics/qxMath.h"
#include "shell/aoMethodStateTable.h"
#include "shell/aoTaskOwner.h"
#include "special_stage/course/ssMapMotion.h"

inline constexpr uint16_t kSsMainPriority = 0x2000;
// Play time stops counting here.
inline constexpr int32_t kSsRunTimeMax = 35999;
// Frames of differing check bytes after which online co-op is given up.
inline constexpr int32_t kSsDesyncLimit = 30;

class SsMain final : public aoMethodStateTable, public aoTaskOwnerSet {
 public:
  SsMain();
  ~SsMain() override;

  // The task's update: runs the frame pass; a pass that ends the loop
  // deletes the object (returns 1).
  int Update(int slot) override;
  // The frame pass of the running loop (start mode 0) and of the online
  // start handshake (start mode 1). 1 ends the loop.
  int Frame();
  int FrameOnlineWait();
  // A retry without leaving the loop.
  void Restart();
  // A trace line when the main state differs from the one last traced.
  void TraceState();
  Method tracedState{};

  // Main states (slot 0).
  void OnlineStart();
  void Init();
  void StartSequence();
  void StartMessage();
  void StartWait();
  void Play();
  // The sequences and their result states (ssMainSeq.cpp).
  void PathSwitch();
  void CheckpointPass();
  void CheckpointFail();
  void EmeraldFail();
  void EmeraldClear();
  void ResultFail();
  void ResultEmeraldFail();
  void ResultClear();
  // The draw state (slot 1, ssMainDraw.cpp): records the frame's commands.
  void Draw();

  // The per-frame work of the start states.
  void StartStep();
  // The per-frame player step of a sequence (kSsSeq...) and of a result
  // state (its sequence's number).
  void SequenceStep(int32_t sequence);
  void ResultStep(int32_t sequence);
  // Player i's local point, world position and up vector from its motion
  // record at its distance (the course state is moved there).
  void PlacePlayer(int32_t i);
  // The separation of the two players (their local points, with the
  // distance difference as the third component).
  void MeasureSeparation();
  // The effect anchors of the loop read these.
  QX_VECTOR EffectPoint(int32_t player) const;

  int32_t startMode = 0;
  int32_t endRequest = 0;
  int32_t leftByChoice = 0;
  int32_t drawEnabled = 1;
  int32_t displayFlag = 1;
  SS_MAP_MOTION motion[2]{};
  float coopBlend = 0.0f;
  int32_t path = 0;
  float distance[2] = {10.0f, 0.0f};
  float prevDistance[2] = {10.0f, 0.0f};
  float cameraDistance = 10.0f;
  float separation = 100.0f;
  int32_t leader = 0;
  QX_VECTOR local[2]{};
  QX_VECTOR world[2]{};
  QX_VECTOR up[2]{};
  QX_VECTOR emeraldPoint{};
  // The point the emerald effects follow: a little past the emerald, away
  // from the camera.
  QX_VECTOR emeraldSeqPoint{};
  int32_t resultSub = 0;
  QX_VECTOR eye{};
  int32_t messageShown = 0;
  // Frames the online name plates stay shown after Back was pressed.
  // The characters' draw order of the last frame (kSsCharSort...).
  int32_t sortKey[2] = {21, 22};
  int32_t desync = 0;

 private:
  // The layout player's command mode and key before the loop took them.
  int32_t layoutModeBefore_ = 0;
  uint32_t layoutKeyBefore_ = 0;
};

// The loop while it exists; null otherwise.
extern SsMain* ssMainInst;
// The draw pass's two factors: the start sequence's light (1.0 at start)
// and the result screen's fade (0.0 at start).
extern float ssStartLightFactor;
extern float ssResultFadeFactor;
// Tests of the entry object's fallback: 1 makes ssMainCreate make nothing.
extern int32_t ssMainCreateRefused;

// Makes the loop (replacing nothing: null while one exists). Null when it
// cannot be made.
SsMain* ssMainCreate();
// 1 while the loop exists.
int ssMainExists();
// The loop's end request: when no result is recorded yet, the empty result
// is; the loop ends at its next frame pass (after a pause screen closed).
void ssMainRequestEnd();
// The menu pause of a run: run record, graphics, cues, music (16-frame
// fade), vibration; and its end (the music resumed only when this pause
// paused it).
void ssMainPauseOn();
void ssMainPauseOff();
void ssMainRestart();

// An effect of a kind at player i that follows the player (6 units up its
// up vector); the local variant starts kind 7 drawn on the effect keys. The
// course objects call both through the course's seams.
void ssMainPlayerEffect(int32_t player, int32_t kind);
void ssMainPlayerEffectLocal(int32_t player);

// The effect end tests of the loop (the effect pool's shape): each moves
// the position and answers 1 to end the effect. The player's variants take
// player 1 or 2 by their name.
int32_t ssAnchorAbovePlayer1(float* pos, void* user);
int32_t ssAnchorAbovePlayer2(float* pos, void* user);
int32_t ssAnchorStartPlayer1(float* pos, void* user);
int32_t ssAnchorStartPlayer2(float* pos, void* user);
int32_t ssAnchorStartCourse(float* pos, void* user);
int32_t ssAnchorTrigger1(float* pos, void* user);
int32_t ssAnchorTrigger2(float* pos, void* user);
int32_t ssAnchorDamage1(float* pos, void* user);
int32_t ssAnchorDamage2(float* pos, void* user);
// The emerald effects: the first ends with the curve or when it stops
// following, the second with the curve.
int32_t ssAnchorEmeraldHeld(float* pos, void* user);
int32_t ssAnchorEmerald(float* pos, void* user);

// Shared rules of the main states.
// The partner's catch-up factor: target 10 (narrow) or 20 (wide) behind or
// ahead of player 1 by the leader, 1 - 0.005 per unit past it, 0.1 to 20.
float ssCatchUp(int32_t wide);
// Both players' speed factors of the play state.
void ssPlaySpeedFactors(float* factor1, float* factor2);
// The running animation's rate: max(speed, momentum) / 7, 1.0 above 25.
float ssRunAnimRate(const SS_MAP_MOTION* m);
// -1 .. 1: full lock toward the bottom of the tube beyond a quarter turn.
float ssSteerToBottom(float angle);
// The player's point and up direction in the course's local frame.
void ssPlayerWorldPos(QX_VECTOR* out, const SS_MAP_MOTION* m);
void ssPlayerUpVector(QX_VECTOR* out, const SS_MAP_MOTION* m);
// Places the course objects of the coming sections and hit-tests both
// players against them, the one further along first.
void ssCourseObjectsPass(SsMain* main);
// 1 while pausing is allowed and a pad asks for it: 1 the main pad, 2 the
// sub pad (start pressed, or the pad pulled out), 1 for a window that lost
// focus; 0 none.
int32_t ssMainPauseRequest();

// The main state each request of the run record leads to, the world step
// and the camera passes of the main states.
enum : int32_t {
  kSsSeqPathSwitch = 0,
  kSsSeqCheckpointPass = 1,
  kSsSeqCheckpointFail = 2,
  kSsSeqEmeraldClear = 3,
  kSsSeqEmeraldFail = 4,
};
aoMethodStateTable::Method ssMainSequenceState(int32_t sequence);
// The draw state's record (slot 1).
aoMethodStateTable::Method ssMainDrawState();
// The frame's world step after the main state (ssMainWorld.cpp); the stage
// light step is its first part: the post effect's colour effects from the
// stage row, and the speed blur from the leader's speed faded by the
// camera's yaw (ssCameraYawFade: 1 - |yaw| / 5461, not below 0).
void ssMainWorldStep(SsMain* main);
void ssStageLightStep(SsMain* main);
float ssCameraYawFade();

// Pieces of the draw state.
namespace ss {
class CLightEnv;
}
struct SS_CAMERA;
// The hand link of two close characters: separation 7 or more (or a path
// switch running) gives flag 0 and (1, 1); below, flag 1 and (1, a) with a
// 0.5 below 6 rising to 1 at 7.
void ssCoopLink(float separation, int32_t* flag, float pair[2]);
// Turns both lights of env about the camera frame's up axis by its yaw,
// then about its side axis by its pitch (each only when not 0).
void ssCamApplyYawPitch(ss::CLightEnv* env, const SS_CAMERA* camera);
// The emerald's light on a character: env's colours blended toward the
// stage's tints and its lights turned toward the point 5 above the
// character from the emerald, both by the clear curve's glow.
void ssEmeraldGlow(const QX_MATRIX* world, ss::CLightEnv* env, const QX_VECTOR* emeraldPoint);
// The course window's fade at the cursor inside a closed tube of more than
// n sections (r the distance into the entry); 1 elsewhere.
float ssCourseLookAheadFade(int32_t n, float r);
// The course window at the cursor: from the entry before, at most 8
// entries; 3 plus 6 extra pieces while a sequence has turned the camera by
// a quarter turn or more.
void ssCourseWindow(int32_t* first, int32_t* count, int32_t* extra);
// A knocked character blinks: shown while its knock timer is 0 or mod 10
// below 5.
int32_t ssCharVisible(int32_t knockTimer);
// The nearer character to the eye gets kSsCharSortNear (player 2 on a tie).
inline constexpr int32_t kSsCharSortNear = 22;
inline constexpr int32_t kSsCharSortFar = 21;
void ssCharSortKeys(const QX_VECTOR world[2], const QX_VECTOR* eye, int32_t keys[2]);
void ssCamPassStart(SsMain* main);
void ssCamPassPlay(SsMain* main);
void ssCamPassPathSwitch(SsMain* main);
void ssCamPassCheckpoint(SsMain* main);
void ssCamPassCheckpointFail(SsMain* main);
void ssCamPassEmeraldClear(SsMain* main);
void ssCamPassEmeraldFail(SsMain* main);
// The online co-op merge of the result values once the peers agreed: 1 when
// the state may go on (always outside online co-op), 0 to wait.
int ssSeqMergeResult();
// The emerald's frame from a course frame: in the lead character's hand, or
// at the emerald-clear curve's offset once it lets go.
void ssEmeraldMatrix(QX_MATRIX* out, const QX_MATRIX* frame);

// Fills the loop's slots of the course's seams (the course objects' calls).
void ssMainSeamsFill();
