// A drop-down choice over the rows of an item model: the drop-down shows the model in a
// model-bound grid, the closed control the current row, and the current choice is an index
// of the root model. Every change of the choice is reported once, from syncCurrentIndex.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/grid/kelm_gui_wx_gridcellrenderer.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_model.h"
#include "model/kelm_modelindex.h"

#include <wx/combo.h>

#include <vector>

class wxMouseEvent;


namespace kelm::gui::wx {

class AbstractModelGrid;
class ModelGridComboPopup;

class ModelGridComboPopupBase : public wxComboPopup
{
public:
    using PaintFunction = void (*)(void* userData, wxDC& dc, const wxRect& rect);

    explicit ModelGridComboPopupBase(ModelGridComboPopup* owner);

    void Init() override;
    bool Create(wxWindow* parent) override;
    wxWindow* GetControl() override;
    wxString GetStringValue() const override;
    void SetStringValue(const wxString& text) override;
    void PaintComboControl(wxDC& dc, const wxRect& rect) override;
    wxSize GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) override;

    // Dismisses the drop-down, makes index the grid's root selection and reports the choice.
    void select(const ModelIndex& index);
    void hoverAt(const wxPoint& gridPoint);
    void onWheel(wxMouseEvent& event);

    AbstractModelGrid* grid() const noexcept { return m_grid; }
    const ModelIndex& committedIndex() const noexcept { return m_committedIndex; }
    const ModelIndex& hoverIndex() const noexcept { return m_hoverIndex; }

    Signal<> chosen;
    void* paintUserData = nullptr;
    PaintFunction paintFunction = nullptr;

protected:
    void attachGrid(AbstractModelGrid* grid);
    void onGridMotion(wxMouseEvent& event);
    void onViewportMotion(wxMouseEvent& event);
    void onRelease(wxMouseEvent& event);

private:
    ModelGridComboPopup* m_owner;
    AbstractModelGrid* m_grid = nullptr;
    ModelIndex m_committedIndex;
    ModelIndex m_hoverIndex;
};

class ModelGridComboPopup : public Panel, public ModelGridComboPopupBase
{
public:
    explicit ModelGridComboPopup(wxWindow* combo);

    bool SetFont(const wxFont& font) override;
    AbstractModelGrid* gridWindow() const noexcept { return m_gridWindow; }

private:
    AbstractModelGrid* m_gridWindow = nullptr;
};

class ModelComboBoxBase : public wxComboCtrl, public GuardedObject
{
public:
    static constexpr long BorderMask = 0x1F200000;
    static constexpr const wchar_t* WindowName = L"comboBox";

    ModelComboBoxBase(wxWindow* parent, long style);
    ~ModelComboBoxBase() override;

    Signal<const String&> currentTextChanged;
    Signal<const ModelIndex&> currentIndexChanged;
    Signal<> enterPressed;

    void setModel(Model* model);
    Model* model() const;
    ModelIndex currentIndex() const;
    void setCurrentIndex(const ModelIndex& index);
    void syncCurrentIndex();
    void moveSelection(int step);
    void selectNextWrapping();
    void setValueText(const String& text);
    String currentText() const;
    void setCellRenderer(IGridCellRenderer* renderer);
    void setCellRenderer(const GridCellRendererPtr& renderer);
    int maxRowTextWidth();
    void fitInitialSizeToRows();

    ModelGridComboPopupBase* popup() const noexcept { return m_popup; }
    bool rendererPainted() const noexcept { return m_rendererPainted; }

    void onKeyDown(wxKeyEvent& event);
    void onMouseWheel(wxMouseEvent& event);
    void onTextEnter(wxCommandEvent& event);
    // The dark face: bound to the paint event in the dark theme only.
    void paintThemed(wxPaintEvent& event);
    void paintThemedFace(wxDC& dc);
    // The state bits of the dark face: focus within, popup shown, mouse inside.
    int faceState() const;

    // The summed rotation over every closed model combo box of the process.
    static int wheelRemainder();

protected:
    virtual void onCurrentIndexChanged(const ModelIndex& index);
    void installPopup(ModelGridComboPopupBase* popup);
    void applyTheme();

private:
    void onText(wxCommandEvent& event);
    void showPopupValue();
    int rowCount() const;

    ModelGridComboPopupBase* m_popup = nullptr;
    ModelIndex m_lastIndex;
    int m_displayColumn = 0;
    bool m_rendererPainted = false;
    GuardedPtr<Model> m_connectedModel;
};

class ModelComboBox : public ModelComboBoxBase
{
public:
    explicit ModelComboBox(wxWindow* parent, long style = 0);

    bool SetFont(const wxFont& font) override;
    ModelGridComboPopup* gridPopup() const noexcept { return m_gridPopup; }

private:
    ModelGridComboPopup* m_gridPopup = nullptr;
};

} // namespace kelm::gui::wx
