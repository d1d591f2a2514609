// Where the editor's data directories are, for a build tree and for an
// installed copy.
//
// In a build tree the data tree lies beside the program, which is the
// primary directory; the command line names the second, as it always did.
//
// An installed program (bin/gridsmith with the tree in share/gridsmith) may
// not write beside itself. Its primary directory is then a folder of the
// user's own, $XDG_DATA_HOME/gridsmith (~/.local/share/gridsmith), made on
// the first run with copies of the demo maps (mpp) and buildings (bdg) to
// start from; the installed tree is the second directory. A directory named
// on the command line takes the user folder's place: maps are saved there
// and its files come before the installed ones.
#pragma once

#include <string>

// The parent of the program's folder + "/share/gridsmith" when the program's
// own folder holds no data tree and that one does; "" otherwise (a build
// tree, or a program moved away from its data).
std::string InstalledDataTree(const std::string& programDir);

// $XDG_DATA_HOME/gridsmith, or $HOME/.local/share/gridsmith; "" when
// neither is set to an absolute path.
std::string UserDataFolder();

// Sets both data directories as above (and makes the primary current).
// False, with a line on standard error, when the user folder cannot be made.
bool SetEditorDataDirectories(const char* commandLine);
