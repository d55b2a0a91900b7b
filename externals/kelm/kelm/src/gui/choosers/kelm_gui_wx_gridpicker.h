// A compact chooser of one row of an item model: a display area, a small "..." button and a
// popup that shows the model in a model-bound grid, with a completion list while the user
// types. The choice is an index of the root model of the grid's proxy chain.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/choosers/kelm_gui_chooserlogic.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_modelindex.h"

#include <wx/anybutton.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class wxContextMenuEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxNavigationKeyEvent;
class wxSizer;

namespace kelm::gui::wx {

class AbstractModelGrid;
class AutoCompleteHandler;
class Button;
class TextEdit;
class TransientWindow;

class GridPicker : public Panel
{
public:
    // (user data, picker, root index) → false refuses the index.
    using AcceptFunction = bool (*)(void* userData, GridPicker* picker, const ModelIndex& index);

    static constexpr long PickerStyle = wxBORDER_THEME | wxWANTS_CHARS;
    static constexpr long ButtonStyle = wxWANTS_CHARS | wxBU_EXACTFIT;
    static constexpr int ButtonSize = 18;

    explicit GridPicker(wxWindow* parent);
    ~GridPicker() override;
    GridPicker(const GridPicker&) = delete;
    GridPicker& operator=(const GridPicker&) = delete;

    virtual bool onCompletionChosen(const ModelIndex& index);
    // An equal index closes the popup and reports nothing; a refused one changes nothing and
    // answers false.
    virtual bool setCurrentIndex(const ModelIndex& index);
    virtual void setCurrentIndexSilently(const ModelIndex& index);
    virtual void popup();
    virtual void moveCurrent(int step);
    // The row carrying text (exactly, else ignoring case) becomes the choice; none: no choice.
    virtual void setText(const String& text);
    virtual void updateCompletion(const String& text);
    virtual void enableTabPassing();
    virtual void onCurrentIndexChanged(const ModelIndex& index);

    bool Show(bool show = true) override;
    void OnInternalIdle() override;

    // The grid moves into the popup; its keys and activation come to the picker.
    void attachGrid(AbstractModelGrid* grid);
    void showPopup();
    void dismiss();
    void chooseFromGrid();
    void moveGridSelection(int step);

    // Handlers, public so that owners and tests can drive them with made events.
    void dispatchKey(wxKeyEvent& event);
    void onPopupKey(wxKeyEvent& event);
    void onClosedKey(wxKeyEvent& event);
    void onNavigationKey(wxNavigationKeyEvent& event);
    void onWheel(wxMouseEvent& event);
    void onContextMenu(wxContextMenuEvent& event);

    // Invalid once the grid's model is gone.
    ModelIndex currentIndex() const;
    bool isPopupShown() const;
    AbstractModelGrid* grid() const;
    Panel* displayPanel() const noexcept { return m_display; }
    Button* button() const noexcept { return m_button; }
    TransientWindow* popupWindow() const noexcept { return m_popup; }
    AutoCompleteHandler* completion() const noexcept { return m_completion.get(); }
    int wheelRemainder() const noexcept { return m_wheel.remainder(); }

    Signal<const ModelIndex&> currentIndexChanged;
    // For subclasses; the picker itself never emits it.
    Signal<> extraSignal;
    void* acceptUserData = nullptr;
    AcceptFunction acceptIndex = nullptr;
    bool passTabEnabled = false;

protected:
    bool accepts(const ModelIndex& index);
    void hideCompletion();
    Model* rootModel() const;

private:
    Panel* m_display = nullptr;
    Button* m_button = nullptr;
    TransientWindow* m_popup = nullptr;
    GuardedPtr<AbstractModelGrid> m_grid;
    wxWindow* m_keyWindow = nullptr;
    std::unique_ptr<AutoCompleteHandler> m_completion;
    ModelIndex m_currentIndex;
    WheelSum m_wheel;
    SignalConnection m_connection;
    wxSizer* m_sizer = nullptr;
};

// A grid picker whose display is a text edit showing the current row's text; the grid comes
// from a subclass.
class AbstractCustomModelGridPicker : public GridPicker
{
public:
    explicit AbstractCustomModelGridPicker(wxWindow* parent);
    ~AbstractCustomModelGridPicker() override;

    void SetFocus() override;
    void SetFocusFromKbd() override;
    void onCurrentIndexChanged(const ModelIndex& index) override;

    void onEditKey(wxKeyEvent& event);
    void stepCurrentRow(int step);
    void onEditingFinished(const String& text);
    void onTextEdited(const String& text);

    TextEdit* textEdit() const noexcept { return m_edit; }

    Signal<const String&> currentTextChanged;
    Signal<const String&> enterPressed;

protected:
    AbstractModelGrid* m_gridPointer = nullptr;

private:
    TextEdit* m_edit = nullptr;
};

// The text picker over an auto-sizing model grid of its own.
class AbstractModelGridPicker : public AbstractCustomModelGridPicker
{
public:
    explicit AbstractModelGridPicker(wxWindow* parent);
};

// The tag picker: its button asks the process's tag dialog for tags instead of opening the
// grid. The dialog belongs to the tags editor, which installs it as the runner.
class TagPicker : public AbstractModelGridPicker
{
public:
    // (parent window, tag set) → the chosen tag names in selection order; nothing when the
    // dialog was cancelled.
    using DialogRunner = std::function<std::optional<std::vector<String>>(wxWindow* parent, const std::any& tagSet)>;

    TagPicker(wxWindow* parent, std::any tagSet);

    void popup() override;

    const std::any& tagSet() const noexcept { return m_tagSet; }

    // Installs the runner for every tag picker and answers the previous one; an empty runner
    // brings back the default, which answers nothing.
    static DialogRunner setDialogRunner(DialogRunner runner);

    Signal<const std::vector<String>&> tagsChosen;

private:
    std::any m_tagSet;
};

} // namespace kelm::gui::wx
