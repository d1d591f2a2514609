// Dialog resources: decoding dialog entries and building their controls.
#include "toolkit/resource.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "base/fatal.h"
#include "resfiles/resfiles.h"
#include "toolkit/button.h"
#include "toolkit/edit.h"
#include "toolkit/listbox.h"
#include "toolkit/menubar.h"
#include "toolkit/scroll.h"

namespace {

// The text gets a NUL and room to spare for numbers written into it later.
void CopyRecordString(const ResString& from, RecordString* s) {
  // An absent string keeps an empty vector, and c_str then gives null, which BuildControl treats
  // differently from a present but empty text.
  s->present = from.present;
  if (!from.present) return;
  size_t n = from.bytes.size();
  // The room is at least 16 bytes, NUL included: 3 characters get 16 bytes, 20 characters get 21.
  s->text.assign(n + 1 < 16 ? 16 : n + 1, '\0');
  std::memcpy(s->text.data(), from.bytes.data(), n);
}

void FreeTemplateHook(DialogTemplate* t) { FreeDialogTemplate(t); }

// The picture of a record, checked against the size the record declares.
const Picture* RecordPicture(DialogTemplate* t, const ControlRecord& rec, const char* name) {
  // Null means that the record names no picture or the file could not be read. A picture that did
  // load must have version 100 or later and exactly the record's size, because the controls are
  // handed only its pixels together with the record's width and height.
  const Picture* p = GetControlPicture(t, name);
  if (!p) return nullptr;
  int32_t ver = p->version, x = p->width, y = p->height;
  GS_ASSERT_AT(ver >= 100 && x == rec.width && y == rec.height,
               "ver >= 100 && x == CurControl->DX && y == CurControl->DY", "resource", __LINE__);
  return p;
}

int32_t FrameCount(const Picture* p, const ControlRecord& rec) {
  // Frames lie one after another, each of the record's size: 1024 pixels for a 16 x 16 control
  // make 4 frames. The area is taken in 64 bits so that large sides cannot overflow, and a zero
  // area gives 0 frames instead of a division by zero.
  int64_t area = static_cast<int64_t>(rec.width) * rec.height;
  return area > 0 ? static_cast<int32_t>(static_cast<int64_t>(p->pixels.size()) / area) : 0;
}

// One control for one record; null ends the walk.
Window* BuildControl(Dialog* d, DialogTemplate* t, ControlRecord& rec) {
  // Texts and pixels are handed over as pointers into the record or the template's picture cache,
  // so the template has to outlive the controls built here.
  switch (rec.kind) {
    case CONTROL_BUTTON: {
      const void* face1 = rec.text1.c_str();
      const void* face2 = rec.text2.c_str();
      if (rec.style & BS_PICTURE) {
        // With BS_PICTURE the texts are file names, not captions. Clearing both faces first means
        // that an absent name gives a null face.
        face1 = face2 = nullptr;
        if (rec.text1.present) {
          const Picture* p = RecordPicture(t, rec, rec.text1.c_str());
          if (!p) return nullptr;
          face1 = p->pixels.data();
        }
        if (rec.text2.present) {
          const Picture* p = RecordPicture(t, rec, rec.text2.c_str());
          if (!p) return nullptr;
          face2 = p->pixels.data();
        }
      }
      return new (std::nothrow)
          Button(d, rec.id, rec.x, rec.y, rec.width, rec.height, static_cast<uint32_t>(rec.style),
                 rec.colour1, rec.colour2, face1, face2);
    }
    case CONTROL_STATIC: {
      const void* content = rec.text1.c_str();
      // An empty name is no picture: such a static shows no text.
      if ((rec.style & SS_PICTURE) && rec.text1.present && rec.text1.text[0]) {
        const Picture* p = RecordPicture(t, rec, rec.text1.c_str());
        if (!p) return nullptr;
        content = p->pixels.data();
      }
      // SS_PICTURE is taken off when content still points at the text, as with an empty or absent
      // name; otherwise characters would be taken for pixels.
      StaticControl* s = new (std::nothrow) StaticControl(
          d, rec.id, rec.x, rec.y, rec.width, rec.height,
          static_cast<uint32_t>(rec.style) &
              ~((rec.style & SS_PICTURE) && content == rec.text1.c_str() ? SS_PICTURE : 0u),
          rec.colour1, rec.colour2, content);
      return s;
    }
    case CONTROL_MENUBAR:
      return new (std::nothrow)
          MenuBar(d, rec.id, rec.x, rec.y, static_cast<uint32_t>(rec.width),
                  static_cast<uint32_t>(rec.height), static_cast<uint32_t>(rec.style),
                  static_cast<uint32_t>(rec.colour1), static_cast<uint32_t>(rec.colour2),
                  rec.text1.c_str(), rec.text2.c_str());
    case CONTROL_EDIT:
      return new (std::nothrow)
          EditField(d, rec.id, rec.x, rec.y, rec.width, rec.height,
                    static_cast<uint32_t>(rec.style), rec.colour1, rec.colour2, rec.value1);
    case CONTROL_SCROLL:
      return new (std::nothrow) ScrollBar(d, rec.id, rec.x, rec.y, rec.width, rec.height,
                                          static_cast<uint32_t>(rec.style), rec.colour1,
                                          rec.colour2, rec.value1, rec.value2);
    case CONTROL_LISTBOX:
      return new (std::nothrow)
          ListBox(d, rec.id, rec.x, rec.y, rec.width, rec.height, static_cast<uint32_t>(rec.style),
                  rec.colour1, rec.colour2, nullptr);
    case CONTROL_BITMASK: {
      // There is no bitmask without a picture: a missing name or an unreadable file ends the walk.
      const Picture* p = RecordPicture(t, rec, rec.text1.c_str());
      if (!p) return nullptr;
      return new (std::nothrow)
          BitmaskControl(d, rec.id, rec.x, rec.y, rec.width, rec.height,
                         static_cast<uint32_t>(rec.style), p->pixels.data(), FrameCount(p, rec));
    }
    default:
      return nullptr;
  }
}

}  // namespace

