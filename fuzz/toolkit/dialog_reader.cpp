// Fuzz target: decoding dialog entries (the records CreateDialog builds from).
#include <string>
#include <vector>

#include "base/bytes.h"
#include "fuzz/fuzz.h"
// rescomp reads the same resources for its dumps; both readers must agree.
#include "toolkit/resource.h"
// NOLINTNEXTLINE(bugprone-suspicious-include): compiled into this program on purpose
#include "tools/rescomp/rescomp.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DialogTemplate t;
  bool ok = ParseDialogTemplate(data, size, &t);
  if (ok != rescomp::ReadDialog(data, size, nullptr, nullptr, nullptr)) __builtin_trap();
  // A damaged resource file dumps to text that compiles back to it.
  std::vector<uint8_t> file =
      rescomp::WriteResourceFile({{"D", std::vector<uint8_t>(data, data + size)}});
  std::string text;
  if (!rescomp::DumpText(file.data(), file.size(), &text, nullptr)) __builtin_trap();
  std::vector<uint8_t> again;
  if (!rescomp::CompileText(text, "dump", &again, nullptr) || again != file) __builtin_trap();
  if (ok) {
    // What the loader relies on: every present string is NUL-terminated
    // within its buffer, and the counts agree.
    if (t.records.size() != static_cast<size_t>(t.count)) __builtin_trap();
    for (const ControlRecord& r : t.records)
      for (const RecordString* s : {&r.name, &r.text1, &r.text2})
        if (s->present && (s->text.empty() || s->text.back() != '\0')) __builtin_trap();
  }
  return 0;
}

namespace {

void Str(ByteWriter& w, const std::string& s) {
  w.s16(static_cast<int16_t>(s.size()));
  w.bytes(s.data(), s.size());
}

void Record(ByteWriter& w, int32_t kind, int32_t id) {
  for (int32_t v : {kind, id, 10, 10, 16, 16, 0, 0x7FFF, 0}) w.s32(v);
  Str(w, "name");
}

std::string DialogEntry(int16_t count, bool allKinds) {
  ByteWriter w;
  for (int16_t v :
       {int16_t(10040), int16_t(10030), int16_t(10200), int16_t(10100), int16_t(4), count})
    w.s16(v);
  if (allKinds) {
    Record(w, 1, 1);
    Str(w, "OK");
    Str(w, "");
    Record(w, 2, 2);
    Str(w, "~Label");
    Record(w, 3, 3);
    Str(w, "GRIDSMITH");
    Str(w, "MainMenu");
    Record(w, 4, 4);
    w.s32(8);
    Record(w, 5, 5);
    w.s32(10);
    w.s32(3);
    Record(w, 6, 6);
    Record(w, 7, 7);
    Str(w, "bin\\pic.bin");
    Record(w, 0, 0);
  }
  return std::string(w.buffer().begin(), w.buffer().end());
}

}  // namespace

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(DialogEntry(8, true));
  seeds.push_back(DialogEntry(0, false));
  seeds.push_back(DialogEntry(9, true));       // a count past the records
  seeds.push_back(DialogEntry(0x7FFF, true));  // an absurd count
  seeds.push_back(DialogEntry(-1, true));
  std::string badKind = DialogEntry(8, true);
  badKind[12] = 9;
  seeds.push_back(badKind);
  std::string longString = DialogEntry(8, true);
  longString[12 + 36] = '\x7F';  // the first name's length far past the end
  seeds.push_back(longString);
}
