// Resource file formats and their text form. See rescomp.h and the README.
#include "tools/rescomp/rescomp.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "base/bytes.h"
#include "base/regfile.h"

namespace rescomp {

// ---- text form: reading ---------------------------------------------------

namespace {

// Converts resources between source text and the bytes of a resource file, in both directions.
// Compiling runs a lexer under a parser that looks at one token at a time, fills a structure for
// each dialog, menu or string table, and turns it into the bytes of one entry. Dumping takes the
// entries apart again, picks for each a text kind that gives back identical bytes, and falls back
// to hex. The finished dump is compiled once more and compared with the input, so the parser and
// the printing functions have to change together: an attribute or escape known to one side only
// breaks the round trip.
enum class Tok { Word, String, Equals, Eof };

// For a String, text holds the content with the quotes removed and the escapes already resolved.
// The line is the one the token starts on, which is what error messages quote.
struct Token {
  Tok type = Tok::Eof;
  std::string text;
  int line = 0;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hands out tokens on demand. The end of the text is a token and not a failure: Next returns true
// with Eof, and does so again on further calls, so a caller's loop has to test the type.
class Lexer {
 public:
  explicit Lexer(const std::string& text) : s_(text) {
    // Without the skip these three bytes would become part of the first word. The comparison is
    // cut to the text's length, so a shorter text just does not match.
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) p_ = 3;  // a byte-order mark from an editor
  }

  // False on a lexical error (message in error()).
  bool Next(Token* t) {
    for (;;) {
      while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) {
        if (s_[p_] == '\n') ++line_;
        ++p_;
      }
      // A comment stops in front of its newline, which the space loop then counts on the next
      // round. Inside quotes a # is ordinary text.
      if (p_ < s_.size() && s_[p_] == '#') {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
        continue;
      }
      break;
    }
    t->line = line_;
    t->text.clear();
    if (p_ >= s_.size()) {
      t->type = Tok::Eof;
      return true;
    }
    char c = s_[p_];
    if (c == '=') {
      t->type = Tok::Equals;
      ++p_;
      return true;
    }
    if (c == '"') {
      t->type = Tok::String;
      ++p_;
      while (p_ < s_.size() && s_[p_] != '"') {
        char ch = s_[p_++];
        // The newline is consumed but not counted, so the error carries the number of the line the
        // string is on.
        if (ch == '\n') return Error("unterminated string");
        if (ch == '\\' && p_ < s_.size()) {
          // A backslash escapes only these; elsewhere it is itself, so that
          // path names such as bin\scroll.img read as written.
          char e = s_[p_];
          if (e == '\\' || e == '"') {
            t->text += e;
            ++p_;
            continue;
          }
          // These letters take precedence over path names: bin\net has to be written bin\\net, or
          // it would read as bin, a line break and et.
          if (e == 'n' || e == 'r' || e == 't' || e == '0') {
            t->text += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : '\0';
            ++p_;
            continue;
          }
          // Exactly two hex digits are needed: \x41 gives 4 * 16 + 1 = 65. With fewer, the
          // backslash stays as text and the x follows as an ordinary character.
          if (e == 'x' && p_ + 2 < s_.size() + 0 && HexDigit(s_[p_ + 1]) >= 0 &&
              HexDigit(s_[p_ + 2]) >= 0) {
            t->text += static_cast<char>(HexDigit(s_[p_ + 1]) * 16 + HexDigit(s_[p_ + 2]));
            p_ += 3;
            continue;
          }
        }
        t->text += ch;
      }
      if (p_ >= s_.size()) return Error("unterminated string");
      ++p_;
      return true;
    }
    t->type = Tok::Word;
    // The first character cannot be one of the stop characters, as those were dealt with above, so
    // a word has at least one character and the lexer moves on. Because = ends a word, x=5 comes
    // out as three tokens.
    while (p_ < s_.size()) {
      char ch = s_[p_];
      if (std::isspace(static_cast<unsigned char>(ch)) || ch == '=' || ch == '"' || ch == '#')
        break;
      t->text += ch;
      ++p_;
    }
    return true;
  }
  const std::string& error() const { return error_; }
  int line() const { return line_; }

