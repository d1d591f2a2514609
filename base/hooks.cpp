// The services record and its harmless defaults.
#include "base/hooks.h"

#include "platform/platform.h"

namespace {

void PlatformBox(const char* text, const char* title) { PlatMessageBox(text, title); }
void PlatformNotice(const char* text) { PlatMessageBox(text, ""); }
const char* NoText(int) { return nullptr; }
const char* NoOutOfMemoryText() { return nullptr; }
void Nothing() {}
bool AnyTarget() { return true; }
void NoExclusion(int32_t, int32_t, int32_t, int32_t) {}

void NoProgress(const char*, uint32_t) {}
void NoStep(uint32_t) {}
int Silence(const char*) { return 0; }

// Constant: the record is filled before any constructor of another file runs.
constexpr Hooks kDefaults = {
    PlatformBox, PlatformNotice, NoText,  NoOutOfMemoryText, Nothing, Nothing,
    Nothing,     AnyTarget,      Nothing, NoExclusion,       Nothing, PlatformNotice,
    NoProgress,  NoStep,         Nothing, Silence,           NoText,
};

}  // namespace

extern const Hooks kDefaultHooks = kDefaults;
Hooks gHooks = kDefaults;

void ResetHooks() { gHooks = kDefaults; }
