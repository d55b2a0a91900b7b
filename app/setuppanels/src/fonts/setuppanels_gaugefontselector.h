// GaugeFontSelector: the compact editor of a gauge font in property forms. One row: the face
// edit with completion from the installed faces, "..." which runs the installed gauge font
// editor, the bold and italic toggles and the size box. Every accepted edit emits the new
// font; an invalid font disables the size box and the toggles.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "data/kelm_gaugefont.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_model.h"

#include <memory>

class Setup;
class wxKeyEvent;

namespace kelm::gui::wx {
class AutoCompleteHandler;
class Button;
class SpinBox;
class TextEdit;
class ToggleButton;
} // namespace kelm::gui::wx

class GaugeFontSelector : public kelm::gui::wx::Panel
{
public:
    using FontSignal = kelm::Signal<const kelm::GaugeFont&>;

    static constexpr int MinimumSize = 2;
    static constexpr int MaximumSize = 999;
    static constexpr int InitialSize = 14;

    // title goes to the font editor.
    GaugeFontSelector(wxWindow* parent, const kelm::String& title, const kelm::GaugeFont& font, long style = 0);
    ~GaugeFontSelector() override;

    // The setup the font editor edits for; "..." needs one and an installed editor.
    void setSetup(std::shared_ptr<Setup> setup);
    // Shows the font; false, with the size box and toggles disabled and the kept font as it
    // was, for an invalid font.
    bool setFont(const kelm::GaugeFont& font);
    const kelm::GaugeFont& font() const noexcept { return m_font; }
    // The selected objects' fonts differ: a default font, "{Multiple}" in grey.
    void showMultipleValues();

    // Held shared, so that slots connected to it survive whatever the panel's destruction
    // order.
    FontSignal& fontChanged() noexcept { return *m_fontChanged; }
    const std::shared_ptr<FontSignal>& sharedFontChanged() const noexcept { return m_fontChanged; }

    // The edits, public so that owners and tests can drive them.
    void onBoldToggled(bool on);
    void onItalicToggled(bool on);
    void onSizeChanged(int size);
    // "...": the editor modally over the selector; its font, when it applies, is emitted.
    void runFontEditor();
    // A face chosen from the completion or accepted by name.
    void chooseFace(const kelm::String& face);
    // The face edit's committed text.
    void onTextAccepted(const kelm::String& text);
    void onTextEdited(const kelm::String& text);
    void onKeyDown(wxKeyEvent& event);

    kelm::gui::wx::TextEdit* faceEdit() const noexcept { return m_face; }
    kelm::gui::wx::Button* pickerButton() const noexcept { return m_picker; }
    kelm::gui::wx::ToggleButton* boldButton() const noexcept { return m_bold; }
    kelm::gui::wx::ToggleButton* italicButton() const noexcept { return m_italic; }
    kelm::gui::wx::SpinBox* sizeBox() const noexcept { return m_size; }
    kelm::gui::wx::AutoCompleteHandler& completion() noexcept { return *m_completion; }
    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }
    const kelm::String& title() const noexcept { return m_title; }

private:
    void build();
    void setStyleBit(std::uint32_t bit, bool on);
    void emitFont();
    void updatePicker();
    static bool matchFace(void* context, const kelm::String& text, const kelm::ModelIndex& index);

    kelm::String m_title;
    kelm::GaugeFont m_font;
    std::shared_ptr<Setup> m_setup;
    std::shared_ptr<FontSignal> m_fontChanged = std::make_shared<FontSignal>();
    bool m_updating = false;
    kelm::gui::wx::TextEdit* m_face = nullptr;
    kelm::gui::wx::Button* m_picker = nullptr;
    kelm::gui::wx::ToggleButton* m_bold = nullptr;
    kelm::gui::wx::ToggleButton* m_italic = nullptr;
    kelm::gui::wx::SpinBox* m_size = nullptr;
    std::unique_ptr<kelm::gui::wx::AutoCompleteHandler> m_completion;
};
