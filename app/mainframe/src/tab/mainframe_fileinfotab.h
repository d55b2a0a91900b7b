// FileInfoTab: the configure tab's "File Info" page, offered while the open document is a
// locked setup. It shows the compiled binary's digests, the source setup's name, file name and
// digests, and the document's notes; it opens the source file's folder and, once the setup
// pages install it, extracts the embedded source setup. Values are read again on every
// setSetup, show and changed update.
#pragma once

#include "panel/mainframe_apppanel.h"
#include "tab/mainframe_fileinfo.h"

#include "document/setup_nodeevent.h"

#include <functional>
#include <memory>

namespace kelm::gui::wx {
class Button;
}
class wxTextCtrl;

namespace kelm::gui::wx {
class LabelSelectable;
}

class FileInfoTab : public AppPanel, public SetupUpdateListener
{
public:
    // Runs the extraction of the locked setup with the page's top-level window as parent.
    using ExtractHandler = std::function<void(wxWindow* parent, const std::shared_ptr<Setup>& setup)>;

    explicit FileInfoTab(wxWindow* parent);
    ~FileInfoTab() override;

    bool Show(bool show = true) override;
    // Stores the setup and follows its updates, then refresh.
    void setSetup(std::shared_ptr<Setup> setup) override;
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;

    // Only for a locked setup: its notes and stored values; anything else changes nothing. A
    // store that cannot be read shows empty texts, the reason logged.
    void refresh();

    // "Extract Setup" stays disabled until a handler is installed; the setup pages do it.
    static void setExtractHandler(ExtractHandler handler);

    void onExplore();
    void onExtract();

    const configure::FileInfoValues& values() const noexcept { return m_values; }
    kelm::gui::wx::LabelSelectable* binaryChecksumText() const noexcept { return m_binaryChecksum; }
    kelm::gui::wx::LabelSelectable* binaryShaText() const noexcept { return m_binarySha; }
    kelm::gui::wx::LabelSelectable* setupNameText() const noexcept { return m_setupName; }
    kelm::gui::wx::LabelSelectable* fileNameText() const noexcept { return m_fileName; }
    kelm::gui::wx::LabelSelectable* sourceMd5Text() const noexcept { return m_sourceMd5; }
    kelm::gui::wx::LabelSelectable* sourceShaText() const noexcept { return m_sourceSha; }
    wxTextCtrl* notesEdit() const noexcept { return m_notes; }
    kelm::gui::wx::Button* exploreButton() const noexcept { return m_explore; }
    kelm::gui::wx::Button* extractButton() const noexcept { return m_extract; }

private:
    void showValues();

    std::shared_ptr<Setup> m_listened;
    configure::FileInfoValues m_values;
    kelm::gui::wx::LabelSelectable* m_binaryChecksum = nullptr;
    kelm::gui::wx::LabelSelectable* m_binarySha = nullptr;
    kelm::gui::wx::LabelSelectable* m_setupName = nullptr;
    kelm::gui::wx::LabelSelectable* m_fileName = nullptr;
    kelm::gui::wx::LabelSelectable* m_sourceMd5 = nullptr;
    kelm::gui::wx::LabelSelectable* m_sourceSha = nullptr;
    wxTextCtrl* m_notes = nullptr;
    kelm::gui::wx::Button* m_explore = nullptr;
    kelm::gui::wx::Button* m_extract = nullptr;
};

// Whether "Extract Setup" can run: a handler installed and the source setup embedded.
bool canExtractSetup(bool handlerInstalled, const configure::FileInfoValues& values);
