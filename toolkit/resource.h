// Dialogs built from resource files: a dialog entry holds the dialog's
// rectangle and style and one record per control; CreateDialog decodes it,
// keeps the decoded template for the dialog's lifetime and builds every
// control. Pictures named by the records are cached per dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "resfiles/resformat.h"
#include "toolkit/dialog.h"

// A picture file named by a control record, loaded once per dialog.
struct ControlPicture {
  std::string name;
  Picture picture;  // header values and pixels in the display layout
};

// One string of a record: absent, or a NUL-terminated text with at least 16
// bytes of room (a static's MSG_SETCOUNT writes numbers into its text).
struct RecordString {
  bool present = false;
  std::vector<char> text;
  const char* c_str() const { return present ? text.data() : nullptr; }
};

struct ControlRecord {
  Window* control = nullptr;  // null until created
  int32_t kind = 0;
  RecordString name;  // a label of the record, not used by the toolkit
  int32_t id = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;  // layout units, as in the file
  int32_t style = 0;
  int32_t colour1 = 0, colour2 = 0;
  // Extra data: button captions or pictures, static text, menu file and
  // entry, bitmask picture; edit maxLength; scroll count and page.
  RecordString text1, text2;
  int32_t value1 = 0, value2 = 0;
};

struct DialogTemplate {
  int16_t x = 0, y = 0, width = 0, height = 0, style = 0, count = 0;
  std::vector<std::unique_ptr<ControlPicture>> pictures;  // cache, in load order
  std::vector<ControlRecord> records;                     // file order
};

// Decodes a dialog entry from bytes (the entry and anything after it), as
// ReadDialog of resfiles/resformat.h does. False when a record is short, has
// an unknown kind or lacks a required string.
bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate* out);

// Builds a Dialog in the given object from entryName of resourceFile. A load
// that fails leaves the dialog with a zero rectangle and no controls (DoModal
// returns 0 at once). An entry that the file does not hold at all is a broken
// installation: the program stops with toolkit string 32002 naming the entry
// and the file.
Dialog* CreateDialog(Dialog* dialog, Window* parent, const char* resourceFile,
                     const char* entryName);

// Frees the picture cache, destroys every created control, frees the
// records and the template itself.
void FreeDialogTemplate(DialogTemplate* dialogTemplate);

// The text of toolkit string id with its "%s" replaced by name ("%%" gives
// a percent sign); nothing else in a text from the string table is taken as
// a format, so a damaged table cannot make it read past its arguments.
std::string ToolkitMessage(int32_t id, const std::string& name);

// The cached picture of that name (case-blind), loaded on first use; null
// when it cannot be read.
const Picture* GetControlPicture(DialogTemplate* dialogTemplate, const char* name);
