/*
 * Forgets the data directories and open archives before resetting the base layer.
 */
#include "resfiles/reset.h"

#include "base/reset.h"
#include "resfiles/resfiles.h"

void ResetResfilesLayer() {
  ResetResFiles();
  ResetBaseLayer();
}
