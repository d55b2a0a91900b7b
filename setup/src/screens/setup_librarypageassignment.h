// Copying one screen page of a setup onto a page of the current setup: the target keeps its
// number and identity and takes everything else from the source, in one undo step. From
// another setup, the gauges' dependencies that the target lacks come too: the bitmaps they
// show, the bitmap-selector channels they read (with their selectors and bitmaps) and the
// modifier chains on their inputs.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"

class ScreenPage;

class LibraryPageAssignment
{
public:
    LibraryPageAssignment(kelm::RCPtr<SetupItem> sourcePage, ScreenPage& targetPage);

    // Nothing at all (no undo step) when the source page cannot be copied. Storage errors
    // pass; the undo scope then rolls the target back.
    void run();

    // The steps, on target gauge items and source items.
    void copyGaugeDependencies(SetupItem& gauge);
    void copyBitmap(const kelm::String& fileName);
    void copyChannelReferences(SetupItem& gauge);
    void copyChannelByName(const kelm::String& name);
    void copyBitmapSelectorChannel(SetupItem& channel);
    void copyModifierChains(SetupItem& gauge);
    kelm::RCPtr<SetupItem> copyModifierItem(SetupItem& modifier, const kelm::String& name);

private:
    kelm::RCPtr<SetupItem> m_sourcePage;
    ScreenPage& m_targetPage;
    kelm::RCPtr<SetupItem> m_targetContent;
    kelm::RCPtr<SetupItem> m_sourceContent;
};
