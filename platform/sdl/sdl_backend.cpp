#include "platform/backend.h"

PlatBackend* PlatMakeSdl() { return nullptr; }
