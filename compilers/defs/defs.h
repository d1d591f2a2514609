// The front end shared by the definition compilers: command line and file
// naming, the line reader with #include and #define, substitution, comments,
// messages with file and line, the error and warning counters and the summary.
// Each compiler supplies a DefsCompiler that takes the pre-processed lines and
// produces the output file's bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// The line buffer: a line longer than this is read as several lines, and a
// substitution never grows a line past it.
constexpr int DEFS_LINE_MAX = 511;
// Includes nest at most this deep, and one run reads at most this many.
constexpr int DEFS_MAX_INCLUDE_DEPTH = 32;
constexpr int DEFS_MAX_INCLUDES = 10000;

// The record parser's state. It belongs to the file being read: an included
// file starts outside a record and the including file resumes its own state.
struct ParseState {
  bool inRecord = false;
  int field = 0;
  int record = -1;  // index of the record being filled
};

// One compiler's record parser and writer.
class DefsCompiler {
 public:
  virtual ~DefsCompiler() = default;
  // A pre-processed line that is neither #include nor #define. text is
  // NUL-terminated, at most DEFS_LINE_MAX characters, and may be modified.
  virtual void Line(char* text, ParseState& state) = 0;
  // The output file's bytes after the whole input was read; errors is the
  // final error count. May be empty.
  virtual std::vector<uint8_t> Output(int errors) = 0;
};

// Opens a text file for the reader: fills text and a key that identifies the
// file (two names of one file give one key). false when it cannot be opened.
using DefsOpenFn =
    std::function<bool(const std::string& name, std::string& text, std::string& key)>;

// The definition names, searched at a line position: the longest name that
// begins there is found with one hash probe per distinct name length (longest
// first), after a two-character filter that rejects almost every position. The
// cost per character does not depend on how many definitions there are.
class NameIndex {
 public:
  NameIndex() { clear(); }
  void clear();
  // Adds name as definition index def (names are unique, never removed).
  void insert(std::string_view name, int32_t def);
  // Earliest position >= from in line[0, n) where a name begins, the longest
  // one there: its definition index (or -1), position and length.
  int32_t find(const char* line, int n, int from, int* pos, int* len) const;
  // The definition index of exactly this name, or -1.
  int32_t lookup(std::string_view name) const;

 private:
  // 16 bytes, so that the table of many definitions stays small enough to
  // be found in the cache.
  struct Slot {
    uint32_t tag = 0;  // low half of the name's hash
    int32_t def = -1;  // -1: empty
    uint16_t len = 0;
    char head[6] = {};  // the name's first bytes, so most compares stay in the slot
  };
  uint64_t hashOf(std::string_view name) const;
  static unsigned PairOf(uint8_t a, uint8_t b) { return ((a << 4) ^ b ^ (a >> 4 << 9)) & 4095; }
  int32_t probe(uint64_t hash, int len, const char* text) const;
  void grow();

  bool first_[256];      // some name starts with this byte
  int32_t single_[256];  // names of one character
  // By the first two bytes (folded): bit l set when a name of length l
  // (2..62) starts with them, bit 63 for longer names.
  uint64_t pairLens_[4096];
  std::vector<int> lengths_;  // distinct lengths >= 63, longest first
  int longest_ = 0;
  std::vector<Slot> table_;         // open addressing on the name's hash
  std::vector<std::string> names_;  // by definition index, for the final compare
  size_t used_ = 0;
};

// The definitions by value: the first in list order whose value is a given
// text. A definition whose value changes is added again under the new one;
// entries that no longer hold are dropped when a look-up meets them, so every
// operation costs about the same however many definitions there are.
//
// Values are mostly numbers and look-ups are for names, so adding only notes
// the definition and the value's first two bytes; the table is brought up to
// date when a look-up's first two bytes are those of some value.
class ValueIndex {
 public:
  ValueIndex() { clear(); }
  void clear();
  // Definition def now has value.
  void add(std::string_view value, int32_t def) {
    if (value.empty()) return;
    const unsigned bit = FilterBit(value);
    filter_[bit >> 6] |= 1ull << (bit & 63);
    pending_.push_back(def);
  }
  // The smallest definition index whose value, as valueOf(index) tells it
  // now, equals text; -1 when there is none.
  template <typename ValueOf>
  int32_t first(std::string_view text, ValueOf valueOf);

 private:
  struct Slot {
    uint32_t tag = 0;  // low half of the value's hash
    int32_t id = -1;   // index into users_, -1: empty
  };
  struct Users {
    std::string value;
    int32_t one = -1;           // a user kept outside the heap (most values have one)
    std::vector<int32_t> heap;  // further users, smallest on top
  };
  static unsigned FilterBit(std::string_view text) {
    return static_cast<uint8_t>(text[0]) << 8 |
           (text.size() > 1 ? static_cast<uint8_t>(text[1]) : 0);
  }
  static uint64_t HashOf(std::string_view text);
  int32_t idOf(std::string_view text, uint64_t hash) const;
  void insert(std::string_view value, int32_t def);
  void grow();
  uint64_t filter_[1024];         // one bit per pair of first bytes of a value added
  std::vector<int32_t> pending_;  // added, not yet in the table (their values as they are now)
  std::vector<Slot> table_;
  std::vector<Users> users_;
};

struct Definition {
  std::string name;
  std::string value;
};

