// The compact control that edits one SmartColour: a swatch, a text field showing the colour's
// name (or its hexadecimal text) with completion from every known colour while typing, and a
// "..." button that opens the colour picker dialog. Every change, from the user or from code,
// goes through applyColour, which records the colour in the recent list and reports it.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "model/kelm_modelindex.h"

#include <wx/gdicmn.h>

#include <memory>

class wxDC;
class wxKeyEvent;
class wxMouseEvent;

namespace kelm::gui::wx {

class AutoCompleteHandler;
class Button;
class ColourModel;
class ColourModelAutoComplete;
class TextEdit;

class ColourPicker : public Panel
{
public:
    explicit ColourPicker(wxWindow* parent, long style = 0);
    ~ColourPicker() override;
    ColourPicker(const ColourPicker&) = delete;
    ColourPicker& operator=(const ColourPicker&) = delete;

    // applyColour, then the colour's default pair is taken too, then the whole text is
    // selected.
    void setColour(const SmartColour& colour);
    // The one road of every change: a fixed colour with the bytes of a named colour follows
    // that named colour; an equal colour only rewrites the text; anything else is taken (source
    // and value), goes to the front of the recent list, is shown and reported by colourChanged.
    void applyColour(const SmartColour& colour);
    // Shows the hexadecimal text from now on (there is no way back).
    void setHexText();
    // Puts text into the field without a change event.
    virtual void setText(const String& text);
    // The field's text for the colour: its hexadecimal text in hex mode, else its name.
    void updateText();
    SmartColour colour() const { return m_colour; }

    // The dialog's title; empty gives the translated "Pick Colour".
    void setDialogTitle(const String& title) { m_dialogTitle = title; }
    const String& dialogTitle() const noexcept { return m_dialogTitle; }
    // With it (the default) Tab goes on to the parent for the focus to move.
    void setTabNavigation(bool on) noexcept { m_tabNavigation = on; }
    bool hexText() const noexcept { return m_hexText; }

    // Opens the colour picker dialog at the size of the last one closed with OK, centred on
    // the picker; OK applies its colour, Cancel changes nothing.
    void openDialog();

    // On the picker, the field and the swatch.
    void SetToolTip(const wxString& tip);

    // Emitted by applyColour after a change, with the picker's colour.
    Signal<const SmartColour&> colourChanged;

    // Handlers, public so that owners and tests can drive them with made events.
    void onKeyDown(wxKeyEvent& event);
    void onTextEdited(const String& text);
    void onTextCommitted(const String& text);
    void onCompletionChosen(const ModelIndex& index);
    void onWheel(wxMouseEvent& event);

    Panel* swatch() const noexcept { return m_swatch; }
    TextEdit* textEdit() const noexcept { return m_text; }
    Button* button() const noexcept { return m_button; }
    AutoCompleteHandler* completion() const noexcept { return m_completion.get(); }
    ColourModel* colourModel() const;
    ColourModelAutoComplete* completionModel() const;
    int wheelRemainder() const noexcept { return m_wheel; }

    // The size of the last picker dialog closed with OK, (-1, -1) until one was; one for the
    // process.
    static wxSize rememberedDialogSize();
    static void setRememberedDialogSize(const wxSize& size);

private:
    // Watches the picker's colour: a change of what it follows re-applies the panel's colours
    // and repaints; the text stays.
    class Watch final : public IColourObserver
    {
    public:
        explicit Watch(ColourPicker& picker) : m_picker(picker) {}
        void colourChanged(IColourSource* source) override;

    private:
        ColourPicker& m_picker;
    };

    static void paintSwatch(void* context, wxDC& dc);
    static bool excludeRow(void* context, const ModelIndex& index);
    void repaint();

    SmartColour m_colour;
    Watch m_watch{*this};
    Panel* m_swatch = nullptr;
    TextEdit* m_text = nullptr;
    Button* m_button = nullptr;
    // Declared before the models so that it goes after them.
    std::unique_ptr<AutoCompleteHandler> m_completion;
    RefCountedGuardedPtr<ColourModelAutoComplete> m_completionModel;
    RefCountedGuardedPtr<ColourModel> m_model;
    String m_dialogTitle;
    bool m_tabNavigation = true;
    bool m_hexText = false;
    int m_wheel = 0;
};

} // namespace kelm::gui::wx
