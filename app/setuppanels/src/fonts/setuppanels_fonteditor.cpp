/*
 * Keeps the editor in a function-local static, empty until one is installed and replaced by each
 * later install.
 */
#include "fonts/setuppanels_fonteditor.h"

#include <utility>

namespace setuppanels {

namespace {

GaugeFontEditor& installedEditor()
{
    static GaugeFontEditor editor;
    return editor;
}

} // namespace

void setGaugeFontEditor(GaugeFontEditor editor)
{
    installedEditor() = std::move(editor);
}

const GaugeFontEditor& gaugeFontEditor()
{
    return installedEditor();
}

} // namespace setuppanels
