// The two members of the task dialog family that put something onto a display: the setup
// open in the designer (with the choice to keep the setup document itself on the display for
// a later download) and a firmware image file.
#pragma once

#include "dialog/displaytasks_displaytaskdialog.h"

namespace kelm::gui::wx {
class CheckBox;
class FileBrowseEdit;
class Label;
}

namespace displaytasks {

class UploadSetupOptionsPage : public DisplayTaskOptionsPage
{
public:
    static constexpr const wchar_t* UploadOriginalKey = L"UploadSetupOptions/upload_original_setup";

    UploadSetupOptionsPage(wxWindow* parent, Display::DriverController& controller);
    ~UploadSetupOptionsPage() override;

    // What the upload task gets from this page.
    Display::UploadSetupOptions options() const;

    // The check box is usable exactly when the open setup's display keeps the original
    // setup; otherwise it is off. The saved choice is read and written only while usable.
    void updateOriginalSetupOption();
    void loadOptions();
    void saveOptions();

    kelm::gui::wx::CheckBox* uploadOriginal() const noexcept { return m_uploadOriginal; }

private:
    kelm::gui::wx::LabelDivider* m_optionsHeading = nullptr;
    kelm::gui::wx::CheckBox* m_uploadOriginal = nullptr;
    kelm::SignalConnection m_setupConnection;
};

class UploadFirmwareOptionsPage : public DisplayTaskOptionsPage
{
public:
    static constexpr const wchar_t* FilenameKey = L"UploadFirmwareOptions/filename";

    UploadFirmwareOptionsPage(wxWindow* parent, Display::DriverController& controller);
    ~UploadFirmwareOptionsPage() override;

    // Something exists at the path (a folder or a device too: the task's stream step reports
    // what it cannot read).
    bool isValid() const;
    kelm::String firmwarePath() const;
    // The file is checked before a display is asked for: a missing file is reported and no
    // task is made.
    std::shared_ptr<Display::Task> createTask() override;

    void loadOptions();
    void saveOptions();

    kelm::gui::wx::Label* filenameLabel() const noexcept { return m_label; }
    kelm::gui::wx::FileBrowseEdit* fileEdit() const noexcept { return m_fileEdit; }

private:
    kelm::gui::wx::LabelDivider* m_optionsHeading = nullptr;
    kelm::gui::wx::Label* m_label = nullptr;
    kelm::gui::wx::FileBrowseEdit* m_fileEdit = nullptr;
};

class UploadSetupDialog : public DisplayTaskDialog
{
public:
    UploadSetupDialog(wxWindow* parent, Display::DriverController& controller);
    UploadSetupOptionsPage* uploadOptions() const;
};

class UploadFirmwareDialog : public DisplayTaskDialog
{
public:
    UploadFirmwareDialog(wxWindow* parent, Display::DriverController& controller);
    UploadFirmwareOptionsPage* firmwareOptions() const;
};

} // namespace displaytasks
