#include "screens/setup_screenpage.h"

#include "document/setup_itemadaptor.h"
#include "document/setup_packedcolour.h"
#include "fonts/setup_fonts.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_uuid.h"

#include <wx/colour.h>

#include <utility>

ScreenPage::ScreenPage(SetupModel& setup, kelm::RCPtr<SetupItemImpl> item) : m_setup(setup), m_item(std::move(item))
{
    if (m_item && !m_item->getValue(VID_IDNUM, &m_number, sizeof m_number))
        m_number = 0;
    loadDefaults();
}

void ScreenPage::loadDefaults()
{
    const GaugePageDefaults builtIn;
    m_defaults = builtIn;
    if (!m_item)
        return;
    const auto read = [this](std::uint16_t vid, GaugePageDefaults::Colour fallback) {
        const wxColour c = m_item->getColour(vid, packColour(fallback));
        return GaugePageDefaults::Colour{c.Red(), c.Green(), c.Blue(), 0xFF};
    };
    m_defaults.screen = read(VID_SCREEN_RGB, builtIn.screen);
    m_defaults.background = read(VID_BK_RGB, builtIn.background);
    m_defaults.line = read(VID_LINE_RGB, builtIn.line);
    m_defaults.fill = read(VID_FILL_RGB, builtIn.fill);
    m_defaults.text = read(VID_TEXT_RGB, builtIn.text);
    m_defaults.warning = read(VID_WARNING_RGB, builtIn.warning);
    m_defaults.font = fromItem(SetupItemAdaptor(m_item));
}

kelm::RCPtr<SetupItem> ScreenPage::createGroupNode(const kelm::String& name)
{
    const kelm::Uuid uuid(kelm::Uuid::Create);
    kelm::RCPtr<SetupItem> node = m_item ? m_item->insertChild(TID_GAUGE, -1) : kelm::RCPtr<SetupItem>();
    if (!node || !node->isAttached())
        throw kelm::Exception(kelm::translate(L"Failed to create Group node"));
    node->setString(VID_NAME, name);
    node->insertValueT(VID_GAUGE, std::uint16_t{38});
    node->setUuid(uuid);
    return node;
}
