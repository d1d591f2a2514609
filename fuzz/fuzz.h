// Shared declarations of the fuzz targets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Starting inputs of a target: sound files of its kind and a few near misses.
// The ordinary build replays them through the entry point as a test; the
// libFuzzer build writes them out as the seed corpus.
void GsFuzzSeeds(std::vector<std::string>& seeds);

// Inputs that once made the target fail (a crash, a hang, a broken promise),
// kept as code so that the ordinary build replays them for ever and the
// libFuzzer build starts from them. A target with none leaves it undefined.
void GsFuzzRegressions(std::vector<std::string>& inputs) __attribute__((weak));
