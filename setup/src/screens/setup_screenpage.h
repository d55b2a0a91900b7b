// A screen page: its item, its number, the cached settings new gauges take (screen colour,
// default colours and font), its gauge tree and its property set. A page the screens model
// makes owns its gauge model and reports its changes to the screen once per update bracket
// of the setup; a page made over a bare item only answers what the gauges read of it.
#pragma once

#include "gauges/setup_gaugepage.h"

#include "document/setup_node.h"
#include "document/setup_nodeevent.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_enumnames.h"

#include <wx/image.h>

#include <cstdint>
#include <memory>
#include <utility>

class Screen;
class Setup;

namespace kelm {
class Properties;
}

class ScreenPage final : public GaugePage,
                         public kelm::GuardedObject,
                         public SetupNodeListener,
                         public SetupUpdateListener
{
public:
    // A page outside any screens model: the number comes from the item's VID_IDNUM (0 when
    // absent) and the defaults are read now; whoever builds its gauge tree owns the model.
    ScreenPage(SetupModel& setup, kelm::RCPtr<SetupItemImpl> item);
    // A page of the screen: listens to its item and to the setup's update brackets and makes
    // its own gauge model; nothing is read before load.
    ScreenPage(Screen& screen, std::uint16_t number, kelm::RCPtr<SetupItemImpl> item);
    ScreenPage(const ScreenPage&) = delete;
    ScreenPage& operator=(const ScreenPage&) = delete;
    ~ScreenPage() override;

    // ---- GaugePage ----
    std::uint16_t number() const override { return m_number; }
    kelm::RCPtr<SetupItem> item() const override { return m_item; }
    SetupModel& setup() const override { return m_setup; }
    const GaugePageDefaults& defaults() const override { return m_defaults; }
    GaugeModel* gaugeModel() const override { return m_gaugeModel; }
    kelm::RCPtr<SetupItem> createGroupNode(const kelm::String& name) override;

    Screen* screen() const { return m_screen; }
    const kelm::RCPtr<SetupItemImpl>& pageItem() const { return m_item; }
    // Grows with every change of the page (content, settings, number); views redraw when it
    // differs from the one they drew.
    int revision() const { return m_revision; }
    // A new number counts as a change.
    void setNumber(std::uint16_t number);
    // A new revision, the cached settings read again, the gauge tree rebuilt from the item.
    void load();

    // Reads the default colours and font from the item again.
    void loadDefaults();
    // The page's gauge model, owned by whoever builds the page's gauge tree (pages outside a
    // screens model only).
    void setGaugeModel(GaugeModel* model) { m_gaugeModel = model; }

    kelm::String name() const;
    void setName(const kelm::String& name);

    // The cached colours; each setter caches, then writes its value id.
    using Colour = GaugePageDefaults::Colour;
    Colour screenColour() const { return m_defaults.screen; }
    Colour backgroundColour() const { return m_defaults.background; }
    Colour lineColour() const { return m_defaults.line; }
    Colour fillColour() const { return m_defaults.fill; }
    Colour textColour() const { return m_defaults.text; }
    Colour warningColour() const { return m_defaults.warning; }
    void setScreenColour(const Colour& colour);
    void setBackgroundColour(const Colour& colour);
    void setLineColour(const Colour& colour);
    void setFillColour(const Colour& colour);
    void setTextColour(const Colour& colour);
    void setWarningColour(const Colour& colour);
    const kelm::GaugeFont& defaultFont() const { return m_defaults.font; }
    void setDefaultFont(const kelm::GaugeFont& font);

    // VID_PREDEFINED, the number 0, or a number above the display's screen count.
    bool isSpecialScreen() const;
    // Family-8 displays: pages 3 and 4 only; others: every page but 0.
    bool supportsEnable() const;
    bool isEnabled() const;
    // kelm::Exception "Screen %0 does not support 'enable' property." where unsupported.
    void setEnabled(bool enabled);
    // The step "Disable %0" / "Enable %0" (the page title); nothing where unsupported.
    void toggleEnabled();
    bool isFavourite() const;
    void setFavourite(bool favourite);
    bool isInUse() const;

    // The page's own settings: Default while the value id is absent. Each setter is the step
    // "Change Screen AA Setting" / "Change Screen Font AA Setting"; Default deletes the value.
    kelm::YesNoDefault antiAlias() const;
    void setAntiAlias(kelm::YesNoDefault value);
    kelm::YesNoDefault fontAntiAlias() const;
    void setFontAntiAlias(kelm::YesNoDefault value);
    // Own setting, else page 0's (for other pages), else the display's default.
    bool effectiveAntiAlias() const;

    // Removes every gauge in the step "Clear Screen %0" (screenIdText).
    void clear();
    // The image stored in VID_DATA; empty when missing or undecodable.
    wxImage thumbnail() const;
    // The default content of a new page: one text gauge whose text is "<number>.".
    bool isDefaultPage() const;
    bool hasKeypadEvents() const;
    bool isEmpty() const;
    // The display's size in pixels.
    std::pair<std::uint32_t, std::uint32_t> screenSize() const;

    // Built on the first request, then kept.
    kelm::Properties& properties();

    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    void onSetupUpdateBegin() override {}
    void onSetupUpdateEnd(bool changed) override;
    void setModified() { m_modified = true; }
    bool isModified() const { return m_modified; }

private:
    void buildProperties(kelm::Properties& properties);
    kelm::String idText() const;
    kelm::GaugeFont fontValue() const { return m_defaults.font; }
    // The splash screen's duration in seconds, kept on the "EVENT MGR" channel in ms.
    double splashDuration() const;
    void setSplashDuration(double seconds);
    Setup* setupPointer() const;
    void writeColour(std::uint16_t vid, Colour& cached, const Colour& colour);
    kelm::YesNoDefault storedYesNo(std::uint16_t vid) const;
    void setStoredYesNo(std::uint16_t vid, kelm::YesNoDefault value, const kelm::String& undoName);
    bool storedBool(std::uint16_t vid, bool absent) const;

    Screen* m_screen = nullptr;
    SetupModel& m_setup;
    kelm::RCPtr<SetupItemImpl> m_item;
    std::uint16_t m_number = 0;
    int m_revision = 0;
    bool m_modified = false;
    GaugePageDefaults m_defaults;
    std::unique_ptr<GaugeModel> m_ownedGaugeModel;
    GaugeModel* m_gaugeModel = nullptr;
    std::unique_ptr<kelm::Properties> m_properties;
};
