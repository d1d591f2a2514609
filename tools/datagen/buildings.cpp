// The buildings: boxy structures drawn by code, each with a destroyed
// version whose name differs in the eighth character.
#include "tools/datagen/datagen.h"

void AddBuildings(FileList&) {}
