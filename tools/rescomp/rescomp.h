// Resource files (.RES) and the resources they hold: dialog entries with their
// control records, menu entries and string tables, plus the readable text form
// that rescomp compiles from and dumps back to.
//
// The binary layouts here are the ones the toolkit and the file layer read;
// this library is self-contained (no editor code) so that build-time tools
// and tests can make resource files in-process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

// "(C) Quarne V1.0" and 0x1A: the 16 bytes every resource file starts with.
extern const uint8_t kResSignature[16];
constexpr size_t kResEntrySize = 16;
constexpr size_t kResNameMax = 11;  // the 12-byte name field keeps a NUL

// A string of a control record: absent (length 0 in the file) or a run of
// bytes, which may itself be empty only as far as its text goes ("\0").
struct ResString {
  bool present = false;
  std::string bytes;
};

enum ControlKind : int32_t {
  kKindEnd = 0,
  kKindButton = 1,
  kKindStatic = 2,
  kKindMenuBar = 3,
  kKindEdit = 4,
  kKindScroll = 5,
  kKindListBox = 6,
  kKindBitmask = 7,
};

struct ControlRes {
  int32_t kind = 0;
  int32_t id = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t style = 0;
  int32_t colour1 = 0, colour2 = 0;
  ResString name;
  ResString text1, text2;     // button captions/pictures, static text, menu file/entry, bitmask picture
  int32_t value1 = 0, value2 = 0;  // edit maxLength, scroll count and page
};

struct DialogRes {
  int16_t x = 0, y = 0, width = 0, height = 0, style = 0;
  std::vector<ControlRes> controls;  // the header's count is controls.size()
};

struct MenuItemRes {
  uint8_t hotKey = 0;
  uint8_t flags = 0;  // 0x01 check mark, 0x02 disabled, 0x04 separator
  uint16_t id = 0;
  std::string text;  // without the NUL the file adds; none for separators
};

struct MenuTitleRes {
  uint8_t hotKey = 0;
  uint8_t flags = 0;  // 0x02 disabled
  uint16_t id = 0;    // command of a title without items
  bool hasItems = false;
  std::string text;
  std::vector<MenuItemRes> items;
};

struct MenuRes {
  std::vector<MenuTitleRes> titles;
};

struct StringRes {
  uint16_t id = 0;
  std::string text;
};

// One named resource of a resource file, as bytes.
struct ResEntry {
  std::string name;
  std::vector<uint8_t> data;
};

// ---- binary resources ---------------------------------------------------

std::vector<uint8_t> WriteDialog(const DialogRes& dialog);
std::vector<uint8_t> WriteMenu(const MenuRes& menu);
std::vector<uint8_t> WriteStringTable(const std::vector<StringRes>& strings);

// Each reader decodes one resource from the start of the bytes and reports
// how many it used; false (with a reason) when the bytes are not such a
// resource. Nothing is read past size.
bool ReadDialog(const uint8_t* data, size_t size, DialogRes* out, size_t* used, std::string* why);
bool ReadMenu(const uint8_t* data, size_t size, MenuRes* out, size_t* used, std::string* why);
bool ReadStringTable(const uint8_t* data, size_t size, std::vector<StringRes>* out, size_t* used,
                     std::string* why);

// ---- the container ------------------------------------------------------

// Signature, one 16-byte entry per resource, an all-zero terminating entry,
// then the resources' data back to back in entry order.
std::vector<uint8_t> WriteResourceFile(const std::vector<ResEntry>& entries);
// Splits a resource file into its entries; each entry's bytes run from its
// offset to the next larger offset (or the end of the file).
bool ReadResourceFile(const uint8_t* data, size_t size, std::vector<ResEntry>* out,
                      std::string* why);

// ---- the text form ------------------------------------------------------

// Compiles resource source text into a resource file. Problems are written
// to errors as "file:line: message" lines; false when there was any.
bool CompileText(const std::string& text, const std::string& fileName, std::vector<uint8_t>* out,
                 std::string* errors);
// The same, stopping at the list of entries.
bool CompileEntries(const std::string& text, const std::string& fileName,
                    std::vector<ResEntry>* out, std::string* errors);
// Writes a resource file back out as source text that compiles to the same
// resources. Entries that are no known kind come out as hex bytes.
bool DumpText(const uint8_t* data, size_t size, std::string* text, std::string* errors);

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data);

}  // namespace rescomp
