// The graphics library's side of the framework's model files and texture
// lists (framework/kyModel.h, framework/kyTexList.h): validation and
// preparation of model objects, their shader permutations, and the texture
// entries the texture requests fill and empty.
#pragma once

// Installs both hook tables.
void qxModelLinkInstall();
