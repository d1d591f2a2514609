// A fresh editor process for each test that drives the editor's layers on
// the headless backend.
#pragma once

// Every module's process-wide state back to a fresh process; the headless
// backend started once and reset (its pixel layout taken from
// GRIDSMITH_PIXELS as it stands now). Fatal ends throw FatalThrown.
void ResetEveryLayer();
