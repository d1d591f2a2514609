// The demo data tree: every file the editor reads, drawn and composed by
// code. Each group adds its files to a list (names relative to the data
// directory, "/" between folders); the program writes the list out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GeneratedFile {
  std::string name;  // e.g. "til/ARIDIM.TIL"
  std::vector<uint8_t> bytes;
};
using FileList = std::vector<GeneratedFile>;

// MOUSE.MSK, the message-box buttons, scroll-bar pictures, the question and
// exclamation pictures of both resolutions, the dialog backgrounds.
void AddPictures(FileList& out);
// The editor's sound effects (8-bit mono, 11025 Hz).
void AddSounds(FileList& out);
// The tilesets under til/.
void AddTilesets(FileList& out);
// CEL pages (loose, under CEL/) and action sets (into sets, to be packed into
// SET.MUK; they are not part of the loose tree).
void AddSprites(FileList& out, FileList& sets);
// The building files under bdg/ and the CEL pages of their pictures.
void AddBuildings(FileList& out);

// Action set numbers of the animated map objects; 993 is the explosion.
constexpr int SET_EXPLOSION = 993;
constexpr int SET_FLAG = 1001;
constexpr int SET_FIRE = 1002;
constexpr int SET_WINDMILL = 1003;
// Their actions: the idle loop, the one played when triggered, and the loop
// that follows it.
constexpr int ACTION_START = 0, ACTION_PLAY = 1, ACTION_THEN = 2;

// Writes every file of the list under root, making folders as needed. A file
// whose bytes are already there is left alone (its time stamp too); others
// are written beside and renamed over. false (with a message on stderr) on
// the first failure.
bool WriteFiles(const std::string& root, const FileList& files);

// A contact sheet of the art of the tree at root (which must be written
// already) as a PNG: a patch of ground built with the editor's tile rules,
// every tile, the toolkit's pictures and the animation frames.
bool WriteContactSheet(const std::string& root, const std::string& png);

// The demo maps into root/mpp, made with the map core on the tree already
// written (tilesets, CEL pages, SET.MUK, buildings). A map file that differs
// from what this program wrote there before (its sums are kept in stage) was
// saved by the user and is left alone.
bool WriteDemoMaps(const std::string& root, const std::string& stage);
