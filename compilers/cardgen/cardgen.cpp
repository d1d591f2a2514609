// CARDGEN's support-card records and the support-card data file.
#include "compilers/cardgen/cardgen.h"

#include <cstring>
#include <new>

#include "base/bytes.h"

// Compiles brace-delimited support cards into a binary table. Line hands the text to
// DefsBraceRecordLine, which calls back into Field, and there st.field selects the member that a
// line fills. Field moves that number on itself, except while a unit list is being read. Output
// then writes the complete cards, each of variable length because of its titles and units.
const char* const CARDGEN_USAGE =
    "CARDGEN {Support Card Text File .txt default} [Output data file, .dat default]\n";

// Copies the quoted text into out, which needs room for CARD_TITLE_MAX characters and the NUL. A
// longer title is cut with a warning, not refused.
static void Title(char* out, const char* text) {
  std::string_view t = DefsFirstQuoted(text, nullptr);
  if (t.size() > CARD_TITLE_MAX) {
    DefsPrintLineAsRead();
    DefsWarningPrefix();
    DefsPrint(") Title exceeds maximum of ");
    DefsPrint(static_cast<long>(CARD_TITLE_MAX));
    DefsPrint(" chars.\n");
    t = t.substr(0, CARD_TITLE_MAX);
  }
  t.copy(out, t.size());
  out[t.size()] = 0;
}

void CardCompiler::Field(SupportCard& c, ParseState& st, char* text) {
  int32_t v[2] = {};
  switch (st.field) {
    case 1:
      c.number = static_cast<int16_t>(DefsAtoi(text));
      break;
    case 2:
      Title(c.title1, text);
      break;
    case 3:
      Title(c.title2, text);
      break;
    case 4:
      // A line of two numbers is a count and a unit id: "3 7" appends 7 three times. The return
      // keeps st.field at 4, so the next line is tried as a unit as well.
      if (DefsScanInts(text, v, 2) == 2) {
        // A full list takes no more; a count below one adds nothing.
        for (int32_t i = 0; i < v[0] && c.unitCount <= MAX_SUPPORT_UNIT_ID; ++i)
          c.units[c.unitCount++] = static_cast<uint16_t>(v[1]);
        return;  // more units may follow
      }
      // A line without two numbers ends the list and is itself field 5, so it must be read here
      // and not dropped.
      st.field = 5;
      [[fallthrough]];
    case 5:
      c.f5 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 6:
      c.f6 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 7:
      c.f7 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 8:
      c.f8 = static_cast<int16_t>(DefsAtoi(text));
      break;
    case 9:
      c.f9 = DefsAtoi(text);
      break;
    case 10:
      c.f10 = DefsAtoi(text);
      break;
    case 11:
      c.f11 = DefsAtoi(text);
      break;
    case 12:
      DefsScanInts(text, &c.f12, 1);
      break;
    case 13:
      DefsScanInts(text, &c.f13, 1);
      break;
    case 14:
      DefsScanInts(text, &c.f14, 1);
      break;
    case 15:
      c.f15 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    case 16:
      c.f16 = static_cast<uint8_t>(DefsAtoi(text));
      break;
    default:
      break;  // fields past the last carry nothing
  }
  // Held past the last field, so that an endless card cannot overflow it.
  if (st.field <= 17) ++st.field;
}

void CardCompiler::Line(char* text, ParseState& st) {
  // Reading field 16 leaves st.field at 17, the one value the last callback accepts. A further
  // line moves it to 18, so a card with too many fields does not pass either.
  DefsBraceRecordLine(
      text, st, records, complete, "ERROR: Insuffucient Memory.\n",
      ") Incomplete Structure or Problem with Unit Field.\n",
      [&](SupportCard& c, char* field) { Field(c, st, field); },
      [](int field) { return field == 17; });
}

std::vector<uint8_t> CardCompiler::Output(int errors) {
  if (errors) return {};
  ByteWriter w;
  w.name("SUPPORT", 9);
  w.bytes("1.0", 4);
  w.u32(static_cast<uint32_t>(complete));
  for (const SupportCard& c : records) {
    if (!c.complete) continue;  // not counted, so not written
    w.s16(c.number);
    w.s32(c.f12);
    w.s32(c.f9);
    w.s32(c.f10);
    w.s32(c.f11);
    // Titles are stored as a length byte and the characters, without a NUL.
    const size_t l1 = strnlen(c.title1, CARD_TITLE_MAX);
    w.u8(static_cast<uint8_t>(l1));
    w.bytes(c.title1, l1);
    const size_t l2 = strnlen(c.title2, CARD_TITLE_MAX);
    w.u8(static_cast<uint8_t>(l2));
    w.bytes(c.title2, l2);
    w.s16(c.f8);
    w.u8(c.f5);
    w.u8(c.f6);
    w.u8(c.f7);
    // The unit count precedes the ids, which come last in the record, so a reader knows how many
    // follow.
    w.u8(c.unitCount);
    w.s32(c.f13);
    w.s32(c.f14);
    w.u8(c.f15);
    w.u8(c.f16);
    for (int i = 0; i < c.unitCount; ++i) w.u16(c.units[i]);
  }
  return std::move(w.buffer());
}
