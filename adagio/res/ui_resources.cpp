// Adagio's dialog templates, positions in dialog units, and its pictures.
#include "adagio/res/ui_resources.h"

#include "adagio/res/ui_ids.h"
#include "common/version.h"
#include "platform/ui/ids.h"

#include <QtGlobal>

#include <iterator>

namespace {

using K = ControlKind;
// Both dialog templates below name this typeface at size 8.
const char kFont[] = "MS Sans Serif";

// The Name box (IDC_NAME) is a drop-down list; 59 units is the height of
// the opened list.
const ControlTemplate kGenerator[] = {
    {-1, K::GroupBox, "Source File", 7, 7, 276, 70, 0, 0},
    {-1, K::Static, "Name:", 14, 21, 37, 9, 0, 0},
    {IDC_NAME, K::ComboBox, "", 54, 18, 167, 59, kVScroll | kTabStop, 0},
    {IDC_STATUS, K::Edit, "", 14, 35, 207, 33, kMultiLine | kReadOnly | kVScroll | kBorder, 0},
    {IDC_NEW, K::PushButton, "&New", 227, 18, 50, 14, kTabStop, 0},
    {IDC_EDIT, K::PushButton, "&Edit", 227, 36, 50, 14, kTabStop, 0},
    {IDC_HELP, K::PushButton, "&Help", 227, 54, 50, 14, kTabStop, 0},
    {IDC_GENERATE, K::PushButton, "&Generate", 117, 83, 50, 14, kDefault | kTabStop, 0},
    {IDC_CREDITS, K::PushButton, "&Credits", 172, 83, 50, 14, kTabStop, 0},
    {IDC_EXIT, K::PushButton, "E&xit", 227, 83, 50, 14, kTabStop, 0},
};

// The about dialog has a picture (IDB_ABOUT) on its left and three static fields (IDC_ABOUT_TITLE,
// IDC_ABOUT_SUBTITLE, IDC_ABOUT_EDITOR) whose text is left empty here. LUMEN_VERSION is joined to
// "Version " at compile time by string-literal concatenation.
const ControlTemplate kAbout[] = {
    {-1, K::Picture, "", 7, 7, 72, 92, kCentre | kSunken, IDB_ABOUT},
    {-1, K::Static,
     "The Lumen Almanac about screen will display your title and subtitle as shown below.", 86, 7,
     181, 18, 0, 0},
    {-1, K::GroupBox, "Current Quotation File", 86, 28, 181, 50, 0, 0},
    {IDC_ABOUT_TITLE, K::Static, "", 94, 39, 166, 9, 0, 0},
    {IDC_ABOUT_SUBTITLE, K::Static, "", 94, 50, 166, 25, 0, 0},
    {-1, K::Static, "Word Processor of choice:", 86, 83, 120, 9, 0, 0},
    {IDC_ABOUT_EDITOR, K::Static, "", 86, 93, 181, 9, 0, 0},
    {-1, K::Static, "Version " LUMEN_VERSION, 7, 108, 72, 9, 0, 0},
    {IDOK, K::PushButton, "OK", 217, 105, 50, 14, kDefault | kTabStop, 0},
};

// Each dialog gives its id, caption, size, font and point size, style flags and its control array.
// The control count is taken with std::size, so adding a control changes no count.
const DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "About Lumen Quote Generator", 274, 126, kFont, 8,
     kDlgSysMenu | kDlgModalFrame | kDlgContextHelp, kAbout, std::size(kAbout)},
    {IDD_GENERATOR, "Lumen Quote File Generator", 290, 104, kFont, 8, kDlgSysMenu | kDlgContextHelp,
     kGenerator, std::size(kGenerator)},
};

// Holds the dialogs with their count and a null, zero-count slot. The last two fields are path
// patterns in the Qt resource system (the leading ":/"), where %1 stands for a picture's number.
const UiResources kResources = {
    kDialogs, std::size(kDialogs), nullptr, 0, ":/adagio/bitmap%1.bmp", ":/adagio/icon%1.png",
};

}  // namespace

// The pictures are compiled into a static library: register them explicitly.
static void InitPictures() { Q_INIT_RESOURCE(adagio); }

const UiResources& AdagioUiResources() {
  // A function-local static is initialised exactly once, and thread-safely since C++11. The comma
  // expression therefore runs InitPictures on the first call only, before yielding true.
  static const bool initialised = (InitPictures(), true);
  (void)initialised;
  return kResources;
}
