// A scratch data tree for file-layer tests, and builders of the files that
// go into it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/scratch_dir.h"

// The file-layer tests call their scratch directory a tree.
using TempTree = ScratchDir;

std::vector<uint8_t> Bytes(const std::string& s);
std::string Text(const std::vector<uint8_t>& v);
std::string ReadAll(const std::string& path);
bool FileExists(const std::string& path);

// A resource file: the signature, one entry per resource, a terminating
// entry, then the resources' data; `after` holds entries placed past the
// terminator (which must never be found).
std::vector<uint8_t> ResFileBytes(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& res,
    const std::vector<std::string>& after = {}, const char* signature = "(C) Quarne V1.0\x1A");

std::vector<uint8_t> StringTableBytes(const std::vector<std::pair<uint16_t, std::string>>& strings);
