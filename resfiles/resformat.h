// Resource files (.RES) and the dialog, menu and string-table entries they
// hold: the one description of these layouts, read by the file layer and the
// toolkit and written by rescomp. All values little-endian.
//
// Resource file
//   0   16 bytes  signature "(C) Quarne V1.0" and 0x1A (the first 12 are
//                 checked, letter case ignored)
//   16  16-byte entries: 12-byte NUL-padded name, u32 offset of its data;
//       an entry whose name starts with 0 ends the list. An entry's data
//       runs to the next larger offset (or the end of the file).
//
// Dialog entry
//   s16 x, y, width, height, style, control count (positions and sizes in
//   layout units, see below), then per control: s32 kind, id, x, y, width,
//   height, style, colour1, colour2; a string (the record's name); then by
//   kind: button and menu bar two strings (captions or pictures; menu file
//   and entry), static and bitmask one string that must be there (text or
//   picture), edit s32 maxLength, scroll bar s32 count and page.
//   A string is an s16 length and that many bytes; 0 means no string.
//
// Menu entry
//   u16 title count; per title: u32 0 (text pointer, filled in on loading),
//   u8 hot key, u8 flags, u16 0, u16 0 (width and offset, computed on
//   loading), u16 item count, u16 command (titles without items), u32 items
//   (non-zero: the items follow), the text; per item: u32 0, u8 hot key, u8
//   flags, u16 command, the text unless the item is a separator.
//   A menu text is an s16 length that counts its NUL, and the bytes.
//
// String table
//   u16 count; per string: u16 identifier (ascending), s16 length, the bytes.
//
// Header-only on purpose, like mukformat.h: rescomp shares it and links
// nothing of the editor.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"

constexpr char RES_SIGNATURE[] = "(C) Quarne V1.0\x1A";  // 16 bytes with its 0x1A
constexpr size_t RES_HEADER_SIZE = 16;
constexpr size_t RES_SIGNATURE_CHECKED = 12;
constexpr size_t RES_ENTRY_SIZE = 16;
constexpr size_t RES_NAME_SIZE = 12;
constexpr size_t RES_NAME_MAX = RES_NAME_SIZE - 1;  // the name field keeps a NUL

// Control kinds of a dialog entry's records.
enum : int32_t {
  CONTROL_END = 0,
  CONTROL_BUTTON = 1,
  CONTROL_STATIC = 2,
  CONTROL_MENUBAR = 3,
  CONTROL_EDIT = 4,
  CONTROL_SCROLL = 5,
  CONTROL_LISTBOX = 6,
  CONTROL_BITMASK = 7,
};

// Flags of menu titles and items.
enum : uint8_t {
  MENU_CHECKED = 0x01,
  MENU_DISABLED = 0x02,
  MENU_SEPARATOR = 0x04,
};

// The least each record takes, so that a count can be checked against the
// bytes there before anything is allocated for it.
constexpr size_t RES_DIALOG_HEADER_SIZE = 12;
constexpr size_t RES_CONTROL_MIN_SIZE = 9 * 4 + 2;  // the nine fields and an empty name
constexpr size_t RES_MENU_TITLE_MIN_SIZE = 20;
constexpr size_t RES_MENU_ITEM_MIN_SIZE = 8;
constexpr size_t RES_STRING_MIN_SIZE = 4;

// Layout units of dialog positions and sizes: 20000 + n is n character cells
// of the main font, 10000 + n is n pixels of the 320-wide low resolution
// (doubled on a 640-wide screen); anything else is plain pixels. A value
// above LAYOUT_CHARS_ABOVE counts as cells, one above LAYOUT_LOWRES_ABOVE as
// low-resolution pixels, so small negative offsets work for both.
constexpr int32_t LAYOUT_CHARS = 20000;
constexpr int32_t LAYOUT_LOWRES = 10000;
constexpr int32_t LAYOUT_CHARS_ABOVE = 15000;
constexpr int32_t LAYOUT_LOWRES_ABOVE = 5000;

// A string of a control record: absent (length 0 in the file) or a run of
// bytes, which may itself be empty only as far as its text goes ("\0").
struct ResString {
  bool present = false;
  std::string bytes;
};

struct ControlRes {
  int32_t kind = 0;
  int32_t id = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t style = 0;
  int32_t colour1 = 0, colour2 = 0;
  ResString name;
  ResString text1,
      text2;  // button captions/pictures, static text, menu file/entry, bitmask picture
  int32_t value1 = 0, value2 = 0;  // edit maxLength, scroll count and page
};

