// What the game manager's stage flow calls of the folders above it: the
// player (creation, the partner control, the players' state words), the
// special stage, cut-scene scripting and online play (the stage's lockstep,
// the exchanged progress, the popup). Each higher folder fills its slots
// (gmPlyGameHooksFill, gmGmkGameHooksFill, gmBossGameHooksFill,
// ssGameHooksFill, erGameHooksFill, aoGameHooksFill) and the program installs
// the table with gmGameHooksSet. A null slot does
// nothing, or answers as noted, so the stage flow runs on its own in tests.
#pragma once
#include <cstdint>

struct GM_OBJ_WORK;
struct GM_VEC3;
struct SS_COURSE_PATH;
struct GM_MAPFAR;
struct KY_RENDER_TARGET;

namespace gm {
class CResultCharacter;
class CResultSelWin;
class CResultNetQuery;
}  // namespace gm

// The scroll-bound record of gmGmkSetCameraLimits: flag 1 left, 2 top, 4
// right, 8 bottom; left = x + 2a, right = x + 2(a + c), top = y + 2b,
// bottom = y + 2(b + d).
struct GM_GMK_LIMITS {
  uint16_t flags;
  int8_t a, b;
  uint8_t c, d;
};

// The values both peers share in online play (the HUD shows them).
struct GM_NET_SHARED {
  int32_t rings;
  uint32_t score;
  int32_t time;
};

// The stage lockstep as the stage flow reads it (online play keeps it in its
// lockstep object; null while there is none).
struct GM_NET_LINK {
  int32_t stop[2];  // the two stop flags
  int32_t running;
  // The lockstep delivers no pad inputs this frame (it is busy with the
  // result screen's exchange): the game goes on and each peer's pads stay
  // its own.
  int32_t inputIdle;
  int32_t pending;        // an exchange is in flight
  int32_t sessionFailed;  // the session is lost
  int32_t endFlag;        // the peer asked to end
  // Start values: own and offered start word, own and offered seed; the
  // exchanged ones once the exchange is done.
  uint32_t startWord[2];
  uint32_t seed[2];
  uint32_t peerStartWord;
  uint32_t exchangedSeed;
  // The inputs delivered for this frame: buttons, stick x, stick y.
  uint16_t inButtons[2];
  int8_t inStick[2][2];
  // The local input given for sending (packed: buttons, x, y).
  uint16_t outButtons;
  int8_t outStick[2];
  // The four values of the result exchange: min, min, min, max merged.
  int32_t valuesPresent;
  uint8_t sent[16];
  uint8_t merged[16];
};

