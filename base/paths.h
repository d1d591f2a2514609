// Part of base_fs, the piece of base the console programs link: it stands on
// the platform's file system alone and on nothing of the editor.
//
// File names from a system whose names ignore letter case and use "\": the
// one search that finds the file such a name means; and reading a whole
// file into memory. The file layer, the definition compilers and the tools
// all go through these.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Appends the components of rel ("/" or "\" separate them) to base, resolving
// each one that does not exist as spelled to an entry of its directory equal
// to it but for the case of A-Z. Every spelling that exists is tried, the
// exact one first and the others in byte order, so a tree holding both "til"
// and "TIL" finds a file in either, and the choice never depends on the order
// a directory lists its entries. base itself is taken as it stands ("" is
// the current directory). When the whole name exists under no spelling, the
// longest existing prefix is resolved and the rest kept as given, ready for
// creating a file; found (when given) tells which of the two it was.
std::string ResolvePathCase(const std::string& base, const std::string& rel, bool* found = nullptr);

// The same for a whole name, absolute ("/" or "\" first) or relative to the
// current directory: true with the path of an existing file in out.
bool FindPathIgnoringCase(const std::string& name, std::string* out);

// Whole-file reading. Both read from where the stream stands, sized by what
// the file really holds there (never by a size claimed in advance), and fail
// on a read error.
// All that is left of the file; false (nothing kept) when that is more than
// limit bytes.
bool ReadWholeStream(FILE* file, std::vector<uint8_t>* out, uint64_t limit = UINT64_MAX);
// Exactly count bytes (an archive member); false when the file ends first,
// with what there was in out.
bool ReadStreamBytes(FILE* file, uint64_t count, std::vector<uint8_t>* out);

// Keeps what the case-blind search learns of each folder (the names it
// holds, and so the names it does not) for as long as it lives: one load of
// a map, one command. Without it every name not found as spelled reads its
// folder again. A folder the program writes into through the platform's or
// base's file calls is read afresh, so a file just written is never hidden.
// Scopes nest; the listings go when the outermost one ends.
class PathCacheScope {
 public:
  PathCacheScope();
  ~PathCacheScope();
  PathCacheScope(const PathCacheScope&) = delete;
  PathCacheScope& operator=(const PathCacheScope&) = delete;
};
