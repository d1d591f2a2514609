// The controls, the windows and dialogs, the message boxes,
// then every layer below (the order is in base/reset.h).
#pragma once

void ResetToolkitLayer();
