// The stage's render-target singletons (post effects, shadow map, water
// ripples, snapshot) through the stage's life: made or reset by the game
// start, started by the load wait, their tasks made by the stage start and
// ended by the teardown, released and deleted by the unload wait.
#pragma once

// Game start: the post-effect manager (made, or given default parameters
// when active), the shadow target (made, or given default parameters), the
// ripple target and the snapshot target.
void gmPfxSingletonsPrepare();
// Load wait: the post effects with every pass, the shadow texture, the
// ripple passes and the snapshot target.
void gmPfxTargetsLoadStart();
// 1 once none of the four has a render request in flight.
int gmPfxTargetsReady();
// Stage start: "GM_PFX_UPDATE", "GM_SHDW_UPDATE" and
// "GM_WATERRIPPLE_UPDATE".
void gmPfxTasksCreate();
// Teardown: the three tasks and "GM_SNAP_CAP_UPDATE" ended; the manager
// forgets the distortion map.
void gmPfxTasksEnd();
// Unload wait: the ripple, shadow and post-effect releases started.
void gmPfxTargetsReleaseStart();
// 1 once the snapshot, ripple, shadow and post-effect targets, in this order,
// were released and deleted; one with a request in flight makes it wait.
int gmPfxTargetsReleased();
