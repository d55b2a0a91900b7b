// The code editor's decisions that need no window: the key combinations it keeps from the
// frame's accelerators, the texts of its light and dark colour palettes, the rectangle a
// completion list is placed against, where a chosen completion goes, and the call tip's
// colours.
#pragma once

#include "gui/commands/kelm_gui_wx_keyfilter.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <array>
#include <cstddef>

namespace kelm::gui::wx {

// The editing keys the editor keeps even when a menu accelerator uses them, in the order
// the filter is built from.
inline constexpr std::size_t CodeEditorKeptKeyCount = 27;
const std::array<KeyCombo, CodeEditorKeptKeyCount>& codeEditorKeptKeys();
// Those combinations and the plain text-entry keys.
KeyFilter codeEditorKeyFilter();

// Entries 0 to 2 are the editor's own background, fold margin and text colours, 3 to 12 are
// for the user's lexer styles, 13 the error indicator, 14 indentation guides and fold texts.
inline constexpr std::size_t CodeEditorPaletteSize = 17;
using CodeEditorPalette = std::array<SmartColour, CodeEditorPaletteSize>;
using CodeEditorPaletteTexts = std::array<const wchar_t*, CodeEditorPaletteSize>;

namespace codeeditorpalette {
inline constexpr std::size_t Background = 0;
inline constexpr std::size_t FoldMargin = 1;
inline constexpr std::size_t Text = 2;
inline constexpr std::size_t Error = 13;
inline constexpr std::size_t Guide = 14;
} // namespace codeeditorpalette

const CodeEditorPaletteTexts& lightCodeEditorPaletteTexts();
const CodeEditorPaletteTexts& darkCodeEditorPaletteTexts();
// A system colour name makes the entry follow that system colour; other texts are "#RRGGBB"
// or a named colour; a text that is neither leaves the entry as it was (opaque black when new).
void fillCodeEditorPalette(CodeEditorPalette& palette, const CodeEditorPaletteTexts& texts);
// Every entry of current follows the same entry of followed, so later changes of a followed
// entry or of the system colour behind it reach current.
void followCodeEditorPalette(CodeEditorPalette& current, CodeEditorPalette& followed);

// The screen rectangle a completion list is placed against: from the caret's point 16 pixels
// right and one line down, both corners inside.
inline constexpr int CompletionAnchorWidth = 16;
wxRect completionAnchorRect(const wxPoint& screenPoint, int lineHeight);

// Where a chosen completion goes: the typed text from the completion's start to the caret is
// replaced; with the caret at or before the start nothing is replaced and the text goes in at
// the start. The caret ends just after the inserted text.
struct CompletionInsertion
{
    int from = 0;
    int to = 0;      // == from: nothing replaced
    int caret = 0;

    friend bool operator==(const CompletionInsertion&, const CompletionInsertion&) = default;
};
CompletionInsertion completionInsertion(int start, int caret, int textLength);

struct CallTipColours
{
    wxColour frame;
    wxColour tip;
    wxColour text;
};
CallTipColours callTipColours(bool dark);

} // namespace kelm::gui::wx
