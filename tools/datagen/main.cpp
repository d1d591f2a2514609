// datagen: makes the demo data tree.
//
//   datagen --files TREE STAGE   pictures, sounds, tilesets, CEL pages and
//                                buildings into TREE; the action sets into
//                                STAGE/SET, for mukpack to pack as SET.MUK
//   datagen --maps TREE STAGE    the demo maps into TREE/mpp (after the
//                                files above and SET.MUK are in place)
//   datagen --sheet TREE OUT.png a contact sheet of the tree's art
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "tools/datagen/datagen.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: datagen --files TREE STAGE\n       datagen --maps TREE STAGE\n       "
               "datagen --sheet TREE OUT.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a screen, a fatal stop of the editor's code is told on stderr.
  SetFatalEndAction([](const FatalEnd& end) {
    std::fprintf(stderr, "datagen: %s\n", end.text ? end.text : "stopped");
    std::exit(1);
  });
  if (argc == 4 && std::strcmp(argv[1], "--files") == 0) {
    FileList tree, sets;
    AddPictures(tree);
    AddSounds(tree);
    AddTilesets(tree);
    AddSprites(tree, sets);
    AddBuildings(tree);
    if (!WriteFiles(argv[2], tree) || !WriteFiles(argv[3], sets)) return 1;
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--maps") == 0)
    return WriteDemoMaps(argv[2], argv[3]) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "--sheet") == 0)
    return WriteContactSheet(argv[2], argv[3]) ? 0 : 1;
  return Usage();
}
