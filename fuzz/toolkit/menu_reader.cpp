// Fuzz target: decoding menu entries.
#include <string>
#include <vector>

#include "base/bytes.h"
#include "fuzz/fuzz.h"
// rescomp reads the same resources for its dumps; both readers must agree.
#include "toolkit/menubar.h"
// NOLINTNEXTLINE(bugprone-suspicious-include): compiled into this program on purpose
#include "tools/rescomp/rescomp.cpp"

// Decodes the input as a menu with the toolkit's reader and with rescomp's, and traps if only one
// accepts it. Accepted or not, the bytes are then wrapped as a resource file that must survive a
// dump and recompile unchanged. The seeds keep the same two titles and three items and vary the
// counts or a length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<MenuTitle> titles;
  bool ok = ParseMenuResource(data, size, &titles);
  if (ok != rescomp::ReadMenu(data, size, nullptr, nullptr, nullptr)) __builtin_trap();
  std::vector<uint8_t> file =
      rescomp::WriteResourceFile({{"M", std::vector<uint8_t>(data, data + size)}});
  std::string text;
  if (!rescomp::DumpText(file.data(), file.size(), &text, nullptr)) __builtin_trap();
  std::vector<uint8_t> again;
  if (!rescomp::CompileText(text, "dump", &again, nullptr) || again != file) __builtin_trap();
  if (ok) {
    // A title without items passes whatever its itemCount says; otherwise the two must match.
    for (const MenuTitle& t : titles)
      if (t.items.size() != (t.items.empty() ? 0u : t.itemCount)) __builtin_trap();
  }
  return 0;
}

namespace {

void Text(ByteWriter& w, const std::string& s) {
  // The length includes the NUL, so "File" is stored as 5.
  w.s16(static_cast<int16_t>(s.size() + 1));
  w.bytes(s.data(), s.size());
  w.u8(0);
}

void Title(ByteWriter& w, char key, uint16_t items, uint16_t id, const std::string& text) {
  w.u32(0);
  w.u8(static_cast<uint8_t>(key));
  w.u8(0);
  w.u16(0);
  w.u16(0);
  w.u16(items);
  w.u16(id);
  w.u32(items ? 1 : 0);
  Text(w, text);
}

void Item(ByteWriter& w, char key, uint8_t flags, uint16_t id, const std::string& text) {
  w.u32(0);
  w.u8(static_cast<uint8_t>(key));
  w.u8(flags);
  w.u16(id);
  // An item with flag 4 ends after its 8 fixed bytes, without even a text length.
  if (!(flags & 4)) Text(w, text);
}

std::string Menu(uint16_t titles, uint16_t firstItems) {
  ByteWriter w;
  w.u16(titles);
  Title(w, 'F', firstItems, 0, "File");
  Item(w, 'O', 0, 101, "Open...");
  Item(w, 0, 4, 0, "");
  Item(w, 'S', 2, 102, "Save");
  Title(w, 'H', 0, 900, "Help");
  return std::string(w.buffer().begin(), w.buffer().end());
}

}  // namespace

void GsFuzzSeeds(std::vector<std::string>& seeds) {
  seeds.push_back(Menu(2, 3));
  seeds.push_back(Menu(0, 3));
  seeds.push_back(Menu(3, 3));       // one title more than there is
  seeds.push_back(Menu(0xFFFF, 3));  // absurd counts
  seeds.push_back(Menu(2, 0xFFFF));
  std::string negative = Menu(2, 3);
  // The title count takes 2 bytes and the title's fixed fields 18, so its text length sits at 20
  // and 21; both set to 0xFF make it -1.
  negative[2 + 18] = '\xFF';  // the first title text's length below zero
  negative[2 + 19] = '\xFF';
  seeds.push_back(negative);
}
