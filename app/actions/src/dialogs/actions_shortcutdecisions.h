// What the two shortcut dialogs decide without a window: which key presses a capture takes and
// as which keys, a captured shortcut that another row already holds, the scheme list read from
// the scheme folder and which entry the scheme box shows, and the scheme files' save, rename,
// delete, import and export with their questions. Every question, prompt and file dialog goes
// through ShortcutAnswers, so the dialogs pass the real boxes and tests pass their answers.
#pragma once

#include "schemes/actions_groupmodel.h"

#include "base/kelm_string.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <functional>
#include <optional>
#include <vector>

class wxWindow;

namespace kelm {
class ISettings;
}

namespace actions {

inline constexpr const wchar_t* SchemeExtension = L".kelmsmact";
inline constexpr const wchar_t* SchemeFileFilter = L"Action Schemes (*.kelmsmact)|*.kelmsmact";
// The folder last used to import or export a scheme, in the user settings.
inline constexpr const wchar_t* LastSchemeFolderKey = L"folders/last_action_scheme";

// One scheme file of the scheme folder: its name is the file name without the extension.
struct ActionScheme
{
    kelm::String name;
    kelm::String path;
};

// One column without a title: the scheme's name.
class ActionSchemeTraits : public kelm::ModelTraits<ActionScheme>
{
public:
    ActionSchemeTraits();
    kelm::String getDisplayText(const ActionScheme& row, int column) const override;
};

using ActionSchemeList = kelm::DequeModel<ActionScheme, ActionSchemeTraits>;

// A captured shortcut in accelerator terms.
struct CapturedKeys
{
    int flags = 0;
    int keyCode = 0;

    friend bool operator==(const CapturedKeys&, const CapturedKeys&) = default;
};

// The flag the shortcut file gives the Super key (the Windows key; wxWidgets on GTK reports it
// as Meta). The toolkit's accelerators here cannot hold it: 8 is written as nothing and a
// shortcut with it would bind the bare key, so the capture never records it.
inline constexpr int SuperKeyFlag = 8;

// The keys a key-down event records, or none while only Shift, Alt or Ctrl is down, while the
// Super key is down, or when the key is one the toolkit cannot write into the shortcut file
// (the capture goes on waiting). Flags: Ctrl 2, Shift 4, Alt 1.
std::optional<CapturedKeys> capturedKeys(int keyCode, bool ctrl, bool shift, bool alt, bool super);

// A scheme name becomes a file name in the scheme folder, so it must be one path component:
// not empty, no "/", "\\" or NUL, not "." or "..".
bool isSafeSchemeName(const kelm::String& name);

// The "*.kelmsmact" files of folder in scan order (no sub-folders); a folder that cannot be
// read gives none.
std::vector<ActionScheme> schemesInFolder(const kelm::String& folder);

// What the scheme box shows for a working copy: its scheme's name when it has one, else
// "Custom" when a row differs from its default, else "Default".
enum class SchemeBoxEntry
{
    Custom,
    Default,
    Named,
};
SchemeBoxEntry schemeBoxEntry(const ActionGroupModel& workingCopy);

// Save, Rename, Delete and Export act on the selected row; the others need none.
bool schemeRowButtonsEnabled(const ActionSchemeList& list, int selectedRow);

// A file dialog's request: its title, start folder and whether it saves (with an overwrite
// prompt) or opens an existing file; always the scheme filter and no file name.
struct SchemeFileRequest
{
    kelm::String title;
    kelm::String folder;
    bool save = false;
};

// Every answer the dialogs ask for. ask returns the id of the chosen button (wxID_YES, ...);
// askText the entered text, empty for Cancel; chooseFile the chosen path, none for Cancel.
struct ShortcutAnswers
{
    std::function<int(const kelm::String& message, long flags)> ask;
    std::function<void(const kelm::String& message, long flags)> report;
    std::function<kelm::String(const kelm::String& message, const kelm::String& caption,
                               const kelm::String& value)>
        askText;
    std::function<std::optional<kelm::String>(const SchemeFileRequest& request)> chooseFile;
};

// The toolkit's boxes, prompt and file dialog over parent. While boxes are suppressed
// (automation) a question answers Cancel, a report becomes the last error text and the prompt
// and the file dialog answer Cancel: nothing may wait for a user then.
ShortcutAnswers boxAnswers(wxWindow* parent);

// Where the remembered scheme folder is kept (reached only when a file dialog needs it; null
// keeps nothing) and how the store is written out.
struct SchemeSettings
{
    std::function<kelm::ISettings*()> store;
    std::function<void()> save;
};

// The user settings of the program.
SchemeSettings userSchemeSettings();

class ShortcutDecisions
{
public:
    // The working copy must outlive this object.
    ShortcutDecisions(ActionGroupModel& workingCopy, ShortcutAnswers answers, SchemeSettings settings);

    ActionGroupModel& workingCopy() const noexcept { return m_workingCopy; }
    ShortcutAnswers& answers() noexcept { return m_answers; }
    SchemeSettings& settings() noexcept { return m_settings; }

    // Gives selected the captured keys. A row holding them already (selected itself
    // included) is named in a question first: any answer but Yes changes nothing, Yes takes
    // the keys from that row. On a change schemeName becomes empty. Whether anything changed.
    bool assignShortcut(ActionInfo& selected, const CapturedKeys& keys);

    // Scheme box entries: 0 "Custom" (nothing changes), 1 "Default" (every default, no
    // scheme name), 2 and on the schemes of list (read from the file, then its name).
    // False when a scheme's file was not there.
    bool chooseSchemeEntry(int entry, const ActionSchemeList& list);

    // The schemes dialog's buttons. Each returns whether the list or a file changed.
    // Asks for a name; the scheme file of that name gets the working copy and a new row
    // (returned). Another file of that name is replaced only after a Yes, and its row is
    // then the one returned.
    std::optional<int> saveNew(ActionSchemeList& list);
    bool save(ActionSchemeList& list, int row);
    bool rename(ActionSchemeList& list, int row);
    bool remove(ActionSchemeList& list, int row);
    // The imported scheme's file in the scheme folder; the list is read again later.
    bool importScheme();
    bool exportScheme(const ActionSchemeList& list, int row);

    // The remembered folder when it exists, else "export" in the documents folder.
    kelm::String startFolder();

private:
    // The chosen file's folder becomes the remembered one, and the settings are saved.
    void rememberFolder(const kelm::String& chosenPath);
    // The question before a scheme file of that name is replaced: true for Yes.
    bool allowReplacing(const kelm::String& name);
    // Import's steps after the file dialog; the archive's errors pass.
    bool importFrom(const kelm::String& path);

    ActionGroupModel& m_workingCopy;
    ShortcutAnswers m_answers;
    SchemeSettings m_settings;
};

} // namespace actions
