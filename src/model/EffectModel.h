#pragma once

class GlobalModel;

// The controller the effect panels and the effect view talk to: the process-wide
// GlobalModel unless one was installed (a test installs a controller on a
// recording sink). GUI thread only.
GlobalModel* effectModel();
// Installs model (not owned; nullptr goes back to GlobalModel::instance) and
// returns the one installed before.
GlobalModel* setEffectModel(GlobalModel* model);
