// The load module's entry: its main process, the create/destroy signal
// exchange with the host, and the module as the OSE start-up sees it.
#pragma once

#include "SW/SRC/include/ZyrAlgorithm.h"
#include "platform/ose.h"

// The module's main process; never returns.
void lm_alg_main();
// Creates the algorithm object, answers the host's signal 3 with it, then
// serves signal 4 (destroy) for ever.
void LmAlgInit();
// A new algorithm object in the service layer's pool, by its ZyrAlgorithm
// interface; NULL when it could not be created.
ZyrAlgorithm* AlgoCreate();

// For tests: the module builds its object with `create` instead of
// AlgoCreate (NULL restores). Read when the main process starts.
void LmAlgCreateFnSet(ZyrAlgorithm* (*create)());

// The module: its initialisers (the service layer's first) and main process.
extern const ose::LoadModule theAlgLoadModule;
