// Resource files (.RES) and the resources they hold: dialog entries with their
// control records, menu entries and string tables, plus the readable text form
// that rescomp compiles from and dumps back to.
//
// The binary layouts are resfiles/resformat.h, shared with the toolkit and
// the file layer that read them; this library links no editor code, so that
// build-time tools and tests can make resource files in-process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resfiles/resformat.h"

namespace rescomp {

// The binary layouts and their readers and writers are the file layer's
// (resfiles/resformat.h); the names stay reachable here.
constexpr size_t kResEntrySize = RES_ENTRY_SIZE;
constexpr size_t kResNameMax = RES_NAME_MAX;

enum ControlKind : int32_t {
  kKindEnd = CONTROL_END,
  kKindButton = CONTROL_BUTTON,
  kKindStatic = CONTROL_STATIC,
  kKindMenuBar = CONTROL_MENUBAR,
  kKindEdit = CONTROL_EDIT,
  kKindScroll = CONTROL_SCROLL,
  kKindListBox = CONTROL_LISTBOX,
  kKindBitmask = CONTROL_BITMASK,
};

using ::ControlRes;
using ::DialogRes;
using ::MenuItemRes;
using ::MenuRes;
using ::MenuTitleRes;
using ::ReadDialog;
using ::ReadMenu;
using ::ReadResourceFile;
using ::ReadStringTable;
using ::ResEntry;
using ::ResString;
using ::StringRes;
using ::WriteDialog;
using ::WriteMenu;
using ::WriteResourceFile;
using ::WriteStringTable;

// ---- the text form ------------------------------------------------------

// Compiles resource source text into a resource file. Problems are written
// to errors as "file:line: message" lines; false when there was any.
bool CompileText(const std::string& text, const std::string& fileName, std::vector<uint8_t>* out,
                 std::string* errors);
// The same, stopping at the list of entries.
bool CompileEntries(const std::string& text, const std::string& fileName,
                    std::vector<ResEntry>* out, std::string* errors);
// Writes a resource file back out as source text that compiles to the very
// same bytes; false, with the reason, for a file of a shape the text cannot
// give back (a 12-character name, two names equal but for case, entries
// sharing one offset, no terminating entry, ...). Entries that are no known
// kind come out as hex bytes.
bool DumpText(const uint8_t* data, size_t size, std::string* text, std::string* errors);

// Reads a whole regular file, no further than its size when opened (a named
// pipe, a device or a folder is refused); false, with why, when it cannot.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* why = nullptr);
// Replaces a file (or makes it) by writing a fresh one beside it and renaming
// it over the old one; false, with why, when that fails.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data,
                    std::string* why = nullptr);

}  // namespace rescomp
