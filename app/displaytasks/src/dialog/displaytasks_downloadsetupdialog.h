// Reads the original setup a display keeps, lets the user save it as a setup file and opens
// what was saved in the designer. The downloaded temporary file is only ever opened through
// the user's save, and the open setup is closed (after its own save prompt) only once the
// download has been saved.
#pragma once

#include "dialog/displaytasks_displaytaskdialog.h"

#include <cstdint>
#include <functional>

namespace displaytasks {

// What the dialog asks of the main window once the download is saved.
struct SetupOpening
{
    // Closes the open setup after its save prompt; false when the user kept it.
    std::function<bool()> closeSetup;
    std::function<bool(const kelm::String& path)> openSetupFile;
};

// The name the save dialog suggests for a downloaded setup. storedName comes from the
// display: only a name whose folder exists here keeps its folder; otherwise its last
// component (either separator counts, ".." never is one) goes into lastSetupFolder. Without a
// usable name, "setup" with the type's extension.
kelm::String suggestedDownloadPath(const kelm::String& storedName, std::uint16_t displayType,
                                   const kelm::String& lastSetupFolder,
                                   const std::function<bool(const kelm::String&)>& folderExists);

class DownloadSetupDialog : public DisplayTaskDialog
{
public:
    DownloadSetupDialog(wxWindow* parent, Display::DriverController& controller, SetupOpening opening = {});

    // The save steps: false when the user cancelled the save dialog. kelm::Exception when the
    // downloaded file cannot be read or the target cannot be written.
    bool saveDownloadedFile();

    // The file the save reads: a new temporary name at each start.
    const kelm::String& downloadedFile() const noexcept { return m_downloadedFile; }
    void setDownloadedFile(const kelm::String& path) { m_downloadedFile = path; }
    const kelm::String& savedFile() const noexcept { return m_savedFile; }

protected:
    void taskEnded(int state) override;

private:
    std::shared_ptr<Display::Task> makeTask(Display::DriverController& controller);
    void openSaved();

    SetupOpening m_opening;
    kelm::String m_downloadedFile;
    kelm::String m_savedFile;
};

} // namespace displaytasks