 private:
  bool Error(const std::string& e) {
    error_ = e;
    return false;
  }
  const std::string& s_;
  size_t p_ = 0;
  int line_ = 1;
  std::string error_;
};

// Reads a decimal or 0x number with an optional sign and an optional ch or lo suffix, which adds a
// layout constant. The sign belongs to the number and not to the constant: -3ch is LAYOUT_CHARS -
// 3. The result is written only on success.
bool ParseInt(const std::string& w, int64_t* out) {
  std::string s = w;
  int64_t add = 0;
  auto ends = [&](const char* suf) {
    size_t n = std::strlen(suf);
    // The suffix must leave at least one character, so a plain "ch" is not a number.
    if (s.size() > n && s.compare(s.size() - n, n, suf) == 0) {
      s.resize(s.size() - n);
      return true;
    }
    return false;
  };
  if (ends("ch"))
    add = LAYOUT_CHARS;
  else if (ends("lo"))
    add = LAYOUT_LOWRES;
  bool neg = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i >= s.size()) return false;
  int base = 10;
  // A bare "0x" has no digits; it stays decimal and fails at the x.
  if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = base == 16 ? HexDigit(s[i])
                       : (std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : -1);
    if (d < 0) return false;
    v = v * base + d;
    // Testing after each digit keeps v small enough that the next multiplication cannot overflow
    // 64 bits. Narrower limits are the caller's business.
    if (v > 0xFFFFFFFFLL) return false;
  }
  *out = (neg ? -v : v) + add;
  return true;
}

// One attribute as written, before anybody knows whether it is valid. The reading methods set used
// when they take it, and what is left unset at the end is reported by Unused.
struct Attr {
  std::string key;
  Token value;
  bool flag = false;  // a bare word
  bool used = false;
};

struct Statement {
  std::string keyword;
  int line = 0;
  std::vector<Attr> attrs;
};

std::string Quote(const std::string& s);

// Recursive descent over the single token cur_. A method that fails has already recorded its
// message through Err, so its callers only pass false upwards and parsing ends at the first error.
class Compiler {
 public:
  Compiler(const std::string& text, const std::string& file) : lex_(text), file_(file) {}

