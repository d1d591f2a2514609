// The definition front end. The reader works on a fixed line buffer, exactly
// as the texts were always read: a line is at most DEFS_LINE_MAX characters and
// a substitution that would grow it further is cut there.
#include "compilers/defs/defs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>

#include "base/paths.h"
#include "base/regfile.h"

DefsState gDefs;

void ResetDefs() { gDefs = DefsState(); }

// ---- name search -------------------------------------------------------------

static inline uint64_t HashStep(uint64_t h, uint8_t c) { return (h ^ c) * 0x100000001B3ull; }
constexpr uint64_t kHashStart = 0xCBF29CE484222325ull;
static inline size_t SlotOf(uint64_t h, size_t mask) {
  return static_cast<size_t>((h ^ (h >> 31)) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

void NameIndex::clear() {
  std::fill(first_, first_ + 256, false);
  std::fill(single_, single_ + 256, -1);
  std::fill(pairLens_, pairLens_ + 4096, 0);
  lengths_.clear();
  longest_ = 0;
  table_.assign(64, Slot{});
  names_.clear();
  used_ = 0;
}

uint64_t NameIndex::hashOf(std::string_view name) const {
  uint64_t h = kHashStart;
  for (unsigned char c : name) h = HashStep(h, c);
  return h;
}

void NameIndex::grow() {
  // Rebuilt from the names in definition order: read in sequence, only the
  // new table is written at random.
  std::vector<Slot> table(table_.size() * 2);
  const size_t mask = table.size() - 1;
  for (size_t def = 0; def < names_.size(); ++def) {
    const std::string& name = names_[def];
    if (name.size() < 2) continue;  // names of one character live in single_
    const uint64_t h = hashOf(name);
    size_t i = SlotOf(h, mask);
    while (table[i].def >= 0) i = (i + 1) & mask;
    Slot& s = table[i];
    s.tag = static_cast<uint32_t>(h);
    s.def = static_cast<int32_t>(def);
    s.len = static_cast<uint16_t>(name.size());
    std::memcpy(s.head, name.data(), std::min(name.size(), sizeof s.head));
  }
  table_.swap(table);
}

void NameIndex::insert(std::string_view name, int32_t def) {
  if (name.empty()) return;
  if (names_.size() <= static_cast<size_t>(def)) names_.resize(def + 1);
  names_[def] = std::string(name);
  const uint8_t c0 = static_cast<uint8_t>(name[0]);
  first_[c0] = true;
  if (name.size() == 1) {
    single_[c0] = def;
    return;
  }
  const int len = static_cast<int>(name.size());
  pairLens_[PairOf(c0, static_cast<uint8_t>(name[1]))] |= 1ull << std::min(len, 63);
  if (len >= 63) {
    auto at = std::lower_bound(lengths_.begin(), lengths_.end(), len, std::greater<int>());
    if (at == lengths_.end() || *at != len) lengths_.insert(at, len);
  }
  longest_ = std::max(longest_, len);
  uint64_t h = kHashStart;
  for (unsigned char c : name) h = HashStep(h, c);
  if ((used_ + 1) * 2 > table_.size()) grow();
  const size_t mask = table_.size() - 1;
  size_t i = SlotOf(h, mask);
  while (table_[i].def >= 0) i = (i + 1) & mask;
  Slot& s = table_[i];
  s.tag = static_cast<uint32_t>(h);
  s.def = def;
  s.len = static_cast<uint16_t>(len);
  std::memcpy(s.head, name.data(), std::min<size_t>(name.size(), sizeof s.head));
  ++used_;
}

inline int32_t NameIndex::probe(uint64_t hash, int len, const char* text) const {
  const size_t mask = table_.size() - 1;
  for (size_t i = SlotOf(hash, mask);; i = (i + 1) & mask) {
    const Slot& s = table_[i];
    if (s.def < 0) return -1;
    if (s.tag != static_cast<uint32_t>(hash) || s.len != len) continue;
    const int inSlot = std::min<int>(len, sizeof s.head);
    if (std::memcmp(s.head, text, inSlot) == 0 &&
        (len == inSlot ||
         std::memcmp(names_[s.def].data() + inSlot, text + inSlot, len - inSlot) == 0))
      return s.def;
  }
}

int32_t NameIndex::find(const char* line, int n, int from, int* pos, int* len) const {
  uint64_t prefix[DEFS_LINE_MAX + 2];
  for (int i = from; i < n; ++i) {
    const uint8_t c0 = static_cast<uint8_t>(line[i]);
    if (!first_[c0]) continue;
    if (i + 1 < n) {
      const uint64_t lens = pairLens_[PairOf(c0, static_cast<uint8_t>(line[i + 1]))];
      if (lens) {
        const int most = (lens >> 63) ? longest_ : 63 - __builtin_clzll(lens);
        const int room = std::min(most, n - i);
        uint64_t h = kHashStart;
        for (int k = 0; k < room; ++k)
          prefix[k + 1] = h = HashStep(h, static_cast<uint8_t>(line[i + k]));
        int32_t d = -1;
        int l = 0;
        if (lens >> 63) {
          for (int ll : lengths_)
            if (ll <= room && (d = probe(prefix[ll], ll, line + i)) >= 0) {
              l = ll;
              break;
            }
        }
        for (uint64_t m = lens & ~(1ull << 63); d < 0 && m; m &= ~(1ull << l)) {
          l = 63 - __builtin_clzll(m);
          if (l <= room) d = probe(prefix[l], l, line + i);
        }
        if (d >= 0) {
          *pos = i;
          *len = l;
          return d;
        }
      }
    }
    if (single_[c0] >= 0) {
      *pos = i;
      *len = 1;
      return single_[c0];
    }
  }
  return -1;
}

int32_t NameIndex::lookup(std::string_view name) const {
  if (name.empty()) return -1;
  if (name.size() == 1) return single_[static_cast<uint8_t>(name[0])];
  return probe(hashOf(name), static_cast<int>(name.size()), name.data());
}

void ValueIndex::clear() {
  std::fill(std::begin(filter_), std::end(filter_), 0);
  pending_.clear();
  table_.assign(64, Slot{});
  users_.clear();
}

uint64_t ValueIndex::HashOf(std::string_view text) {
  uint64_t h = kHashStart;
  for (unsigned char c : text) h = HashStep(h, c);
  return h;
}

void ValueIndex::grow() {
  // Rebuilt from the values in the order they came: read in sequence, only
  // the new table is written at random.
  std::vector<Slot> table(table_.size() * 2);
  const size_t mask = table.size() - 1;
  for (size_t id = 0; id < users_.size(); ++id) {
    const uint64_t h = HashOf(users_[id].value);
    size_t i = SlotOf(h, mask);
    while (table[i].id >= 0) i = (i + 1) & mask;
    table[i] = Slot{static_cast<uint32_t>(h), static_cast<int32_t>(id)};
  }
  table_.swap(table);
}

int32_t ValueIndex::idOf(std::string_view text, uint64_t hash) const {
  const size_t mask = table_.size() - 1;
  for (size_t i = SlotOf(hash, mask);; i = (i + 1) & mask) {
    const Slot& s = table_[i];
    if (s.id < 0) return -1;
    if (s.tag == static_cast<uint32_t>(hash) && users_[s.id].value == text) return s.id;
  }
}

void ValueIndex::insert(std::string_view value, int32_t def) {
  const uint64_t h = HashOf(value);
  int32_t id = idOf(value, h);
  if (id < 0) {
    if ((users_.size() + 1) * 2 > table_.size()) grow();
    const size_t mask = table_.size() - 1;
    size_t i = SlotOf(h, mask);
    while (table_[i].id >= 0) i = (i + 1) & mask;
    id = static_cast<int32_t>(users_.size());
    table_[i] = Slot{static_cast<uint32_t>(h), id};
    users_.push_back(Users{std::string(value), def, {}});
    return;
  }
  Users& u = users_[id];
  if (u.one < 0 || u.one == def) {
    u.one = def;
    return;
  }
  u.heap.push_back(def);
  std::push_heap(u.heap.begin(), u.heap.end(), [](int32_t a, int32_t b) { return a > b; });
}

// ---- messages ----------------------------------------------------------------

void DefsPrint(std::string_view text) {
  gDefs.out.append(text);
  if (gDefs.sink && gDefs.out.size() >= (1u << 16)) DefsFlush();
}

void DefsPrint(long value) { DefsPrint(std::to_string(value)); }

void DefsFlush() {
  if (!gDefs.sink) return;
  if (!gDefs.out.empty()) std::fwrite(gDefs.out.data(), 1, gDefs.out.size(), gDefs.sink);
  gDefs.out.clear();
  std::fflush(gDefs.sink);
}

static void Prefix(const char* kind) {
  DefsPrint(kind);
  if (gDefs.fileName) DefsPrint(*gDefs.fileName);
  DefsPrint(":");
  DefsPrint(static_cast<long>(gDefs.lineNo));
}

void DefsErrorPrefix() {
  ++gDefs.errors;
  Prefix("ERROR: (");
}

void DefsWarningPrefix() {
  ++gDefs.warnings;
  Prefix("WARNING: (");
}

void DefsPrintLineAsRead() { DefsPrint(gDefs.lineAsRead); }

// ---- numbers and quotes -------------------------------------------------------

static inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t DefsAtoi(const char* s) {
  while (IsSpace(*s)) ++s;
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  // Held to the 32-bit range, as the 32-bit library did.
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    if (v > 0x80000000ll) v = 0x80000000ll;
  }
  if (neg) v = -v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

static inline int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

int DefsScanInts(const char* s, int32_t* values, int max) {
  int k = 0;
  while (k < max) {
    while (IsSpace(*s)) ++s;
    if (!*s) return k ? k : -1;
    const char* p = s;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
      base = 16;
      p += 2;
    } else if (p[0] == '0') {
      base = 8;
    }
    if (DigitValue(*p) >= base) return k;
    // Wraps at 32 bits like the scanner it replaces, so that a flag word such
    // as 0xFFFFFFFF keeps every bit.
    uint32_t v = 0;
    for (; DigitValue(*p) < base; ++p) v = v * static_cast<uint32_t>(base) + DigitValue(*p);
    if (neg) v = 0u - v;
    values[k++] = static_cast<int32_t>(v);
    s = p;
  }
  return k;
}

std::string_view DefsFirstQuoted(std::string_view text, bool* found) {
  size_t q = text.find_first_of("\"'");
  if (q == std::string_view::npos) {
    if (found) *found = false;
    return {};
  }
  if (found) *found = true;
  const char quote = text[q];
  size_t i = q + 1;
  while (i < text.size() && !(text[i] == quote && text[i - 1] != '\\')) ++i;
  return text.substr(q + 1, i - q - 1);
}

// ---- substitution ------------------------------------------------------------

// Replaces line[pos, pos + len) by value, keeping the line within the buffer.
static void Replace(char* line, int& n, int pos, int len, const std::string& value) {
  const int vl = static_cast<int>(value.size());
  if (pos + vl >= DEFS_LINE_MAX) {
    std::memcpy(line + pos, value.data(), DEFS_LINE_MAX - pos);
    n = DEFS_LINE_MAX;
  } else {
    const int tail = std::min(n - pos - len, DEFS_LINE_MAX - pos - vl);
    std::memmove(line + pos + vl, line + pos + len, tail);
    std::memcpy(line + pos, value.data(), vl);
    n = pos + vl + tail;
  }
  line[n] = 0;
}

// Returns the line's new length.
static int Substitute(char* line, int n) {
  if (gDefs.defs.empty()) return n;
  int scan = 0;
  int repeats = 0;
  int pos = 0;
  int len = 0;
  for (int32_t d; (d = gDefs.names.find(line, n, scan, &pos, &len)) >= 0;) {
    Replace(line, n, pos, len, gDefs.defs[d].value);
    if (pos == scan) {
      if (++repeats > 10) {
        DefsWarningPrefix();
        DefsPrint(") Circular Define Statements:\n\t");
        DefsPrint(line);
        DefsPrint("\n");
        return n;
      }
    } else {
      scan = pos;
      repeats = 0;
    }
  }
  return n;
}

// line[n] is its NUL and no line feed comes before it.
static bool Preprocess(char* line, size_t n) {
  for (char* t = line; (t = static_cast<char*>(std::memchr(t, '\t', line + n - t))) != nullptr;)
    *t = ' ';
  size_t lead = 0;
  while (line[lead] == ' ') ++lead;
  if (lead) {
    n -= lead;
    std::memmove(line, line + lead, n + 1);
  }
  const bool slash = std::memchr(line, '/', n) != nullptr;
  if (!std::memchr(line, '#', n) || !std::strstr(line, "#define"))
    n = static_cast<size_t>(Substitute(line, static_cast<int>(n)));
  // Without a "/" in the line or in any value there is no comment to remove.
  if (!slash && !gDefs.slashValues) return false;
  if (char* c = std::strstr(line, "//")) *c = 0;
  while (char* s = std::strstr(line, "/*")) {
    // The comment closes at the first "*/" of the line, which may share the
    // opening's "*" ("/*/" closes itself, as it always did). A stray "*/" before
    // the opening closes nothing and stays plain text.
    char* e = std::strstr(s + 1, "*/");
    if (!e) {
      *s = 0;
      return true;
    }
    std::memmove(s, e + 2, std::strlen(e + 2) + 1);
  }
  return false;
}

bool DefsPreprocess(char* line) {
  if (char* lf = std::strchr(line, '\n')) *lf = 0;
  return Preprocess(line, std::strlen(line));
}

// ---- definitions --------------------------------------------------------------

static void QuotedWarning(const std::string& name, const char* what) {
  DefsWarningPrefix();
  DefsPrint(") \"");
  DefsPrint(name);
  DefsPrint("\"");
  DefsPrint(what);
}

bool DefsDefine(const char* line) {
  const char* p = line + 7;
  while (*p == ' ') ++p;
  const char* ns = p;
  while (*p && *p != ' ') ++p;
  std::string_view name(ns, p - ns);
  while (*p == ' ') ++p;
  const char* vs = p;
  while (*p && *p != ' ') ++p;
  std::string_view value(vs, p - vs);
  if (name.empty() || value.empty()) return false;
  try {
    std::string nm(name);
    std::string val(value);
    const int32_t s = gDefs.names.lookup(nm);
    const int32_t c =
        gDefs.values.first(nm, [](int32_t d) -> const std::string& { return gDefs.defs[d].value; });
    // The first definition in list order that either has this name or has it
    // as its value decides.
    if (s >= 0 && (c < 0 || s <= c)) {
      QuotedWarning(nm, " re-defined.\n");
      Definition& d = gDefs.defs[s];
      if (d.value == val) return true;
      gDefs.values.add(val, s);
      if (val.find('/') != std::string::npos) gDefs.slashValues = true;
      d.value = std::move(val);
      return true;
    }
    if (c >= 0) {
      if (gDefs.defs[c].name == val) QuotedWarning(gDefs.defs[c].name, " circular define.\n");
      return true;
    }
    const int32_t idx = static_cast<int32_t>(gDefs.defs.size());
    gDefs.names.insert(nm, idx);
    gDefs.values.add(val, idx);
    if (val.find('/') != std::string::npos) gDefs.slashValues = true;
    gDefs.defs.push_back(Definition{std::move(nm), std::move(val)});
  } catch (const std::bad_alloc&) {
    DefsPrint("ERROR: (Memory Shortage) Attempting to parse #define.\n");
    ++gDefs.errors;
  }
  return true;
}

// ---- files ---------------------------------------------------------------------

// A definition text, read whole into memory. It is read rather than mapped: a
// mapped file that another program truncates meanwhile would kill the process
// on the next access.
struct FileText {
  std::string owned;
  std::string_view view() const { return owned; }
};

static bool ReadRegular(const std::string& path, FileText& text, std::string& key) {
  // Regular files only, opened without blocking (a named pipe cannot stall
  // the open) and read no further than their size when opened, so neither a
  // device nor a file that keeps growing makes the read run on.
  FileId id;
  try {
    if (!ReadRegularFile(path.c_str(), &text.owned, nullptr, &id)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  key = std::to_string(id.dev) + ":" + std::to_string(id.ino);
  return true;
}

static bool OpenDisk(const std::string& name, FileText& text, std::string& key) {
  if (name.empty()) return false;
  if (ReadRegular(name, text, key)) return true;
  std::string loose;
  // The texts come from a system whose file names ignore case and use "\".
  return FindPathIgnoringCase(name, &loose) && loose != name && ReadRegular(loose, text, key);
}

bool DefsOpenDisk(const std::string& name, std::string& text, std::string& key) {
  FileText t;
  if (!OpenDisk(name, t, key)) return false;
  text = t.view();
  return true;
}

// ---- the reader -----------------------------------------------------------------

static void ReadText(const std::string& name, std::string_view text, DefsCompiler& c, int depth);

static void BadSyntax() {
  DefsErrorPrefix();
  DefsPrint(") Bad Syntax: ");
  DefsPrintLineAsRead();
  DefsPrint("\n");
}

static void Include(const char* line, DefsCompiler& c, int depth) {
  bool found = false;
  std::string name(DefsFirstQuoted(line, &found));
  if (!found) {
    BadSyntax();
    return;
  }
  // Depth alone does not bound the work: a file that includes another a
  // thousand times, each including a thousand more, nests only three deep.
  if (gDefs.includes >= DEFS_MAX_INCLUDES) {
    DefsErrorPrefix();
    DefsPrint(") Too many include files (more than ");
    DefsPrint(static_cast<long>(DEFS_MAX_INCLUDES));
    DefsPrint(" in one run): ");
    DefsPrint(name);
    DefsPrint("\n");
    return;
  }
  ++gDefs.includes;
  FileText text;
  std::string key;
  const bool opened = gDefs.open ? gDefs.open(name, text.owned, key) : OpenDisk(name, text, key);
  if (!opened) {
    DefsErrorPrefix();
    DefsPrint(") Could not open include file ");
    DefsPrint(name);
    DefsPrint("\n");
    return;
  }
  // A file that includes itself, directly or through others, would be read
  // without end; so would any chain deep enough to exhaust the stack.
  const char* refused = nullptr;
  if (std::find(gDefs.openKeys.begin(), gDefs.openKeys.end(), key) != gDefs.openKeys.end())
    refused = ") Include file includes itself: ";
  else if (depth + 1 >= DEFS_MAX_INCLUDE_DEPTH)
    refused = ") Include files nested too deeply: ";
  if (refused) {
    DefsErrorPrefix();
    DefsPrint(refused);
    DefsPrint(name);
    DefsPrint("\n");
    return;
  }
  const std::string* savedName = gDefs.fileName;
  const int savedLine = gDefs.lineNo;
  const char* savedRead = gDefs.lineAsRead;
  gDefs.openKeys.push_back(key);
  ReadText(name, text.view(), c, depth + 1);
  gDefs.openKeys.pop_back();
  gDefs.fileName = savedName;
  gDefs.lineNo = savedLine;
  gDefs.lineAsRead = savedRead;
}

static void ReadText(const std::string& name, std::string_view text, DefsCompiler& c, int depth) {
  // Text files from the original platform end their lines with CR LF; read
  // them as that platform's text mode did.
  std::string unix;
  if (text.find('\r') != std::string_view::npos) {
    unix.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) unix.push_back(text[i]);
    text = unix;
  }
  gDefs.fileName = &name;
  gDefs.lineNo = 0;
  char asRead[DEFS_LINE_MAX + 1];
  char work[DEFS_LINE_MAX + 1];
  gDefs.lineAsRead = asRead;
  bool inComment = false;
  ParseState state;
  const char* data = text.data();
  size_t pos = 0;
  while (pos < text.size() && !gDefs.fatal) {
    const size_t limit = std::min<size_t>(text.size() - pos, DEFS_LINE_MAX);
    const char* s = data + pos;
    const char* nl = static_cast<const char*>(std::memchr(s, '\n', limit));
    const size_t len = nl ? static_cast<size_t>(nl - s) + 1 : limit;
    pos += len;
    // The line is a C string: a NUL byte ends it.
    const size_t cl = strnlen(s, len);
    std::memcpy(asRead, s, cl);
    asRead[cl] = 0;
    ++gDefs.lineNo;
    std::memcpy(work, asRead, cl + 1);
    size_t wl = cl;
    if (wl && work[wl - 1] == '\n') work[--wl] = 0;
    if (inComment) {
      char* e = std::strstr(work, "*/");
      if (!e) continue;
      wl -= e + 2 - work;
      std::memmove(work, e + 2, wl + 1);
      inComment = false;
    }
    // A line that opens a comment it does not close ends there: the text
    // before the "/*" is dropped with it, as the texts have always been read.
    if (Preprocess(work, wl)) {
      inComment = true;
      continue;
    }
    if (std::strncmp(work, "#include", 8) == 0) {
      Include(work, c, depth);
    } else if (std::strncmp(work, "#define", 7) == 0) {
      if (!DefsDefine(work)) BadSyntax();
    } else {
      c.Line(work, state);
    }
  }
}

void DefsParseText(const std::string& name, std::string_view text, DefsCompiler& c) {
  ReadText(name, text, c, 0);
  gDefs.fileName = nullptr;
  gDefs.lineAsRead = "";
}

bool DefsParseFile(const std::string& name, DefsCompiler& c) {
  // A text and all it includes, every name not found as spelled, cost one
  // listing per folder.
  PathCacheScope folders;
  FileText text;
  std::string key;
  if (!OpenDisk(name, text, key)) return false;
  gDefs.openKeys.push_back(key);
  DefsParseText(name, text.view(), c);
  gDefs.openKeys.pop_back();
  return true;
}

// ---- the program ------------------------------------------------------------------

static size_t BaseStart(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string DefsInputName(const char* arg) {
  std::string name = arg;
  if (name.find('.', BaseStart(name)) == std::string::npos) name += ".txt";
  return name;
}

std::string DefsOutputName(int argc, char** argv) {
  std::string name = argc >= 3 ? argv[2] : argv[1];
  // Only the file name part counts: "../data/units.txt" is not named by its
  // directories' dots.
  const size_t dot = name.find('.', BaseStart(name));
  if (dot == std::string::npos)
    name += ".dat";
  else if (argc < 3)
    name = name.substr(0, dot) + ".dat";
  return name;
}

static int CannotOpen(const std::string& name, const char* usage) {
  DefsPrint("Could not open ");
  DefsPrint(name);
  DefsPrint("\nUSAGE:\n");
  DefsPrint(usage);
  DefsFlush();
  return 1;
}

int DefsMain(int argc, char** argv, const char* usage, DefsCompiler& c) {
  // One command: folder listings are read once for all its includes.
  PathCacheScope folders;
  ResetDefs();
  gDefs.sink = stdout;
  if (argc != 2 && argc != 3) {
    DefsPrint("\nUSAGE:\n");
    DefsPrint(usage);
    DefsFlush();
    return 1;
  }
  const std::string inName = DefsInputName(argv[1]);
  FileText text;
  std::string inKey;
  if (!OpenDisk(inName, text, inKey)) return CannotOpen(inName, usage);
  const std::string outName = DefsOutputName(argc, argv);
  // The data file is written under a fresh name beside the output and
  // renamed over it at the end: a failed run leaves no half-written or
  // truncated file, and a text the run includes is read before anything
  // replaces it. The definition text itself is never the output, so that a
  // slip such as "troopgen units.dat" keeps it; and only a regular file is
  // replaced.
  ReplacingFile out;
  const FileId outId = FileIdOf(outName.c_str());
  if ((outId.valid && std::to_string(outId.dev) + ":" + std::to_string(outId.ino) == inKey) ||
      !out.Open(outName, nullptr))
    return CannotOpen(outName, usage);
  gDefs.openKeys.push_back(inKey);
  DefsParseText(inName, text.view(), c);
  if (gDefs.fatal) {
    DefsFlush();
    return 1;
  }
  DefsPrint(static_cast<long>(gDefs.errors));
  DefsPrint(" errors and ");
  DefsPrint(static_cast<long>(gDefs.warnings));
  DefsPrint(" warnings.");
  const std::vector<uint8_t> bytes = c.Output(gDefs.errors);
  out.Write(bytes.data(), bytes.size());
  const bool written = out.Commit(nullptr);
  if (!written) {
    DefsPrint("\nCould not write ");
    DefsPrint(outName);
    DefsPrint("\n");
  }
  DefsFlush();
  return written ? 0 : 1;
}