bool ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate* out) {
  DialogRes d;
  if (!ReadDialog(data, size, &d, nullptr, nullptr)) return false;
  // Filled locally and moved to out at the end, so a failed read leaves out as it was.
  DialogTemplate t;
  t.x = d.x;
  t.y = d.y;
  t.width = d.width;
  t.height = d.height;
  t.style = d.style;
  t.count = static_cast<int16_t>(d.controls.size());
  t.records.resize(d.controls.size());
  for (size_t i = 0; i < d.controls.size(); ++i) {
    const ControlRes& c = d.controls[i];
    ControlRecord& rec = t.records[i];
    rec.kind = c.kind;
    rec.id = c.id;
    rec.x = c.x;
    rec.y = c.y;
    rec.width = c.width;
    rec.height = c.height;
    rec.style = c.style;
    rec.colour1 = c.colour1;
    rec.colour2 = c.colour2;
    CopyRecordString(c.name, &rec.name);
    CopyRecordString(c.text1, &rec.text1);
    CopyRecordString(c.text2, &rec.text2);
    rec.value1 = c.value1;
    rec.value2 = c.value2;
  }
  *out = std::move(t);
  return true;
}

Dialog* CreateDialog(Dialog* dialog, Window* parent, const char* resourceFile,
                     const char* entryName) {
  if (!dialog) dialog = new Dialog();
  // Built empty before anything is loaded, so that an entry that cannot be decoded still returns a
  // constructed dialog without a template.
  ConstructDialog(dialog, parent, 0, 0, 0, 0, 0, 0, 0, 0);
  std::vector<uint8_t> bytes;
  if (!resourceFile || !entryName || !ReadResource(resourceFile, entryName, &bytes)) {
    std::string what = std::string("dialog ") + (entryName ? entryName : "(none)") + " from " +
                       (resourceFile ? resourceFile : "(none)");
    FatalExit("%s", ToolkitMessage(32002, what).c_str());
  }
  DialogTemplate* t = new DialogTemplate();
  if (!ParseDialogTemplate(bytes.data(), bytes.size(), t)) {
    delete t;
    return dialog;
  }
  // The header's rectangle is converted here because the dialog was constructed with zeros. The
  // records keep their file units: ConstructWindow converts those for each control.
  dialog->x = ToLayoutX(t->x);
  dialog->width = ToLayoutX(t->width);
  dialog->y = ToLayoutY(t->y);
  dialog->height = ToLayoutY(t->height);
  // The 16-bit style is sign-extended: 0x8000 in the file becomes 0xFFFF8000 here.
  dialog->style = static_cast<uint32_t>(static_cast<int32_t>(t->style));
  dialog->frameColour = 0xFF;
  dialog->backColour = 0;
  dialog->dlgTemplate = t;
  dialog->freeTemplate = FreeTemplateHook;
  for (ControlRecord& rec : t->records) {
    if (rec.kind == CONTROL_END) break;
    Window* w = BuildControl(dialog, t, rec);
    // A control that cannot be built ends the list. The earlier ones stay in the dialog, and the
    // later records keep a null control, which FreeDialogTemplate skips.
    if (!w) break;
    AddControl(dialog, w);
    rec.control = w;
  }
  return dialog;
}

void FreeDialogTemplate(DialogTemplate* t) {
  if (!t) return;
  for (ControlRecord& rec : t->records) {
    // Flag 2 makes Destroy delete the object too, so the record's pointer is cleared at once.
    if (rec.control) rec.control->Destroy(2);
    rec.control = nullptr;
  }
  // Pictures go last: the controls drew from them to the end.
  t->pictures.clear();
  delete t;
}

std::string ToolkitMessage(int32_t id, const std::string& name) {
  std::string out;
  bool used = false;
  // Only the first "%s" takes the name; a later one is copied as it stands. "%s: 100%%" with the
  // name "a.bin" gives "a.bin: 100%".
  for (const char* p = ToolkitString(id); *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (p[0] == '%' && p[1] == 's' && !used) {
      out += name;
      used = true;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

const Picture* GetControlPicture(DialogTemplate* t, const char* name) {
  if (!t || !name) return nullptr;
  for (const auto& p : t->pictures)
    if (strcasecmp(p->name.c_str(), name) == 0) return &p->picture;
  std::unique_ptr<Picture> pic = LoadPictureFile(name);
  // A failed load is not cached, so the next request for the name tries the file again.
  if (!pic) return nullptr;
  // Each entry has its own allocation, so the pictures stay in place when the vector grows;
  // controls already built point at their pixels.
  auto entry = std::make_unique<ControlPicture>();
  entry->name = name;
  entry->picture = std::move(*pic);
  t->pictures.push_back(std::move(entry));
  return &t->pictures.back()->picture;
}
