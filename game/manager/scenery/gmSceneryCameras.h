// The scenery's object cameras: camera 1 takes the far scenery's camera,
// cameras 2 to 5 follow camera 0 at the parallax of the map's background
// layers. The game camera makes them (gmCameraInit) with these callbacks.
#pragma once

#include "game/manager/play/gmGameCamera.h"

// Camera 1: the far camera of the stage's far-scenery record, moved from
// camera 0's eye; it takes camera 0's roll except in the special stage.
void gmCameraFollowFar(GM_CAMERA* camera);
// Cameras 2 to 5: camera 0's lens and place, moved to the layer's parallax.
void gmCameraFollowLayer(GM_CAMERA* camera);

// What the camera set-up takes from the scenery: the two callbacks and the
// map's flag word now (0 while the map's task does not exist).
GM_CAMERA_SCENERY gmSceneryCameras();
