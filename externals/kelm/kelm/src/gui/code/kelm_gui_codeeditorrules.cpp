#include "gui/code/kelm_gui_codeeditorrules.h"

#include "gui/theme/kelm_gui_wx_colourtext.h"

#include <wx/defs.h>

namespace kelm::gui::wx {

const std::array<KeyCombo, CodeEditorKeptKeyCount>& codeEditorKeptKeys()
{
    constexpr int Ctrl = KeyControl;
    constexpr int Shift = KeyShift;
    constexpr int Alt = KeyAlt;
    static const std::array<KeyCombo, CodeEditorKeptKeyCount> keys = {{
        {'C', Ctrl},
        {'X', Ctrl},
        {'V', Ctrl},
        {'D', Ctrl},
        {WXK_UP, Ctrl},
        {WXK_DOWN, Ctrl},
        {WXK_LEFT, Ctrl},
        {WXK_RIGHT, Ctrl},
        {WXK_LEFT, Ctrl | Shift},
        {WXK_RIGHT, Ctrl | Shift},
        {WXK_NUMPAD_ADD, Ctrl},
        {WXK_NUMPAD_SUBTRACT, Ctrl},
        {WXK_NUMPAD_DIVIDE, Ctrl},
        {WXK_F3, Ctrl},
        {WXK_F3, Ctrl | Shift},
        {WXK_HOME, Alt},
        {WXK_END, Alt},
        {WXK_HOME, Ctrl},
        {WXK_END, Ctrl},
        {WXK_HOME, Shift},
        {WXK_END, Shift},
        {WXK_HOME, Alt | Shift},
        {WXK_END, Alt | Shift},
        {WXK_HOME, Ctrl | Alt | Shift},
        {WXK_END, Ctrl | Alt | Shift},
        {WXK_HOME, Ctrl | Alt},
        {WXK_END, Ctrl | Alt},
    }};
    return keys;
}

KeyFilter codeEditorKeyFilter()
{
    KeyFilter filter;
    for (const KeyCombo& combo : codeEditorKeptKeys())
        filter.add(combo);
    return filter;
}

const CodeEditorPaletteTexts& lightCodeEditorPaletteTexts()
{
    static const CodeEditorPaletteTexts texts = {
        L"Window", L"ButtonFace", L"WindowText", L"DodgerBlue", L"Green", L"DarkSlateGray",
        L"Orchid", L"Red", L"SlateGray", L"DarkGray", L"Teal", L"DarkGoldenRod",
        L"Orange", L"Red", L"DarkGray", L"Gray", L"#777777",
    };
    return texts;
}

const CodeEditorPaletteTexts& darkCodeEditorPaletteTexts()
{
    static const CodeEditorPaletteTexts texts = {
        L"Window", L"ButtonFace", L"WindowText", L"MediumAquamarine", L"#D69D85", L"#9CDCFE",
        L"#B5CEA8", L"#F14C4C", L"Gold", L"#6A9955", L"#DCDCAA", L"#BEB7FF",
        L"#8CDCFE", L"#F14C4C", L"ButtonFace", L"Gray", L"#999999",
    };
    return texts;
}

void fillCodeEditorPalette(CodeEditorPalette& palette, const CodeEditorPaletteTexts& texts)
{
    for (std::size_t i = 0; i < CodeEditorPaletteSize; ++i) {
        const String text(texts[i]);
        if (!setSmartColourFromSystemName(palette[i], text))
            setSmartColourFromText(palette[i], text);
    }
}

void followCodeEditorPalette(CodeEditorPalette& current, CodeEditorPalette& followed)
{
    for (std::size_t i = 0; i < CodeEditorPaletteSize; ++i)
        current[i].setSource(&followed[i]);
}

wxRect completionAnchorRect(const wxPoint& screenPoint, int lineHeight)
{
    const wxPoint bottomRight(screenPoint.x + CompletionAnchorWidth, screenPoint.y + lineHeight);
    return wxRect(screenPoint, bottomRight);
}

CompletionInsertion completionInsertion(int start, int caret, int textLength)
{
    const int to = caret > start ? caret : start;
    return {start, to, start + textLength};
}

CallTipColours callTipColours(bool dark)
{
    if (dark)
        return {wxColour(77, 77, 80), wxColour(66, 66, 69), wxColour(241, 241, 241)};
    return {wxColour(100, 100, 100), wxColour(255, 255, 225), *wxBLACK};
}

} // namespace kelm::gui::wx
