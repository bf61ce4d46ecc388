// Fills the framework's draw backend (framework/kyRenderState.h) with the
// graphics library's functions. Start-up calls it once after qxInit; the
// slots of library parts that do not exist yet stay null (nothing drawn).
#pragma once

void qxRenderBackendInstall();
