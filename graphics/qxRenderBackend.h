// Fills the hook tables through which the layers below call the graphics
// library: the framework's draw backend (framework/kyRenderState.h) and
// render hooks (framework/kyRender.h), the render requests' unbind
// (framework/kyRenderRequest.h), the motion objects' hooks
// (framework/kyMotion.h), and qxInit's own start-up steps that
// live with library parts (graphics/qxDevice.h). Start-up calls it once,
// before qxInit; slots of library parts that do not exist yet stay null
// (nothing drawn, nothing made).
#pragma once

void qxRenderBackendInstall();