// Process-wide state of the front end; ResetDefs() gives a fresh run.
struct DefsState {
  std::vector<Definition> defs;  // in list order; redefinition replaces in place
  NameIndex names;               // also finds a definition by its name
  ValueIndex values;
  int errors = 0;
  int warnings = 0;
  int includes = 0;          // include files read in this run
  bool fatal = false;        // out of memory for a record: stop reading
  bool slashValues = false;  // some value holds a "/", so substitution can make comments
  // Messages collect here; when sink is set they are written to it as they grow.
  std::string out;
  FILE* sink = nullptr;
  // How included files are opened; empty means the disk.
  DefsOpenFn open;
  // The file being read, for message prefixes.
  const std::string* fileName = nullptr;
  int lineNo = 0;
  const char* lineAsRead = "";
  std::vector<std::string> openKeys;  // files being read, outermost first
};
extern DefsState gDefs;
void ResetDefs();

// ---- messages ------------------------------------------------------------

void DefsPrint(std::string_view text);
void DefsPrint(long value);
// "ERROR: (file:line" or "WARNING: (file:line", counting one error or warning.
void DefsErrorPrefix();
void DefsWarningPrefix();
// The current line as read, with its line end.
void DefsPrintLineAsRead();
void DefsFlush();

// ---- reading ---------------------------------------------------------------

// Reads a whole definition text held in memory as the file name, with its
// includes, handing record lines to c.
void DefsParseText(const std::string& name, std::string_view text, DefsCompiler& c);
// Reads a definition text from the disk as the programs do; false when it
// cannot be opened.
bool DefsParseFile(const std::string& name, DefsCompiler& c);
// Pre-processes one line in place (tabs, leading spaces, substitution, "//"
// and block comments). Returns true when the line ends inside an unterminated
// block comment. line holds at most DEFS_LINE_MAX characters and room for a NUL.
bool DefsPreprocess(char* line);
// Handles a "#define" line; false when it is malformed.
bool DefsDefine(const char* line);

// The disk opener: a regular file by its name, or, failing that, with "\"
// read as "/" and each component matched without regard to case.
bool DefsOpenDisk(const std::string& name, std::string& text, std::string& key);

// ---- field helpers shared by the record parsers ---------------------------

// Numbers as the C library's atoi/atol and scanf's %i read them, held to the
// 32-bit range.
int32_t DefsAtoi(const char* s);
// Reads up to max numbers in scanf's %i form, separated by white space; returns
// how many were read, or -1 when the text ends before the first (as scanf).
int DefsScanInts(const char* s, int32_t* values, int max);
// The first string in quotes (either quote character; the closing quote is the
// next one of the same kind not preceded by a backslash; without one the rest
// of the text). found is false when there is no quote at all.
std::string_view DefsFirstQuoted(std::string_view text, bool* found);

// ---- the program -------------------------------------------------------------

// The whole program: command line, files, reading, summary and output. usage is
// the line printed after "\nUSAGE:\n". Returns the exit status.
int DefsMain(int argc, char** argv, const char* usage, DefsCompiler& c);
// Output name from the arguments (".dat" rules).
std::string DefsOutputName(int argc, char** argv);
std::string DefsInputName(const char* arg);

// ---- brace records -----------------------------------------------------------

// One line of the brace-delimited record formats (units and support cards):
// "{" opens a zeroed record, each "." ends a field that goes to field(record,
// text), and "}" closes the record, which counts as complete when
// closes(field number) says so; otherwise the line is reported with the
// program's own incomplete text.
template <typename Record, typename FieldFn, typename ClosesFn>
void DefsBraceRecordLine(char* text, ParseState& st, std::vector<Record>& records, int& complete,
                         const char* outOfMemory, const char* incomplete, FieldFn field,
                         ClosesFn closes) {
  if (text[0] == '{') {
    try {
      records.emplace_back();
    } catch (const std::bad_alloc&) {
      DefsPrint(outOfMemory);
      gDefs.fatal = true;
      return;
    }
    std::memset(static_cast<void*>(&records.back()), 0, sizeof(Record));
    st.inRecord = true;
    st.field = 1;
    st.record = static_cast<int>(records.size()) - 1;
    ++text;
  } else if (!st.inRecord) {
    return;
  }
  Record& r = records[st.record];
  char* start = text;
  for (char* dot; (dot = std::strchr(start, '.')) != nullptr; start = dot + 1) {
    *dot = 0;
    field(r, start);
  }
  if (std::strchr(start, '}')) {
    if (closes(st.field)) {
      r.complete = true;
      ++complete;
      st.inRecord = false;
    } else {
      DefsPrintLineAsRead();
      DefsErrorPrefix();
      DefsPrint(incomplete);
    }
  }
}

// ---- inline ------------------------------------------------------------------

template <typename ValueOf>
int32_t ValueIndex::first(std::string_view text, ValueOf valueOf) {
  if (text.empty()) return -1;
  const unsigned bit = FilterBit(text);
  if (!(filter_[bit >> 6] >> (bit & 63) & 1)) return -1;
  for (int32_t d : pending_) insert(valueOf(d), d);
  pending_.clear();
  const int32_t id = idOf(text, HashOf(text));
  if (id < 0) return -1;
  Users& u = users_[id];
  if (u.one >= 0 && valueOf(u.one) != text) u.one = -1;
  auto later = [](int32_t a, int32_t b) { return a > b; };
  while (!u.heap.empty() && valueOf(u.heap.front()) != text) {
    std::pop_heap(u.heap.begin(), u.heap.end(), later);
    u.heap.pop_back();
  }
  if (u.heap.empty()) return u.one;
  return u.one >= 0 && u.one < u.heap.front() ? u.one : u.heap.front();
}