struct DialogRes {
  int16_t x = 0, y = 0, width = 0, height = 0, style = 0;
  std::vector<ControlRes> controls;  // the header's count is controls.size()
};

struct MenuItemRes {
  uint8_t hotKey = 0;
  uint8_t flags = 0;  // MENU_CHECKED, MENU_DISABLED, MENU_SEPARATOR
  uint16_t id = 0;
  std::string text;  // without the NUL the file adds; none for separators
};

struct MenuTitleRes {
  uint8_t hotKey = 0;
  uint8_t flags = 0;  // MENU_DISABLED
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

// True when the first 12 bytes are the signature, letter case ignored.
inline bool ResSignatureMatches(const uint8_t* data) {
  for (size_t i = 0; i < RES_SIGNATURE_CHECKED; ++i)
    if (std::tolower(data[i]) != std::tolower(static_cast<unsigned char>(RES_SIGNATURE[i])))
      return false;
  return true;
}

inline bool ResFail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

inline void ResPutString(ByteWriter& w, const ResString& s) {
  if (!s.present || s.bytes.empty()) {
    w.s16(0);
    return;
  }
  w.s16(static_cast<int16_t>(s.bytes.size()));
  w.bytes(s.bytes.data(), s.bytes.size());
}

// int16 length, then that many bytes; 0 means no string.
inline bool ResGetString(ByteReader& r, ResString* s) {
  int16_t n = r.s16();
  if (!r.ok() || n < 0) return false;
  s->present = n > 0;
  s->bytes.clear();
  if (n == 0) return true;
  if (!r.has(static_cast<size_t>(n))) return false;
  s->bytes.assign(reinterpret_cast<const char*>(r.here()), static_cast<size_t>(n));
  r.skip(static_cast<size_t>(n));
  return true;
}

// Menu texts carry their NUL inside the length.
inline void ResPutMenuText(ByteWriter& w, const std::string& s) {
  w.s16(static_cast<int16_t>(s.size() + 1));
  w.bytes(s.data(), s.size());
  w.u8(0);
}

inline bool ResGetMenuText(ByteReader& r, std::string* s) {
  int16_t n = r.s16();
  if (!r.ok() || n < 0 || !r.has(static_cast<size_t>(n))) return false;
  const char* p = reinterpret_cast<const char*>(r.here());
  s->assign(p, strnlen(p, static_cast<size_t>(n)));
  r.skip(static_cast<size_t>(n));
  return true;
}

// ---- the entries ------------------------------------------------------------
//
// Each writer gives one resource's bytes. Each reader decodes one resource
// from the start of the bytes and reports how many it used; false (with a
// reason) when the bytes are not such a resource. Nothing is read past size.

// ---- dialogs --------------------------------------------------------------

inline std::vector<uint8_t> WriteDialog(const DialogRes& d) {
  ByteWriter w;
  w.s16(d.x);
  w.s16(d.y);
  w.s16(d.width);
  w.s16(d.height);
  w.s16(d.style);
  w.s16(static_cast<int16_t>(d.controls.size()));
  for (const ControlRes& c : d.controls) {
    for (int32_t v : {c.kind, c.id, c.x, c.y, c.width, c.height, c.style, c.colour1, c.colour2})
      w.s32(v);
    ResPutString(w, c.name);
    switch (c.kind) {
      case CONTROL_BUTTON:
      case CONTROL_MENUBAR:
        ResPutString(w, c.text1);
        ResPutString(w, c.text2);
        break;
      case CONTROL_STATIC:
      case CONTROL_BITMASK:
        ResPutString(w, c.text1);
        break;
      case CONTROL_EDIT:
        w.s32(c.value1);
        break;
      case CONTROL_SCROLL:
        w.s32(c.value1);
        w.s32(c.value2);
        break;
      default:
        break;
    }
  }
  return w.buffer();
}

inline bool ReadDialog(const uint8_t* data, size_t size, DialogRes* out, size_t* used,
                       std::string* why) {
  ByteReader r(data, size);
  DialogRes d;
  d.x = r.s16();
  d.y = r.s16();
  d.width = r.s16();
  d.height = r.s16();
  d.style = r.s16();
  int16_t count = r.s16();
  if (!r.ok()) return ResFail(why, "dialog header is short");
  if (count < 0) return ResFail(why, "negative control count");
  // An absurd count fails before any memory is taken for it.
  if (static_cast<size_t>(count) * RES_CONTROL_MIN_SIZE > r.left())
    return ResFail(why, "control count past the end");
  for (int i = 0; i < count; ++i) {
    ControlRes c;
    int32_t* fields[] = {&c.kind,   &c.id,    &c.x,       &c.y,      &c.width,
                         &c.height, &c.style, &c.colour1, &c.colour2};
    for (int32_t* f : fields) *f = r.s32();
    if (!r.ok()) return ResFail(why, "control record " + std::to_string(i) + " is short");
    if (c.kind < CONTROL_END || c.kind > CONTROL_BITMASK)
      return ResFail(why, "control record " + std::to_string(i) + " has unknown kind " +
                              std::to_string(c.kind));
    bool ok = ResGetString(r, &c.name);
    switch (c.kind) {
      case CONTROL_BUTTON:
      case CONTROL_MENUBAR:
        ok = ok && ResGetString(r, &c.text1) && ResGetString(r, &c.text2);
        break;
      case CONTROL_STATIC:
      case CONTROL_BITMASK:
        ok = ok && ResGetString(r, &c.text1);
        if (ok && !c.text1.present)
          return ResFail(why, "control record " + std::to_string(i) + " needs its text");
        break;
      case CONTROL_EDIT:
        c.value1 = r.s32();
        break;
      case CONTROL_SCROLL:
        c.value1 = r.s32();
        c.value2 = r.s32();
        break;
      default:
        break;
    }
    if (!ok || !r.ok()) return ResFail(why, "control record " + std::to_string(i) + " is short");
    d.controls.push_back(std::move(c));
  }
  if (out) *out = std::move(d);
  if (used) *used = r.pos();
  return true;
}

// ---- menus ----------------------------------------------------------------

inline std::vector<uint8_t> WriteMenu(const MenuRes& m) {
  ByteWriter w;
  w.u16(static_cast<uint16_t>(m.titles.size()));
  for (const MenuTitleRes& t : m.titles) {
    bool items = t.hasItems || !t.items.empty();
    w.u32(0);  // text pointer, filled in by the loader
    w.u8(t.hotKey);
    w.u8(t.flags);
    w.u16(0);  // width and offset are computed on loading
    w.u16(0);
    w.u16(static_cast<uint16_t>(t.items.size()));
    w.u16(items ? 0 : t.id);
    w.u32(items ? 1 : 0);
    ResPutMenuText(w, t.text);
    if (!items) continue;
    for (const MenuItemRes& it : t.items) {
      w.u32(0);
      w.u8(it.hotKey);
      w.u8(it.flags);
      w.u16(it.id);
      if (!(it.flags & MENU_SEPARATOR)) ResPutMenuText(w, it.text);
    }
  }
  return w.buffer();
}

inline bool ReadMenu(const uint8_t* data, size_t size, MenuRes* out, size_t* used,
                     std::string* why) {
  ByteReader r(data, size);
  MenuRes m;
  uint16_t titles = r.u16();
  if (!r.ok()) return ResFail(why, "menu header is short");
  if (static_cast<size_t>(titles) * RES_MENU_TITLE_MIN_SIZE > r.left())
    return ResFail(why, "title count past the end");
  for (unsigned i = 0; i < titles; ++i) {
    MenuTitleRes t;
    r.u32();
    t.hotKey = r.u8();
    t.flags = r.u8();
    r.u16();
    r.u16();
    uint16_t itemCount = r.u16();
    uint16_t field = r.u16();
    uint32_t itemsPtr = r.u32();
    if (!r.ok() || !ResGetMenuText(r, &t.text))
      return ResFail(why, "title " + std::to_string(i) + " is short");
    t.hasItems = itemsPtr != 0;
    if (!t.hasItems) t.id = field;
    if (t.hasItems) {
      if (static_cast<size_t>(itemCount) * RES_MENU_ITEM_MIN_SIZE > r.left())
        return ResFail(why, "item count of title " + std::to_string(i) + " past the end");
      for (unsigned k = 0; k < itemCount; ++k) {
        MenuItemRes it;
        r.u32();
        it.hotKey = r.u8();
        it.flags = r.u8();
        it.id = r.u16();
        if (!r.ok() || (!(it.flags & MENU_SEPARATOR) && !ResGetMenuText(r, &it.text)))
          return ResFail(
              why, "item " + std::to_string(k) + " of title " + std::to_string(i) + " is short");
        t.items.push_back(std::move(it));
      }
    }
    m.titles.push_back(std::move(t));
  }
  if (out) *out = std::move(m);
  if (used) *used = r.pos();
  return true;
}

// ---- string tables --------------------------------------------------------

inline std::vector<uint8_t> WriteStringTable(const std::vector<StringRes>& strings) {
  ByteWriter w;
  w.u16(static_cast<uint16_t>(strings.size()));
  for (const StringRes& s : strings) {
    w.u16(s.id);
    w.s16(static_cast<int16_t>(s.text.size()));
    w.bytes(s.text.data(), s.text.size());
  }
  return w.buffer();
}

inline bool ReadStringTable(const uint8_t* data, size_t size, std::vector<StringRes>* out,
                            size_t* used, std::string* why) {
  ByteReader r(data, size);
  uint16_t count = r.u16();
  if (!r.ok()) return ResFail(why, "string table header is short");
  if (static_cast<size_t>(count) * RES_STRING_MIN_SIZE > r.left())
    return ResFail(why, "string count past the end");
  std::vector<StringRes> v;
  for (unsigned i = 0; i < count; ++i) {
    StringRes s;
    s.id = r.u16();
    int16_t n = r.s16();
    if (!r.ok() || n < 0 || !r.has(static_cast<size_t>(n)))
      return ResFail(why, "string " + std::to_string(i) + " is short");
    s.text.assign(reinterpret_cast<const char*>(r.here()), static_cast<size_t>(n));
    r.skip(static_cast<size_t>(n));
    v.push_back(std::move(s));
  }
  if (out) *out = std::move(v);
  if (used) *used = r.pos();
  return true;
}

// ---- the container ------------------------------------------------------------
//
// WriteResourceFile lays the signature, one entry per resource, the all-zero
// terminating entry and the data back to back in entry order.
// ReadResourceFile splits a file into its entries.

inline std::vector<uint8_t> WriteResourceFile(const std::vector<ResEntry>& entries) {
  ByteWriter w;
  w.bytes(RES_SIGNATURE, RES_HEADER_SIZE);
  size_t offset = RES_HEADER_SIZE + (entries.size() + 1) * RES_ENTRY_SIZE;
  size_t end = offset;
  for (const ResEntry& e : entries) end += e.data.size();
  for (const ResEntry& e : entries) {
    w.name(e.name, RES_NAME_SIZE);
    // An entry runs to the next larger offset: an empty one points at the
    // end of the file, or it would read as its successor's data.
    w.u32(static_cast<uint32_t>(e.data.empty() ? end : offset));
    offset += e.data.size();
  }
  w.name("", RES_NAME_SIZE);
  w.u32(0);
  for (const ResEntry& e : entries) w.bytes(e.data.data(), e.data.size());
  return w.buffer();
}

inline bool ReadResourceFile(const uint8_t* data, size_t size, std::vector<ResEntry>* out,
                             std::string* why) {
  if (size < RES_HEADER_SIZE) return ResFail(why, "too short for a resource file");
  if (!ResSignatureMatches(data)) return ResFail(why, "not a resource file (wrong signature)");
  struct Raw {
    std::string name;
    uint32_t offset;
  };
  std::vector<Raw> raw;
  ByteReader r(data, size);
  r.skip(RES_HEADER_SIZE);
  while (r.has(RES_ENTRY_SIZE) && *r.here() != 0) {
    Raw e;
    e.name = r.name(RES_NAME_SIZE);
    e.offset = r.u32();
    if (e.offset > size) return ResFail(why, "resource " + e.name + " starts past the end");
    raw.push_back(e);
  }
  std::vector<uint32_t> starts;
  for (const Raw& e : raw) starts.push_back(e.offset);
  std::sort(starts.begin(), starts.end());
  out->clear();
  for (const Raw& e : raw) {
    auto next = std::upper_bound(starts.begin(), starts.end(), e.offset);
    size_t end = next == starts.end() ? size : *next;
    ResEntry x;
    x.name = e.name;
    x.data.assign(data + e.offset, data + end);
    out->push_back(std::move(x));
  }
  return true;
}