  // Entries are appended as they are completed, so after a failure out still holds the resources
  // before the faulty one.
  bool Run(std::vector<ResEntry>* out) {
    if (!Advance()) return false;
    std::set<std::string> names;
    while (cur_.type != Tok::Eof) {
      if (cur_.type != Tok::Word) return Err(cur_.line, "expected dialog, menu, strings or raw");
      std::string kind = cur_.text;
      int line = cur_.line;
      if (!Advance()) return false;
      if (cur_.type != Tok::Word && cur_.type != Tok::String)
        return Err(line, "expected a resource name after " + kind);
      ResEntry e;
      e.name = cur_.text;
      if (e.name.empty() || e.name.size() > kResNameMax)
        return Err(line, "resource name \"" + e.name + "\" must have 1 to 11 characters");
      // The name field ends at its first NUL: "A\0B" would be stored as "A".
      if (e.name.find('\0') != std::string::npos)
        return Err(line, "resource name " + Quote(e.name) + " must not hold \\0");
      // Names are compared without regard to letter case, so Main and MAIN count as the same
      // resource. The entry itself keeps the spelling of the source.
      std::string folded = e.name;
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!names.insert(folded).second)
        return Err(line, "resource " + e.name + " is defined twice");
      if (!Advance()) return false;
      bool ok;
      if (kind == "dialog")
        ok = Dialog(line, &e.data);
      else if (kind == "menu")
        ok = Menu(&e.data);
      else if (kind == "strings")
        ok = Strings(&e.data);
      else if (kind == "raw")
        ok = Raw(&e.data);
      else
        return Err(line, "unknown resource kind " + kind + " (dialog, menu, strings or raw)");
      if (!ok) return false;
      out->push_back(std::move(e));
    }
    return true;
  }
  const std::string& errors() const { return errors_; }

 private:
  bool Advance() {
    if (!lex_.Next(&cur_)) return Err(lex_.line(), lex_.error());
    return true;
  }
  bool Err(int line, const std::string& m) {
    errors_ += file_ + ":" + std::to_string(line) + ": " + m + "\n";
    return false;
  }
  bool IsEnd() const { return cur_.type == Tok::Word && cur_.text == "end"; }

  // Reads attributes until a word that is one of the keywords (or end).
  bool Attributes(const std::set<std::string>& keywords, Statement* st) {
    // A keyword ends the list, so no attribute can be named like one. A value is taken without
    // this test, which lets name=end through. The end of the text also stops the loop with
    // success; the caller's own loop then reports the missing end.
    while (cur_.type != Tok::Eof && !(cur_.type == Tok::Word && keywords.count(cur_.text))) {
      if (cur_.type != Tok::Word) return Err(cur_.line, "expected an attribute name");
      Attr a;
      a.key = cur_.text;
      // Advance overwrites cur_, so the line is saved first.
      int line = cur_.line;
      if (!Advance()) return false;
      if (cur_.type == Tok::Equals) {
        if (!Advance()) return false;
        if (cur_.type != Tok::Word && cur_.type != Tok::String)
          return Err(line, "expected a value after " + a.key + "=");
        a.value = cur_;
        if (!Advance()) return false;
      } else {
        a.flag = true;
        // A bare word has no value token, but Unused takes its line number from there.
        a.value.line = line;
      }
      st->attrs.push_back(std::move(a));
    }
    return true;
  }

  // Returns the first match only. In x=1 x=2 the second one is never marked as used and ends up
  // reported as unknown.
  Attr* Find(Statement& st, const std::string& key) {
    for (Attr& a : st.attrs)
      if (a.key == key && !a.flag) return &a;
    return nullptr;
  }
  bool Flag(Statement& st, const std::string& key) {
    for (Attr& a : st.attrs)
      if (a.key == key && a.flag) return a.used = true;
    return false;
  }
  // An absent attribute is a success that leaves *v alone, so each caller puts the default there
  // beforehand. Quoted numbers are refused: x="5" is an error.
  bool Int(Statement& st, const std::string& key, int64_t lo, int64_t hi, int64_t* v) {
    Attr* a = Find(st, key);
    if (!a) return true;
    a->used = true;
    if (a->value.type != Tok::Word || !ParseInt(a->value.text, v))
      return Err(a->value.line, key + "=" + a->value.text + " is not a number");
    if (*v < lo || *v > hi)
      return Err(a->value.line, key + "=" + a->value.text + " is out of range");
    return true;
  }
  // The range covers both signed and unsigned notation, so that a bit pattern can be given in hex:
  // 0xFFFFFFFF is stored as -1, just like -1 itself.
  bool I32(Statement& st, const std::string& key, int32_t* out) {
    int64_t v = *out;
    if (!Int(st, key, INT32_MIN, UINT32_MAX, &v)) return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  // Same double range as I32 in 16 bits: 0xFFFF and -1 store the same value, while 0x10000 is out
  // of range.
  bool I16(Statement& st, const std::string& key, int16_t* out) {
    int64_t v = *out;
    if (!Int(st, key, INT16_MIN, UINT16_MAX, &v)) return false;
    *out = static_cast<int16_t>(static_cast<uint16_t>(v));
    return true;
  }
  bool U16(Statement& st, const std::string& key, uint16_t* out) {
    int64_t v = *out;
    if (!Int(st, key, 0, UINT16_MAX, &v)) return false;
    *out = static_cast<uint16_t>(v);
    return true;
  }
  bool U8(Statement& st, const std::string& key, uint8_t* out) {
    int64_t v = *out;
    if (!Int(st, key, 0, 255, &v)) return false;
    *out = static_cast<uint8_t>(v);
    return true;
  }
  // An empty value counts as absent, so text="" equals leaving text= out. A string of one NUL is
  // not empty and does count as present.
  bool Str(Statement& st, const std::string& key, ResString* out) {
    Attr* a = Find(st, key);
    if (!a) return true;
    a->used = true;
    if (a->value.text.size() > 32767)
      return Err(a->value.line, key + " is longer than 32767 bytes");
    out->present = !a->value.text.empty();
    out->bytes = a->value.text;
    return true;
  }
  bool Key(Statement& st, uint8_t* out) {
    Attr* a = Find(st, "key");
    if (!a) return true;
    a->used = true;
    // One character stands for itself even when it is a digit: key=5 stores 53, the code of that
    // digit. Key code 5 has to be written in a longer form such as 0x5.
    if (a->value.text.size() == 1) {
      *out = static_cast<uint8_t>(a->value.text[0]);
      return true;
    }
    int64_t v;
    if (a->value.type == Tok::Word && ParseInt(a->value.text, &v) && v >= 0 && v <= 255) {
      *out = static_cast<uint8_t>(v);
      return true;
    }
    return Err(a->value.line, "key= takes one character");
  }
  // Has to come after all the reads for the statement, since anything not yet taken looks unknown.
  bool Unused(Statement& st) {
    for (Attr& a : st.attrs)
      if (!a.used) return Err(a.value.line, "unknown attribute " + a.key + " of " + st.keyword);
    return true;
  }

  bool Dialog(int line, std::vector<uint8_t>* out) {
    static const std::set<std::string> kw = {"button",  "static",  "menubar", "edit", "scroll",
                                             "listbox", "bitmask", "stop",    "end"};
    DialogRes d;
    Statement head;
    head.keyword = "dialog";
    head.line = line;
    if (!Attributes(kw, &head)) return false;
    if (!I16(head, "x", &d.x) || !I16(head, "y", &d.y) || !I16(head, "w", &d.width) ||
        !I16(head, "h", &d.height) || !I16(head, "style", &d.style) || !Unused(head))
      return false;
    while (!IsEnd()) {
      if (cur_.type == Tok::Eof) return Err(line, "dialog without end");
      Statement st;
      st.keyword = cur_.text;
      st.line = cur_.line;
      if (!Advance() || !Attributes(kw, &st)) return false;
      ControlRes c;
      static const std::map<std::string, int32_t> kinds = {
          {"stop", 0}, {"button", 1}, {"static", 2},  {"menubar", 3},
          {"edit", 4}, {"scroll", 5}, {"listbox", 6}, {"bitmask", 7}};
      // The lookup cannot fail: Attributes stops only at a word from kw or at the end of the text,
      // and the latter and "end" are ruled out above. A keyword added to kw therefore needs an
      // entry in kinds too.
      c.kind = kinds.at(st.keyword);
      bool ok = I32(st, "id", &c.id) && I32(st, "x", &c.x) && I32(st, "y", &c.y) &&
                Str(st, "name", &c.name);
      // A menu bar keeps five colours in the fields that hold size, style, frame and back for the
      // other kinds. The reads after this block run for it as well, so w= given next to
      // textcolour= would replace it.
      if (c.kind == kKindMenuBar) {
        ok = ok && I32(st, "textcolour", &c.width) && I32(st, "backcolour", &c.height) &&
             I32(st, "hotcolour", &c.style) && I32(st, "highlight", &c.colour1) &&
             I32(st, "disabledcolour", &c.colour2);
      }
      ok = ok && I32(st, "w", &c.width) && I32(st, "h", &c.height) && I32(st, "style", &c.style) &&
           I32(st, "frame", &c.colour1) && I32(st, "back", &c.colour2);
      switch (c.kind) {
        case kKindButton:
          ok = ok && Str(st, "text", &c.text1) && Str(st, "alt", &c.text2);
          break;
        case kKindStatic:
          ok = ok && Str(st, "text", &c.text1);
          if (ok && !c.text1.present) return Err(st.line, "static needs text= (\"\\0\" for none)");
          break;
        case kKindBitmask:
          ok = ok && Str(st, "picture", &c.text1);
          if (ok && !c.text1.present) return Err(st.line, "bitmask needs picture=");
          break;
        case kKindMenuBar:
          ok = ok && Str(st, "file", &c.text1) && Str(st, "entry", &c.text2);
          break;
        case kKindEdit:
          ok = ok && I32(st, "max", &c.value1);
          break;
        case kKindScroll:
          ok = ok && I32(st, "count", &c.value1) && I32(st, "page", &c.value2);
          break;
        default:
          break;
      }
      // Each kind has read its own attributes by now, so one that belongs to another kind, such as
      // max= on a button, is refused here.
      if (!ok || !Unused(st)) return false;
      d.controls.push_back(std::move(c));
      if (d.controls.size() > 32767) return Err(st.line, "too many controls");
    }
    if (!Advance()) return false;
    *out = WriteDialog(d);
    return true;
  }

  bool Menu(std::vector<uint8_t>* out) {
    static const std::set<std::string> kw = {"title", "item", "separator", "end"};
    MenuRes m;
    int line = cur_.line;
    while (!IsEnd()) {
      if (cur_.type == Tok::Eof) return Err(line, "menu without end");
      if (cur_.type != Tok::Word || !kw.count(cur_.text))
        return Err(cur_.line, "expected title, item or separator");
      Statement st;
      st.keyword = cur_.text;
      st.line = cur_.line;
      if (!Advance()) return false;
      std::string text;
      if (st.keyword != "separator") {
        if (cur_.type != Tok::String) return Err(st.line, st.keyword + " needs its text in quotes");
        text = cur_.text;
        if (text.find('\0') != std::string::npos || text.size() > 32766)
          return Err(st.line, "menu text must not hold \\0 or exceed 32766 bytes");
        if (!Advance()) return false;
      }
      if (!Attributes(kw, &st)) return false;
      if (st.keyword == "title") {
        MenuTitleRes t;
        t.text = text;
        if (!Key(st, &t.hotKey) || !U16(st, "id", &t.id) || !U8(st, "flags", &t.flags))
          return false;
        // The bare words are added to the number from flags=, so flags=0x10 disabled gives 0x12.
        if (Flag(st, "disabled")) t.flags |= 0x02;
        if (!Unused(st)) return false;
        m.titles.push_back(std::move(t));
        if (m.titles.size() > 65535) return Err(st.line, "too many titles");
      } else {
        if (m.titles.empty()) return Err(st.line, st.keyword + " before the first title");
        // The source is flat: an item belongs to the title last seen. The reference is good only
        // until another title is added, which may move the vector's contents.
        MenuTitleRes& t = m.titles.back();
        // A title has either an id of its own or items. An id=0 counts as having none.
        if (t.id != 0) return Err(st.line, "a title with id= has no items");
        MenuItemRes it;
        it.text = text;
        if (!Key(st, &it.hotKey) || !U16(st, "id", &it.id) || !U8(st, "flags", &it.flags))
          return false;
        if (Flag(st, "checked")) it.flags |= 0x01;
        if (Flag(st, "disabled")) it.flags |= 0x02;
        if (st.keyword == "separator") it.flags |= 0x04;
        // The bit decides and not the keyword, so an item with flags=4 becomes a separator too and
        // loses its text.
        if (it.flags & 0x04) it.text.clear();
        if (!Unused(st)) return false;
        t.items.push_back(std::move(it));
        t.hasItems = true;
        if (t.items.size() > 65535) return Err(st.line, "too many items");
      }
    }
    if (!Advance()) return false;
    *out = WriteMenu(m);
    return true;
  }

  bool Strings(std::vector<uint8_t>* out) {
    std::map<uint16_t, std::string> table;
    int line = cur_.line;
    while (!IsEnd()) {
      if (cur_.type == Tok::Eof) return Err(line, "strings without end");
      int64_t id;
      int at = cur_.line;
      // The order matters: id has no value until ParseInt succeeds, and the range tests after it
      // read it.
      if (cur_.type != Tok::Word || !ParseInt(cur_.text, &id) || id < 0 || id > 65535)
        return Err(at, "expected a string number (0 to 65535)");
      if (!Advance()) return false;
      // Quotes are required even for a single word; an empty text is allowed.
      if (cur_.type != Tok::String)
        return Err(at, "expected the text of string " + std::to_string(id));
      if (cur_.text.size() > 32767) return Err(at, "string is longer than 32767 bytes");
      if (!table.emplace(static_cast<uint16_t>(id), cur_.text).second)
        return Err(at, "string " + std::to_string(id) + " is defined twice");
      if (!Advance()) return false;
    }
    if (!Advance()) return false;
    // Lookups halve the range, so the table is written in ascending order
    // whatever order the source gives.
    std::vector<StringRes> v;
    for (auto& [id, text] : table) v.push_back({id, text});
    *out = WriteStringTable(v);
    return true;
  }

  bool Raw(std::vector<uint8_t>* out) {
    int line = cur_.line;
    while (!IsEnd()) {
      if (cur_.type != Tok::Word)
        return Err(cur_.type == Tok::Eof ? line : cur_.line, "raw without end");
      // This refers to the current token itself, so its digits must be used up before Advance
      // replaces it. Spacing between bytes is free: "0a ff" and "0aff" give the same two bytes.
      // The closing word "end" cannot be mistaken for data, as n is no hex digit.
      const std::string& w = cur_.text;
      if (w.size() % 2) return Err(cur_.line, "hex bytes come in pairs of digits");
      for (size_t i = 0; i < w.size(); i += 2) {
        int a = HexDigit(w[i]), b = HexDigit(w[i + 1]);
        if (a < 0 || b < 0) return Err(cur_.line, "not hex: " + w);
        out->push_back(static_cast<uint8_t>(a * 16 + b));
      }
      if (!Advance()) return false;
    }
    return Advance();
  }

  Lexer lex_;
  std::string file_;
  // The token being looked at, not yet consumed. Each resource parser starts on the one after the
  // name and finishes on the one after its "end".
  Token cur_;
  std::string errors_;
};

