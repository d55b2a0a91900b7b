// The XML transfer commands of the main window: Export Setup to XML writes the open setup
// through the XML layer's export hook, Import Setup from XML makes a new setup through its
// import hook; both then write the transfer log beside the XML file and tell the user the
// outcome. The frame hands in what only it has: its window and title, the open setup, its save
// prompt and the way a setup becomes current.
#pragma once

#include "transfer/mainframe_xmltransferhooks.h"

#include "base/kelm_string.h"

#include <functional>
#include <memory>

class Setup;
class wxWindow;

namespace mainframe {

struct XmlTransferFrame
{
    wxWindow* window = nullptr;
    // The file dialog's caption.
    kelm::String title;
    std::shared_ptr<Setup> setup;
    // The setup's file, empty when it has none.
    kelm::String setupFilePath;
    // The save prompt before a setup is replaced; false when the user cancels.
    std::function<bool()> promptSave;
    std::function<void(const std::shared_ptr<Setup>&)> makeCurrent;
};

// Writes the log (messages only) and shows the failure or the success-with-problems dialog,
// or nothing; "Open Log" opens the log with the shell. Failures to write the log throw.
void reportXmlTransfer(wxWindow* parent, const XmlTransferMessages& messages, const kelm::String& xmlPath,
                       bool setupCameBack, bool import);

// Nothing without an open setup that is a setup model, or without the hooks. The work after
// the file dialog runs under the command guard.
void exportSetupXml(const XmlTransferFrame& frame);
// The save prompt first; the previous setup stays unless a setup came back.
void importSetupXml(const XmlTransferFrame& frame);

// The folder both file dialogs start in: the remembered XML folder when it still exists, else
// the folder "Xml" of the designer's documents folder, made when missing.
kelm::String xmlStartFolder();

} // namespace mainframe
