// The file selector.
//
// Paths here are the host's: "/" separates directories, and "\" typed or
// passed in a pattern is taken as "/" too. Names in the lists are shown in
// lower case as the toolkit always has; a chosen name is looked up without
// regard to case, so the caller gets the name as the file system spells it.
#include "toolkit/filesel.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/hooks.h"
#include "graphics/font.h"
#include "graphics/gfx.h"
#include "platform/platform.h"
#include "resfiles/resfiles.h"
#include "toolkit/button.h"
#include "toolkit/dialog.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/resource.h"
#include "toolkit/tk_sys.h"

namespace fs = std::filesystem;

namespace {

// Lets the user pick a file or move about the file system in a modal dialog, with the process's
// working directory as the current folder. SelectFile builds the controls, points g_run at them
// and runs SelectorProc, which sends clicks on the name field, the file list and OK to Choose.
// Choose splits the field's text with Parse, enters any directory named, then relists through
// Refresh or ends the dialog. The name field carries the result: whatever it holds when the dialog
// ends is copied to the caller. g_sel outlives a run, so the last pattern serves the next call
// that passes none.
constexpr int32_t kEditId = 101, kFilesId = 102, kDirsId = 103, kOkId = 1, kCancelId = 2;
// The name field holds what the caller's path buffer can take.
constexpr int32_t kEditMax = FILESEL_PATH_SIZE - 1;

FileSelectorState g_sel;

// The controls of one run. It lives on SelectFile's stack, and SelectFile destroys the controls
// before it returns, so no pointer taken from here may be kept longer.
struct Selector {
  Dialog* dialog = nullptr;
  EditField* edit = nullptr;
  ListBox* files = nullptr;
  ListBox* dirs = nullptr;
  FileSelectorOptions options;
};
Selector* g_run = nullptr;  // the selector being shown

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// The extension of a name or pattern from its first '.', dot included.
std::string Extension(const std::string& name) {
  // The first dot counts, not the last: "a.tar.gz" gives ".tar.gz", and ".cfg" is all extension.
  size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Matches without regard to case. Tracing "*.c" on "a.b.c": the star first takes nothing, then
// "a"; the dot fits but "c" fails on "b", so the star grows to "a." and then "a.b", after which
// ".c" fits to the end.
bool Glob(const char* p, const char* s) {
  // Iterative match with one backtrack point: no recursion depth to blow.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*s) {
    // The star is kept out of the literal comparison, or a '*' in the name itself would use up the
    // pattern's star as an ordinary character.
    if (*p == '?' || (*p && *p != '*' &&
                      std::tolower(static_cast<unsigned char>(*p)) ==
                          std::tolower(static_cast<unsigned char>(*s)))) {
      ++p;
      ++s;
    } else if (*p == '*') {
      // The star starts by matching nothing. Only the latest star is remembered, since an earlier
      // one never needs to grow once a later one is reached.
      star = p++;
      resume = s;
    } else if (star) {
      // Mismatch after a star: let the star swallow one more character and try the rest of the
      // pattern again from there.
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

// As the pattern matched names of old: "*.*" takes names without a dot too.
bool Matches(const std::string& pattern, const std::string& name) {
  // For "README" and "*.*" this fails for want of a dot; the second try matches "README." instead
  // and succeeds.
  if (Glob(pattern.c_str(), name.c_str())) return true;
  return pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
         name.find('.') == std::string::npos && Glob(pattern.c_str(), (name + ".").c_str());
}

std::string EditText() {
  if (!g_run || !g_run->edit) return {};
  // Returned as a copy, so it stays good when the field is changed afterwards.
  return g_run->edit->Text();
}

void SetEditText(const std::string& s) {
  if (g_run && g_run->edit)
    SendMessage(g_run->edit, MSG_SETSTATE, 0, reinterpret_cast<MsgArg>(s.c_str()));
}

// An entry of the working directory: the exact name when it exists, else the
// first that matches without regard to case.
bool LookUp(const std::string& name, PlatDirEntry* out) {
  std::vector<PlatDirEntry> entries;
  if (name.empty() || !PlatListDirectory(".", &entries)) return false;
  const PlatDirEntry* found = nullptr;
  for (const PlatDirEntry& e : entries) {
    // An exact match ends the search even when a case-blind one came earlier, so "Map" and "map"
    // in one directory can both be reached.
    if (e.name == name) {
      found = &e;
      break;
    }
    if (!found && strcasecmp(e.name.c_str(), name.c_str()) == 0) found = &e;
  }
  if (!found) return false;
  *out = *found;
  return true;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  // The error_code form reports a missing or unreadable path as false instead of throwing.
  return !path.empty() && fs::is_directory(ResolveCasePath(path), ec);
}

bool Enter(const std::string& dir) {
  // Trailing slashes are dropped, but a lone "/" is kept so that the root can be entered: "maps//"
  // becomes "maps".
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (d.empty()) return false;
  return PlatSetCurrentDirectory(ResolveCasePath(d));
}

struct Parsed {
  std::string dir;   // with its trailing '/', or empty
  std::string name;  // the part after it
  bool wildcard = false;
};

Parsed Parse(bool existenceTest) {
  std::string text = Slashes(EditText());
  if ((existenceTest && IsDirectory(text)) || (!text.empty() && text.back() == '/')) {
    if (text.back() != '/') text += '/';
    text += g_sel.pattern;
    SetEditText(text);
    // Read back so that the split works on what the field really holds.
    text = Slashes(EditText());
  }
  Parsed p;
  size_t slash = text.rfind('/');
  if (slash == std::string::npos) {
    p.name = text;
  } else {
    p.dir = text.substr(0, slash + 1);
    p.name = text.substr(slash + 1);
  }
  p.wildcard = HasWildcard(p.name);
  return p;
}

// The working directory's last part that fits the box.
std::string DirectoryLine(int32_t width, const Font* font) {
  std::string cwd = PlatGetCurrentDirectory();
  if (!font || TextWidth(cwd.c_str(), font, -1) <= width) return cwd;
  std::string tail;
  // Drops one leading character at a time until the rest fits behind the dots, so
  // "/home/games/maps" may show as ".../games/maps". The cut can fall inside a name; when not even
  // the last character fits, the line stays blank.
  for (size_t i = 0; i < cwd.size(); ++i) {
    tail = "..." + cwd.substr(i);
    if (TextWidth(tail.c_str(), font, -1) <= width) return tail;
  }
  return {};
}

void PaintDirectoryLine() {
  if (!g_run || !IsVisible(g_run->dialog)) return;
  int32_t cw = ToolkitCellWidth(), ch = ToolkitCellHeight();
  int32_t x = g_sel.left + cw, y = ToLayoutY(20007), w = 34 * cw;
  const Font* font = ToolkitMainFont();
  PointerHidden hidden;
  // Clears the box first, or a shorter path would leave the end of a longer one showing.
  FillRect(x, y, w, ch, 0);
  DrawToolkitBevel(WindowRect{x, y, w, ch}, false, 1);
  std::string line = DirectoryLine(w, font);
  if (font && !line.empty())
    DrawText(x, y, line.c_str(), static_cast<int>(line.size()),
             static_cast<int>(MessageBoxGlobals().text[0]), -1, -1, font, 0);
}

// Sorts the caller's vector in place. The list returned passes to the list box, which frees it
// when the next one arrives.
List* MakeList(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  List* list = ListCreate();
  // The extra byte is the terminating NUL, which readers of the items count on.
  for (const std::string& n : names) ListAppendCopy(list, n.c_str(), n.size() + 1);
  return list;
}

// Fills both lists from the working directory and ends by putting the pattern in the name field. A
// caller that wants another text there must set it afterwards.
void Refresh() {
  PaintDirectoryLine();
  std::vector<PlatDirEntry> entries;
  PlatListDirectory(".", &entries);
  std::vector<std::string> files, dirs;
  for (const PlatDirEntry& e : entries) {
    if (e.system) continue;
    if (e.directory) {
      // Tested before the hidden flag, so the way up is listed whatever that flag says.
      if (e.name == "..")
        dirs.push_back(e.name);
      else if (!e.hidden && e.name != ".")
        dirs.push_back(Lower(e.name));
    } else if (!e.hidden && Matches(g_sel.pattern, e.name) &&
               (!g_run->options.listed || g_run->options.listed(e.name.c_str()))) {
      // Lower-cased only here: the pattern and the caller's filter have already seen the name as
      // it is on disk.
      files.push_back(Lower(e.name));
    }
  }
  // Linux has no drive letters: the directory list ends with its directories.
  SendMessage(g_run->files, MSG_SETCOUNT, 0, reinterpret_cast<MsgArg>(MakeList(files)));
  SendMessage(g_run->dirs, MSG_SETCOUNT, 0, reinterpret_cast<MsgArg>(MakeList(dirs)));
  SetEditText(g_sel.pattern);
}

// Creates the file and deletes it again: can a file of that name be made?
// When not, why, in words for the user.
bool CanCreate(const std::string& name, std::string* why) {
  std::string path = ResolveCasePath(name);
  // The exclusive flag makes the open fail on a file that exists, so the removal below is for the
  // file just made.
  int fd = FsOpen(path, FS_WRITE | FS_CREATE | FS_EXCLUSIVE | FS_NO_FOLLOW, 0644);
  if (fd < 0) {
    *why = FsErrorText(errno);
    return false;
  }
  FsClose(fd);
  if (FsRemove(path)) return true;
  *why = FsErrorText(errno);
  return false;
}

// Acts on the name field: the directory part first, then a pattern, an empty name, an existing
// entry, the name with the pattern's extension, and last a new file in save mode. It returns 1 on
// each path; only EndDialog closes the selector.
MsgArg Choose(Dialog* d) {
  bool refresh = false;
  Parsed p = Parse(true);
  if (!p.dir.empty()) {
    if (!Enter(p.dir)) return 1;  // everything stays as it was
    refresh = true;
    // The directory is now current, so its part must leave the field: a second Choose on "maps/x"
    // would look for maps inside maps.
    SetEditText(p.name);
  }
  if (p.wildcard) {
    g_sel.pattern = p.name;
    Refresh();
    return 1;
  }
  if (p.name.empty()) {
    Refresh();
    return 1;
  }
  PlatDirEntry e;
  std::string ext = Extension(g_sel.pattern);
  // Only a fixed extension can be added to a typed name: "*.map" offers ".map", while "*.*" offers
  // nothing.
  bool plainExt = !ext.empty() && !HasWildcard(ext);
  if (LookUp(p.name, &e)) {
    if (e.directory) {
      // A directory is entered rather than chosen, and the dialog stays open.
      if (Enter(e.name)) refresh = true;
    } else {
      // The spelling on disk goes into the field before the dialog ends, since SelectFile reads
      // the result from there.
      SetEditText(e.name);
      EndDialog(d, 1);
      return 1;
    }
  } else if (Extension(p.name).empty() && plainExt && LookUp(p.name + ext, &e) && !e.directory) {
    // With the pattern "*.map", typing "castle" gets here when there is no "castle" but there is a
    // "castle.map".
    SetEditText(e.name);
    EndDialog(d, 1);
    return 1;
  } else if (g_sel.saveMode) {
    std::string name = p.name;
    if (Extension(name).empty() && plainExt) {
      name += ext;
      SetEditText(name);
    }
    std::string why;
    // The trial leaves no file behind, so SelectFile does not ask about overwriting a new name.
    if (CanCreate(name, &why)) {
      EndDialog(d, 1);
      return 1;
    }
    // Say why, and keep the name typed, so that the user can choose another
    // folder for it.
    if (refresh) Refresh();
    // Must follow Refresh, which would put the pattern over the name.
    SetEditText(name);
    std::string text =
        name + " cannot be created in " + PlatGetCurrentDirectory() + ": " + why + ".";
    ShowMessageBox(d, MB_DONE, text.c_str());
    return 1;
  } else {
    ShowMessageBox(d, MB_DONE, ToolkitString(30000));
  }
  // Reached with refresh set when a directory was entered on the way, so the lists catch up with
  // it even if the name was not found.
  if (refresh) Refresh();
  return 1;
}

void PaintLabels() {
  const Font* font = ToolkitMainFont();
  if (!font) return;
  int32_t cw = ToolkitCellWidth(), ch = ToolkitCellHeight();
  uint32_t colour = MessageBoxGlobals().text[0], hot = GetHotKeyColour();
  struct {
    int id;
    int32_t x, y;
  } labels[] = {{30002, g_sel.left + cw, 4 * ch - 4},
                {30003, g_sel.left + cw, 9 * ch - 4},
                {30004, g_sel.left + 18 * cw, 9 * ch - 4}};
  PointerHidden hidden;
  for (const auto& l : labels) {
    const char* s = ToolkitString(l.id);
    DrawCaption(l.x, l.y, s, static_cast<int32_t>(std::strlen(s)), colour, hot, font);
  }
  // The title on the name label's row, against the frame's right edge: no
  // control moves for it.
  const char* title = g_run ? g_run->options.title : nullptr;
  if (title && *title) {
    // The frame is 36 cells wide, so this ends the title one cell inside it.
    int32_t right = g_sel.left + 35 * cw;
    int32_t width = TextWidth(title, font, -1);
    DrawText(right - width, 4 * ch - 4, title, -1, static_cast<int>(hot), -1, -1, font, 0);
  }
}

MsgArg SelectorProc(Dialog* d, uint32_t message, MsgArg a, MsgArg b) {
  switch (message) {
    case MSG_INIT: {
      std::string pat = Slashes(g_sel.pattern);
      if (!HasWildcard(pat)) {
        std::string ext =
            Extension(pat.substr(pat.rfind('/') == std::string::npos ? 0 : pat.rfind('/') + 1));
        std::string dir =
            pat.rfind('/') == std::string::npos ? "" : pat.substr(0, pat.rfind('/') + 1);
        pat = dir + (ext.empty() ? "*.*" : "*" + ext);
      }
      g_sel.pattern = pat;
      if (pat.find('/') != std::string::npos) {
        SetEditText(pat);
        // Cut down to the bare pattern before Choose runs, because Parse may append it to a
        // directory.
        g_sel.pattern = pat.substr(pat.rfind('/') + 1);
        Choose(d);
      }
      // Also fills the lists when Choose gave up because the directory could not be entered.
      Refresh();
      return 1;
    }
    case MSG_PAINT:
      PaintDirectoryLine();
      PaintLabels();
      return 0;
    case MSG_CHANGED:
      if (a == kFilesId) {
        const char* item =
            reinterpret_cast<const char*>(SendMessage(g_run->files, MSG_LB_GETITEM, b, 0));
        if (item) SetEditText(item);
        return 1;
      }
      if (a == kDirsId) {
        const char* item =
            reinterpret_cast<const char*>(SendMessage(g_run->dirs, MSG_LB_GETITEM, b, 0));
        if (!item) return 1;
        std::string name = item;  // copy: the edit may reset the list
        Parsed p = Parse(false);
        if (p.wildcard) g_sel.pattern = p.name;
        SetEditText(name + "/" + g_sel.pattern);
        return 1;
      }
      return 0;
    case MSG_CLICKED:
      if (a == kCancelId) {
        EndDialog(d, 0);
        return 1;
      }
      if (a == kFilesId) {
        const char* item =
            reinterpret_cast<const char*>(SendMessage(g_run->files, MSG_LB_GETITEM, b, 0));
        if (item) SetEditText(item);
        // The list shows lower case; Choose looks the name up and restores its real spelling.
        return Choose(d);
      }
      if (a == kDirsId) {
        const char* item =
            reinterpret_cast<const char*>(SendMessage(g_run->dirs, MSG_LB_GETITEM, b, 0));
        // Copied, because Refresh replaces the list that owns the item.
        std::string name = item ? item : "";
        Parsed p = Parse(true);
        if (p.wildcard) g_sel.pattern = p.name;
        if (!name.empty() && Enter(name)) Refresh();
        return 1;
      }
      if (a == kOkId || a == kEditId) return Choose(d);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

FileSelectorState& FileSelectorGlobals() { return g_sel; }
Dialog* RunningFileSelector() { return g_run ? g_run->dialog : nullptr; }
void ResetFileSelectorState() { g_sel = FileSelectorState(); }

int32_t SelectFile(Window* parent, const char* pattern, char* path, int32_t saveMode) {
  return SelectFile(parent, pattern, path, saveMode, FileSelectorOptions{});
}

int32_t SelectFile(Window* parent, const char* pattern, char* path, int32_t saveMode,
                   const FileSelectorOptions& options) {
  g_sel.saveMode = saveMode != 0;
  // A null pattern keeps the one from the last run; "*.*" steps in only when there is none.
  if (pattern) g_sel.pattern = pattern;
  if (g_sel.pattern.empty()) g_sel.pattern = "*.*";
  int32_t cw = ToolkitCellWidth();
  // Centres the 36-cell frame: with 8-pixel cells on a 640-pixel screen, (640 - 288) / 2 = 176.
  g_sel.left = (TkScreenWidth() - 36 * cw) / 2;
  int32_t L = g_sel.left;
  MessageBoxColours& colours = MessageBoxGlobals();
  uint32_t back = colours.dialogBack == 0xFFFFFFFFu ? 0x22 : colours.dialogBack;
  uint32_t text = colours.text[0];

  Selector run;
  run.options = options;
  // Remembered and put back at the end, so a selector opened while another runs does not lose the
  // outer one.
  Selector* outer = g_run;
  g_run = &run;
  Dialog* d = new Dialog();
  ConstructDialog(d, parent, 1, L, 20003, 20036, 20018, 0, colours.dialogFrame, back);
  run.dialog = d;
  run.edit = new EditField(d, kEditId, L + cw, 20005, 20034, 20001, ES_FILENAME, text, 0, kEditMax);
  run.files = new ListBox(d, kFilesId, L + cw, 20010, 20016, 20007, 0, text, 0, nullptr);
  run.dirs = new ListBox(d, kDirsId, L + 18 * cw, 20010, 20016, 20007, 0, text, 0, nullptr);
  Button* ok = new Button(d, kOkId, L + 7 * cw, 20019, 20006, 20001, 0, text, back,
                          ToolkitString(31005), nullptr);
  Button* cancel = new Button(d, kCancelId, L + 21 * cw, 20019, 20008, 20001, 0, text, back,
                              ToolkitString(31002), nullptr);
  Window* controls[] = {run.edit, run.files, run.dirs, ok, cancel};
  for (Window* w : controls) AddControl(d, w);
  SetHotKeyValue(run.edit, 'F');
  SetHotKeyValue(run.files, 'L');
  SetHotKeyValue(run.dirs, 'D');

  int32_t result = DoModal(d, SelectorProc);

  // Taken before the controls are destroyed, as the field owns the text.
  std::string chosen = run.edit->Text();
  // The buffer is filled after Cancel too, so callers must go by the return value.
  if (path) {
    size_t n = std::min<size_t>(chosen.size(), FILESEL_PATH_SIZE - 1);
    std::memcpy(path, chosen.data(), n);
    path[n] = '\0';
  }
  for (Window* w : controls) w->Destroy(2);
  d->Destroy(2);
  // run is about to go out of scope, so g_run must let go of it; from here RunningFileSelector no
  // longer reports this dialog.
  g_run = outer;

  std::error_code ec;
  // Asked once the selector is closed. Choose has made the file's directory current, so a bare
  // name is found; refusing gives 0, the same as Cancel.
  if (g_sel.saveMode && result && !chosen.empty() &&
      fs::exists(ResolveCasePath(Slashes(chosen)), ec)) {
    std::string question = ToolkitMessage(30001, chosen);
    result = ShowMessageBox(parent, MB_DONECANCEL, question.c_str()) == 1 ? 1 : 0;
  }
  return result;
}