// ---- text form: writing ---------------------------------------------------

std::string Quote(const std::string& s) {
  // Produces the form that Lexer::Next turns back into the same bytes, so the escapes here must be
  // ones it knows.
  std::string o = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char next = i + 1 < s.size() ? s[i + 1] : 0;
    if (c == '"') {
      o += "\\\"";
    } else if (c == '\\') {
      // Only a backslash that would read as an escape needs doubling: one
      // before an escape letter, before the closing quote, or before a byte
      // that is itself written as an escape (a NUL, a line break, ...).
      unsigned char n = static_cast<unsigned char>(next);
      // For example bin\scroll keeps its backslash and bin\new has it doubled. Two backslashes
      // before an s become three: the first two read as one, and the last stands for itself.
      bool escapes = next == '\\' || next == '"' || next == 'n' || next == 'r' || next == 't' ||
                     next == '0' || next == 'x' || n < 32 || n == 127 || i + 1 == s.size();
      o += escapes ? "\\\\" : "\\";
    } else if (c == '\n') {
      o += "\\n";
    } else if (c == '\r') {
      o += "\\r";
    } else if (c == '\t') {
      o += "\\t";
    } else if (c == 0) {
      o += "\\0";
    } else if (c < 32 || c == 127) {
      // Bytes above 127 stay as they are, so texts in any 8-bit encoding
      // read as written.
      char b[8];
      // Always two digits, so a following character is not drawn in: byte 1 and then A gives
      // \x01A, which reads back as those two.
      std::snprintf(b, sizeof b, "\\x%02X", c);
      o += b;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// Undoes the suffixes of ParseInt. Whichever branch is taken, the same constant is subtracted here
// and added there, so the value survives exactly; a value a little below the constant comes out as
// a negative count, such as -3ch.
std::string Layout(int32_t v) {
  if (v > LAYOUT_CHARS_ABOVE) return std::to_string(v - LAYOUT_CHARS) + "ch";
  if (v > LAYOUT_LOWRES_ABOVE) return std::to_string(v - LAYOUT_LOWRES) + "lo";
  return std::to_string(v);
}

std::string Hex(int32_t v) {
  // A negative 16-bit style widened to 32 bits would print as 0xFFFFFFFF, which I16 refuses as out
  // of range; -1 reads back.
  if (v < 0) return std::to_string(v);
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", static_cast<unsigned>(v));
  return b;
}

std::string KeyText(uint8_t k) {
  if (k > 32 && k < 127) return Quote(std::string(1, static_cast<char>(k)));
  // In hex: a single digit would read back as that digit's character.
  return Hex(k);
}

// Leaves a name bare only when the lexer would read it as one word. A space, = or # in it would
// cut it short.
std::string NameText(const std::string& n) {
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-')
      return Quote(n);
  if (n == "end") return Quote(n);
  return n;
}

void DumpDialog(const std::string& name, const DialogRes& d, std::string* o) {
  *o += "dialog " + NameText(name) + " x=" + Layout(d.x) + " y=" + Layout(d.y) +
        " w=" + Layout(d.width) + " h=" + Layout(d.height);
  // Zero is left out here and in the controls below, which relies on the structures starting out
  // with zero in these fields.
  if (d.style) *o += " style=" + Hex(d.style);
  *o += "\n";
  // Indexed by the kind number, so the order has to match the numbers in the map in
  // Compiler::Dialog.
  static const char* kinds[] = {"stop", "button", "static",  "menubar",
                                "edit", "scroll", "listbox", "bitmask"};
  for (const ControlRes& c : d.controls) {
    std::string l = std::string("  ") + kinds[c.kind] + " id=" + std::to_string(c.id) +
                    " x=" + Layout(c.x) + " y=" + Layout(c.y);
    if (c.kind == kKindMenuBar) {
      l += " textcolour=" + Hex(c.width) + " backcolour=" + Hex(c.height) +
           " hotcolour=" + Hex(c.style) + " highlight=" + Hex(c.colour1) +
           " disabledcolour=" + Hex(c.colour2);
    } else {
      l += " w=" + Layout(c.width) + " h=" + Layout(c.height);
      if (c.style) l += " style=" + Hex(c.style);
      if (c.colour1) l += " frame=" + Hex(c.colour1);
      if (c.colour2) l += " back=" + Hex(c.colour2);
    }
    if (c.name.present) l += " name=" + Quote(c.name.bytes);
    auto str = [&](const char* key, const ResString& s) {
      if (s.present) l += std::string(" ") + key + "=" + Quote(s.bytes);
    };
    // What is printed for a kind must be what the parser reads for it. A value dropped here would
    // show up only in the comparison at the end of DumpText.
    switch (c.kind) {
      case kKindButton:
        str("text", c.text1);
        str("alt", c.text2);
        break;
      case kKindStatic:
        str("text", c.text1);
        break;
      case kKindBitmask:
        str("picture", c.text1);
        break;
      case kKindMenuBar:
        str("file", c.text1);
        str("entry", c.text2);
        break;
      case kKindEdit:
        l += " max=" + std::to_string(c.value1);
        break;
      case kKindScroll:
        l += " count=" + std::to_string(c.value1) + " page=" + std::to_string(c.value2);
        break;
      default:
        break;
    }
    *o += l + "\n";
  }
  *o += "end\n";
}

void DumpMenu(const std::string& name, const MenuRes& m, std::string* o) {
  *o += "menu " + NameText(name) + "\n";
  for (const MenuTitleRes& t : m.titles) {
    std::string l = "  title " + Quote(t.text);
    if (t.hotKey) l += " key=" + KeyText(t.hotKey);
    // The id is left out for a title with items, because the parser rejects items under a title
    // that has one.
    if (!t.hasItems && t.id) l += " id=" + std::to_string(t.id);
    if (t.flags & 0x02) l += " disabled";
    // Bits that have a word of their own are masked out: flags of 0x12 print as disabled
    // flags=0x10.
    if (t.flags & ~0x02) l += " flags=" + Hex(t.flags & ~0x02);
    *o += l + "\n";
    for (const MenuItemRes& it : t.items) {
      std::string li = (it.flags & 0x04) ? "    separator" : "    item " + Quote(it.text);
      if (it.hotKey) li += " key=" + KeyText(it.hotKey);
      // An item shows its id even when it is 0; a separator only when it has one.
      if (it.id || !(it.flags & 0x04)) li += " id=" + std::to_string(it.id);
      if (it.flags & 0x01) li += " checked";
      if (it.flags & 0x02) li += " disabled";
      if (it.flags & ~0x07) li += " flags=" + Hex(it.flags & ~0x07);
      *o += li + "\n";
    }
  }
  *o += "end\n";
}

void DumpStrings(const std::string& name, const std::vector<StringRes>& v, std::string* o) {
  *o += "strings " + NameText(name) + "\n";
  for (const StringRes& s : v) *o += "  " + std::to_string(s.id) + " " + Quote(s.text) + "\n";
  *o += "end\n";
}

void DumpRaw(const std::string& name, const std::vector<uint8_t>& data, std::string* o) {
  *o += "raw " + NameText(name) + "\n";
  // Rows of up to 32 bytes: 70 bytes make rows of 32, 32 and 6. Empty data gives no rows, which
  // the parser reads back as no bytes.
  for (size_t i = 0; i < data.size(); i += 32) {
    *o += " ";
    for (size_t k = i; k < data.size() && k < i + 32; ++k) {
      // A space, two digits and the closing NUL fill this exactly.
      char b[4];
      std::snprintf(b, sizeof b, " %02x", data[k]);
      *o += b;
    }
    *o += "\n";
  }
  *o += "end\n";
}

}  // namespace

bool CompileEntries(const std::string& text, const std::string& fileName,
                    std::vector<ResEntry>* out, std::string* errors) {
  Compiler c(text, fileName);
  out->clear();
  // The entries parsed before an error stay in out, so a caller has to look at the result before
  // using them.
  bool ok = c.Run(out);
  if (errors) *errors = c.errors();
  return ok;
}

// Writes *out only when the whole text has compiled.
bool CompileText(const std::string& text, const std::string& fileName, std::vector<uint8_t>* out,
                 std::string* errors) {
  std::vector<ResEntry> entries;
  if (!CompileEntries(text, fileName, &entries, errors)) return false;
  *out = WriteResourceFile(entries);
  return true;
}

namespace {

// Why a resource file's directory cannot come out of a dump as it is, or ""
// when it can: the text form names each resource once, in at most 11
// characters, and lays the data back to back in directory order after an
// all-zero terminating entry.
std::string Unfaithful(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  r.skip(16);
  std::set<std::string> folded;
  std::vector<std::pair<uint32_t, std::string>> offsets;
  // Ends at an entry whose first byte is zero or when too little is left for another one; the test
  // after the loop tells the two apart.
  while (r.has(kResEntrySize) && *r.here() != 0) {
    // Kept because reading the name moves the reader on, and the padding check below needs the raw
    // field.
    const uint8_t* field = r.here();
    std::string name = r.name(12);
    uint32_t offset = r.u32();
    std::string shown = Quote(name);
    if (name.size() == 12)
      return "resource name " + shown + " has 12 characters (at most 11 are kept)";
    // Starts after the NUL that ends the name: for "ABC" it looks at bytes 4 to 11. The text form
    // has no place for bytes there, so they would be lost.
    for (size_t i = name.size() + 1; i < 12; ++i)
      if (field[i] != 0)
        return "the name field of resource " + shown + " holds bytes after its end";
    std::string f = name;
    for (char& c : f) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!folded.insert(f).second)
      return "two resources are named " + shown + " (letter case aside)";
    // Writing gives each resource its own copy of the data, which would undo the sharing. An
    // offset equal to the file size is let through, since empty resources at the end all point
    // there.
    for (const auto& [at, other] : offsets)
      if (at == offset && offset != size)
        return "resources " + Quote(other) + " and " + shown + " share one offset";
    offsets.push_back({offset, name});
  }
  if (!r.has(kResEntrySize)) return "the entry list has no terminating entry";
  return "";
}

}  // namespace