struct GM_GAME_HOOKS {
  // --- player ---
  // gmPlyCreate (kind 0 lead, 1 partner, 2 rival; start value; slot): the
  // player object, priority 0x1100 + slot. Null: none.
  GM_OBJ_WORK* (*plyCreate)(int32_t kind, int32_t startValue, int32_t slot);
  // 1 while the partner's controller system is open. Null: 0.
  int (*plyAiWanted)();
  // gmPlyAiCreate (index 0) for the slot-1 player.
  void (*plyAiCreate)(GM_OBJ_WORK* player);
  // "GM_PLY_EF_TRAIL" and "GM_PLY_POSTEF": create, and end.
  void (*plyEffectTasksCreate)();
  void (*plyEffectTasksEnd)();
  // The partner's computer-controller system: its task made before the
  // players, the shutdown at the teardown, the game start's reset (queue
  // emptied, a busy system shut down) and opening, the unload's release.
  void (*partnerCtrlCreate)();
  void (*partnerCtrlEnd)();
  void (*partnerCtrlReset)();
  void (*partnerCtrlActivate)();
  void (*partnerAiRelease)();
  // gmPartnerCtrlIsIdle: no controllers, no task, an empty registry, no
  // message block in use and an idle queue. Null: 1.
  int (*partnerCtrlIsIdle)();
  // The player's state word (bit 0x400 defeated), its second (bit 8:
  // carrying the other), ORing bits into the first, the score. Null: 0.
  uint32_t (*plyState)(GM_OBJ_WORK* player);
  uint32_t (*plyState2)(GM_OBJ_WORK* player);
  void (*plyStateSet)(GM_OBJ_WORK* player, uint32_t bits);
  uint32_t (*plyScore)(GM_OBJ_WORK* player);
  // Clears bits of the first state word (the start lock 0x400000).
  void (*plyStateClear)(GM_OBJ_WORK* player, uint32_t bits);
  // gmPlyLand; gmPlySwitchState (the state's entry function runs when the
  // player's state table has one).
  void (*plyLand)(GM_OBJ_WORK* player);
  void (*plySwitchState)(GM_OBJ_WORK* player, int32_t state);
  // gmRivalPlayer: the rival's object. Null: none.
  GM_OBJ_WORK* (*rivalPlayer)();
  // The player's co-op call value (0 for none) and gmPlyCoopReady.
  float (*plyCoopCall)(GM_OBJ_WORK* player);
  int (*plyCoopReady)(GM_OBJ_WORK* player);
  // gmPlyAddRings: adds n collected rings to the counters (with the pick-up
  // cue and extra lives). Null: nothing.
  void (*plyAddRings)(int32_t n);
  // The player's state number (-1 for none). Null: -1.
  int32_t (*plyStateNo)(GM_OBJ_WORK* player);
  // The player's pad bits (0x1 up, 0x2 down) and the height the camera's
  // look offset is measured from. Null: 0.
  uint32_t (*plyPad)(GM_OBJ_WORK* player);
  float (*plyLookHeight)(GM_OBJ_WORK* player);
  // The gravity angle of the player's slot (the gravity controller). Null: 0.
  uint16_t (*plyGravityAngle)(GM_OBJ_WORK* player);
  // The gimmicks' stage tables cleared (gmGmkStageTablesClear), the first
  // gimmick step of a rebuild's stage-state reset. Null: nothing.
  void (*gmkTablesClear)();
  // gmGmkCardReset: the card boards' pattern table, lock timers and
  // counters back to their start; the last step of a rebuild's stage-state
  // reset.
  void (*gmkCardReset)();
  // gmPlyParticleBurst (kind 0-5; position, size, strength).
  void (*plyParticleBurst)(int32_t kind, const float pos[3], float size, float strength);
  // --- gimmicks and bosses: the built-in stage lights' zone set-ups ---
  // gmGmkZoneLights (zone 6 or 9), gmGmkZoneLights9, gmBossFinalSetLight.
  void (*gmkZoneLights)(int32_t zone);
  void (*gmkZoneLights9)();
  void (*bossFinalSetLight)();
  // The stage-environment object's colour at a point (each channel 1 minus
  // the summed darkening of its zones, alpha 1.0): 1 with rgba filled while
  // the object exists. Null: 0.
  int (*gmkEnvColourAt)(const GM_VEC3* point, float rgba[4]);
  // --- special stage ---
  // The course side test (special_stage/course/ssCourse.h) and the special-stage
  // player's course path, forward direction and surface normal. Null: 0,
  // and no path.
  int32_t (*ssCourseGetSide)(const SS_COURSE_PATH* path, const GM_VEC3* point, GM_VEC3* projection,
                             int32_t* segment);
  const SS_COURSE_PATH* (*ssPlayerCourse)(GM_OBJ_WORK* player, GM_VEC3* forward, GM_VEC3* normal);
  // A path's link to the next one, and its first (last 0) or last point.
  const SS_COURSE_PATH* (*ssCoursePathNext)(const SS_COURSE_PATH* path);
  GM_VEC3 (*ssCoursePathEnd)(const SS_COURSE_PATH* path, int last);
  void (*ssStageSetup)();
  GM_OBJ_WORK* (*ssPlayerCreate)(int32_t kind, int32_t pad, int32_t slot);
  void (*ssCourseCreate)();
  void (*ssCourseRelease)();
  // --- cut-scene scripting ---
  void (*endingCtrlCreate)();
  void (*cutsceneCreate)();
  // Ends "ENDING_CTRL" and "CUTSCENE_MAIN" when they run.
  void (*cutsceneTasksEnd)();
  int (*isCutsceneMode)();  // Null: 0.
  void (*scriptManagerRelease)();
  void (*scriptSceneSet)(int32_t scene);
  // gmScriptCamera: the far-scenery record the running script supplies for
  // camera 1, null when it supplies none. Null: none.
  GM_MAPFAR* (*scriptCamera)();
  // --- online play ---
  // gmNetEnsure: the lockstep exists (made when missing); its link.
  GM_NET_LINK* (*netEnsure)();
  // The lockstep's link, null when there is none.
  GM_NET_LINK* (*netLink)();
  // Deletes the lockstep when it exists.
  void (*netDelete)();
  // Resets the exchange record (step function, state words, pending, reply).
  void (*netExchangeReset)();
  void (*netRestartInput)();
  void (*netStartEndPhase)();
  void (*netBeginValueSync)(const uint8_t block[16]);
  void (*netGoOffline)();
  void (*netLobbyLeave)();
  // gmNetNextSpecialStage. Null: 18.
  int32_t (*netNextSpecialStage)();
  // Bit 0 of the first byte of both progress records set. Null: 0.
  int (*netProgressBothBit0)();
  // Bits 28 to 31 of the second word set in both records. Null: 0.
  int (*netProgressBothCampaign)();
  // The popup: exists, open and idle, asks for the end, flag for closing,
  // open with a message.
  int (*netPopupExists)();
  int (*netPopupIdle)();
  int (*netPopupAsksEnd)();
  void (*netPopupFlagClose)();
  void (*netPopupOpenMsg)(int32_t message);
  // --- front end and online screens the pause opens ---
  // dmHelpOptOpen; dmHelpOptProgramNew (the screen's program while an
  // invitation is pending); whether the screen is still open. Null: none.
  void (*helpOptOpen)();
  void (*helpOptProgramNew)();
  int (*helpOptIsOpen)();
  // dmRankMenuGet and dmRankMenuStart (mode); busy; told to quit.
  void (*rankMenuStart)(int32_t mode);
  int (*rankMenuIsBusy)();
  void (*rankMenuQuit)();
  // --- the program's close ---
  // One step of releasing the front-end screens that hold device objects
  // outside the preloader (a main-menu visit, the world map), run each frame
  // of the close before anything else is released; 1 once none is left.
  // Null: 1.
  int (*frontCloseStep)();
  // One step of releasing a running special stage (its loop ended, its
  // release list run), run each frame of the close after frontCloseStep;
  // 1 once nothing of it is left. Null: 1.
  int (*ssCloseStep)();
  // --- the result screens' choice panels ---
  // gmPlyResultPose: the player's result staging flags (third flag word bit
  // 0x8000 cleared, first word bit 0x10000 set), its camera look offset and
  // look-shift words cleared. Null: nothing.
  void (*plyResultPose)(GM_OBJ_WORK* player);
  // gmGmkSetCameraLimits (record, x, y). Null: the bounds stay.
  void (*gmkSetCameraLimits)(const GM_GMK_LIMITS* limits, float x, float y);
  // The special stage's control (ssCtrl): result pause, retry, normal; 1
  // once its retry state has finished. Null: nothing, and 1.
  void (*ssCtrlResultPause)();
  void (*ssCtrlRetry)();
  void (*ssCtrlNormal)();
  int (*ssCtrlRetryDone)();
  // er::script::CCharacterObject and the stage selection window (dmSelWin),
  // new objects the caller owns. Null: none.
  gm::CResultCharacter* (*characterNew)();
  gm::CResultSelWin* (*selWinNew)();
  // The session's net query for the result vote, null without a session
  // (slots 0 to 12 of the query).
  gm::CResultNetQuery* (*netResultQuery)();
  // gmNetProgressIsOpen (player, stage), the stage's bit in a record's
  // cleared-stage mask (0 own, 1 the peer's) and gmNetPeerSpecialChance
  // (stage). Null: 0.
  int (*netProgressIsOpen)(int32_t player, int32_t stage);
  int (*netProgressIsCleared)(int32_t player, int32_t stage);
  int (*netPeerSpecialChance)(int32_t stage);
  // The session member name of player 0 or 1 (16 characters, not always
  // ended), null when there is none.
  const char* (*netMemberName)(int32_t player);
  // The ring count, score and time both peers share. Null: none.
  const GM_NET_SHARED* (*netShared)();
  // --- the act-clear result screen ---
  // gmPlyAddLife: one life more (at most 999). Null: nothing.
  void (*plyAddLife)();
  // aoTrophyEvent: the achievement triggers of event 0 (stage result), 1
  // (special-stage result) or 2 (a boss's last hit point spent, raised by the
  // bosses through gmBossTrophyEvent). Null: nothing.
  void (*trophyEvent)(int32_t event);
  // The exchanged progress records. Special stage k (0 to 6) cleared in the
  // own record / in both; all seven in both; save flag n set in both. Null: 0.
  int (*netSpecialClearOwn)(int32_t k);
  int (*netSpecialClearBoth)(int32_t k);
  int (*netAllSpecialClear)();
  int (*netFlagBoth)(int32_t n);
  // Sets save flag n in both records' flag copies. Null: nothing.
  void (*netFlagSetBoth)(int32_t n);
  // gmNetProgressMissing: the stage is missing for player 0 after a co-op
  // exchange (its records are then not written). Null: 0.
  int (*netProgressMissing)(int32_t stage);
  // gmNetMarkStageAct, gmNetSetSpecialEntryAct (special stage, act stage),
  // gmNetProgressSetClear. Null: nothing.
  void (*netMarkStageAct)(int32_t stage);
  void (*netSetSpecialEntryAct)(int32_t special, int32_t act);
  void (*netProgressSetClear)(int32_t stage);
  // gmSpecialGoalReached: the special stage's goal was reached. Null: 0.
  int (*specialGoalReached)();
  // ssSnapCapStart (the capture's target, null for none) and its busy word,
  // polled until 0. Null: nothing, never busy.
  void (*ssSnapCapStart)(KY_RENDER_TARGET* target);
  int (*ssSnapCapBusy)();
  // The special stage's jingles, its music stop (over frames) and the clear
  // of its play flag. Null: nothing.
  void (*ssSoundPlayClear)();
  void (*ssSoundPlay1Up)();
  void (*ssSoundPlayNewRecord)();
  void (*ssSoundStopMusic)(int32_t frames);
  void (*ssPlayFlagClear)();
};

void gmGameHooksSet(const GM_GAME_HOOKS& hooks);
const GM_GAME_HOOKS& gmGameHooks();
