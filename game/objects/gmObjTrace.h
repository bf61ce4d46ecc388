// --trace=objects: once a second, one line with the count of live stage
// objects by kind (their task's name), the most numerous first.
#pragma once

// Called by the object system every frame; writes its line on every 60th.
void gmObjTraceCount();