bool DumpText(const uint8_t* data, size_t size, std::string* text, std::string* errors) {
  std::vector<ResEntry> entries;
  std::string why;
  if (!ReadResourceFile(data, size, &entries, &why)) {
    if (errors) *errors = why;
    return false;
  }
  // Checked ahead of the dump to give a precise reason; the comparison at the end could only name
  // a byte position.
  why = Unfaithful(data, size);
  if (!why.empty()) {
    if (errors) *errors = "cannot be dumped faithfully: " + why;
    return false;
  }
  text->clear();
  for (const ResEntry& e : entries) {
    // A kind is taken only when writing it back gives the very same bytes,
    // so a dump always compiles to what it came from.
    std::string block;
    const uint8_t* p = e.data.data();
    size_t n = e.data.size(), used = 0;
    std::vector<StringRes> strings;
    DialogRes dialog;
    MenuRes menu;
    std::string name = e.name;
    std::string folded = name;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The same bytes may fit more than one kind. For this name, in any letter case, strings are
    // tried first; otherwise they come after dialog and menu.
    bool stringsFirst = folded == "windowmess";
    auto tryStrings = [&] {
      // The numbers must also rise without repeats, because the compiler sorts them and refuses
      // duplicates: a table in the order 7, 3 would come back as 3, 7. Looking at neighbours is
      // enough to find repeats once the order is known. A table that fails is left to the
      // remaining kinds.
      if (ReadStringTable(p, n, &strings, &used, nullptr) && used == n &&
          WriteStringTable(strings) == e.data &&
          std::is_sorted(strings.begin(), strings.end(),
                         [](auto& a, auto& b) { return a.id < b.id; }) &&
          std::adjacent_find(strings.begin(), strings.end(),
                             [](auto& a, auto& b) { return a.id == b.id; }) == strings.end()) {
        DumpStrings(name, strings, &block);
        return true;
      }
      return false;
    };
    bool done = stringsFirst && tryStrings();
    // A reader may succeed on the front part of unrelated data, hence the demand that it used all
    // n bytes. Not fitting is no error here, so no message is asked for.
    if (!done && ReadDialog(p, n, &dialog, &used, nullptr) && used == n &&
        WriteDialog(dialog) == e.data) {
      DumpDialog(name, dialog, &block);
      done = true;
    }
    if (!done && ReadMenu(p, n, &menu, &used, nullptr) && used == n && WriteMenu(menu) == e.data) {
      DumpMenu(name, menu, &block);
      done = true;
    }
    if (!done) done = tryStrings();
    // Hex can hold any data, so each entry gets a block.
    if (!done) DumpRaw(name, e.data, &block);
    *text += block + "\n";
  }
  // The promise is that the text compiles to these very bytes; whatever
  // shape breaks it is said, not dumped.
  std::vector<uint8_t> again;
  std::string compileErrors;
  // The sizes must be compared before the contents, as std::equal reads as many bytes from data as
  // again holds.
  if (!CompileText(*text, "dump", &again, &compileErrors) || again.size() != size ||
      !std::equal(again.begin(), again.end(), data)) {
    // Finds the first difference. If one is just the start of the other, this is the shorter
    // length; if the text did not compile, again is empty and it is 0.
    size_t at = 0;
    while (at < again.size() && at < size && again[at] == data[at]) ++at;
    if (errors)
      *errors = "cannot be dumped faithfully: the text would compile to other bytes (from byte " +
                std::to_string(at) + " on)";
    // A caller that ignores the result then gets no text instead of a wrong one.
    text->clear();
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* why) {
  return ReadRegularFile(path.c_str(), out, why);
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data, std::string* why) {
  return ReplaceFileWith(path, data.data(), data.size(), why);
}

}  // namespace rescomp
