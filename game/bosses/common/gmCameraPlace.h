// Places camera 0 at once at a point, with the scroll origins that go with
// it, for bosses that steer the camera themselves.
#pragma once

// gmCameraSetPosition at (x, y, z) (game space), then the object system's
// current and previous scroll origins from the camera's position and its
// second origin from the camera's target (view sizes halved, cut toward
// zero), then gmCameraUpdateScroll. Nothing without camera 0.
void gmCameraPlaceAt(float x, float y, float z);
