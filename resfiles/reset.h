// The file layer: data directories, archives, string tables,
// then every layer below (the order is in base/reset.h).
#pragma once

void ResetResfilesLayer();
