// The Images page of the configure tab: every graphic of the open setup as a thumbnail list,
// and beside it what the selected graphics are and where they are used, a zoomable preview,
// and the commands that delete, replace, merge, import and export graphics and set whether
// they are dithered on 16-bit displays. Each command that edits the setup is one undo step.
#pragma once

#include "rules/images_libraryrules.h"

#include "graphics/setup_graphicmodels.h"
#include "panel/mainframe_apppanel.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "xml/kelm_settingsproperty.h"

#include <vector>

namespace kelm::gui::wx {
class Button;
class CheckBox;
class Label;
class LabelSelectable;
class Splitter;
class ZoomControls;
class ZoomedBitmapView;
} // namespace kelm::gui::wx

namespace images {

class GraphicGrid;

class GraphicBitmapPanel : public AppPanel
{
public:
    static constexpr const wchar_t* SplitterSetting = L"GraphicBitmapPanel/splitter";

    explicit GraphicBitmapPanel(wxWindow* parent);
    // Saves the splitter's state while the panel is still whole.
    ~GraphicBitmapPanel() override;

    // The setup's graphic model becomes the list's; null without a setup.
    void setSetup(std::shared_ptr<Setup> setup) override;
    // Selects the item's row when the list has one; false in every case.
    bool showSetupItem(const kelm::RCPtr<SetupItem>& item) override;

    // ---- the commands, as the buttons and the check box run them
    void deleteSelected();
    // Lets a load failure pass as kelm::Exception, with the setup unchanged.
    void replaceCurrent();
    void mergeSelected();
    void importGraphic();
    void exportSelected();
    void deleteUnused();
    void applyDither();

    // Fills the information pane, the button states and the preview from the selection.
    void refreshInfo();

    // Ascending.
    std::vector<int> selectedRows() const;
    std::vector<kelm::GuardedPtr<GraphicSource>> selectedSources() const;
    // The graphic of the one selected row; null unless exactly one row is selected.
    kelm::GuardedPtr<Graphic> currentGraphic() const;
    // Makes the rows the list's selection.
    void selectRows(const std::vector<int>& rows);

    GraphicModel* model() const { return m_model.get(); }
    const GraphicInfoRecord& info() const { return m_info; }
    bool updating() const { return m_updating; }

    kelm::gui::wx::Splitter* splitter() const { return m_splitter; }
    GraphicGrid* graphicList() const { return m_graphicList; }
    kelm::gui::wx::LabelSelectable* fileNameValue() const { return m_fileName; }
    kelm::gui::wx::LabelSelectable* resolutionValue() const { return m_resolution; }
    kelm::gui::wx::LabelSelectable* sizeValue() const { return m_size; }
    kelm::gui::wx::LabelSelectable* whereUsedValue() const { return m_whereUsed; }
    kelm::gui::wx::CheckBox* ditherBox() const { return m_dither16bpp; }
    kelm::gui::wx::Button* deleteButton() const { return m_deleteButton; }
    kelm::gui::wx::Button* replaceButton() const { return m_replaceButton; }
    kelm::gui::wx::Button* mergeButton() const { return m_mergeButton; }
    kelm::gui::wx::Button* importButton() const { return m_importButton; }
    kelm::gui::wx::Button* exportButton() const { return m_exportButton; }
    kelm::gui::wx::Button* deleteUnusedButton() const { return m_deleteUnusedButton; }
    kelm::gui::wx::ZoomedBitmapView* previewWindow() const { return m_previewWindow; }

private:
    void updateButtons();
    void exportOne(const kelm::GuardedPtr<Graphic>& graphic);
    void exportSeveral(const std::vector<kelm::GuardedPtr<GraphicSource>>& sources);
    void reportExport(const kelm::String& failed);
    // The selection keeps those of the sources the list still shows.
    void keepSelected(const std::vector<kelm::GuardedPtr<GraphicSource>>& sources);
    void selectSource(const GraphicSource* source);

    kelm::gui::wx::Splitter* m_splitter = nullptr;
    GraphicGrid* m_graphicList = nullptr;
    wxWindow* m_rightPanel = nullptr;
    kelm::gui::wx::Label* m_fileNameLabel = nullptr;
    kelm::gui::wx::LabelSelectable* m_fileName = nullptr;
    kelm::gui::wx::Label* m_resolutionLabel = nullptr;
    kelm::gui::wx::LabelSelectable* m_resolution = nullptr;
    kelm::gui::wx::Label* m_sizeLabel = nullptr;
    kelm::gui::wx::LabelSelectable* m_size = nullptr;
    kelm::gui::wx::Label* m_whereUsedLabel = nullptr;
    kelm::gui::wx::LabelSelectable* m_whereUsed = nullptr;
    kelm::gui::wx::CheckBox* m_dither16bpp = nullptr;
    kelm::gui::wx::Button* m_deleteButton = nullptr;
    kelm::gui::wx::Button* m_replaceButton = nullptr;
    kelm::gui::wx::Button* m_mergeButton = nullptr;
    kelm::gui::wx::Button* m_importButton = nullptr;
    kelm::gui::wx::Button* m_exportButton = nullptr;
    kelm::gui::wx::Button* m_deleteUnusedButton = nullptr;
    kelm::gui::wx::ZoomedBitmapView* m_previewWindow = nullptr;
    kelm::gui::wx::ZoomControls* m_previewZoomControls = nullptr;
    kelm::GuardedPtr<GraphicModel> m_model;
    bool m_updating = false;

    GraphicInfoRecord m_info;
    kelm::SignalConnection m_modelConnection;
    kelm::SettingsProperties m_settings;
};

} // namespace images
