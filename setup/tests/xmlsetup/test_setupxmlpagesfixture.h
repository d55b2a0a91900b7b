// What the tests of the file's pages share: setups whose pages have their screen and gauge
// models (the companions the designer installs), the page and gauge look-ups, and the gauge
// tree of a page as one line of type words.
#pragma once

#include "xmlsetup/test_setupxmlfixture.h"

#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugekinds.h"
#include "gauges/setup_gaugemodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class SetupXmlPagesTest : public ::testing::Test
{
protected:
    SetupXmlPagesTest()
    {
        installScreenGraphicsCompanion();
        installScreenCompanion();
    }
    ~SetupXmlPagesTest() override { setupCompanionFactories() = m_savedCompanions; }

    static std::shared_ptr<ScreenPage> pageOf(SetupModel& setup, std::uint16_t number)
    {
        Screen* const screen = screenOf(setup);
        return screen ? screen->screenPage(number) : nullptr;
    }

    static GaugeModel& gaugesOf(SetupModel& setup, std::uint16_t number)
    {
        const std::shared_ptr<ScreenPage> page = pageOf(setup, number);
        if (!page || !page->gaugeModel())
            throw std::runtime_error("no gauge model on page " + std::to_string(number));
        return *page->gaugeModel();
    }

    // "WORD(child child)" per gauge, in tree order, separated by spaces.
    static std::string treeOf(const GaugeGroup& group)
    {
        std::string text;
        for (const std::shared_ptr<Gauge>& gauge : group.children()) {
            if (!text.empty())
                text += ' ';
            text += gaugeTypeCodeName(gauge->typeCode());
            if (GaugeGroup* const inner = gauge->asGroup())
                text += "(" + treeOf(*inner) + ")";
        }
        return text;
    }
    static std::string treeOf(SetupModel& setup, std::uint16_t number) { return treeOf(gaugesOf(setup, number).root()); }

    static SetupXmlImportResult import(const std::string& body, std::uint16_t displayType = XmlTestDisplay)
    {
        return setupxml::importSetupXmlText(xmlFile(body, displayType));
    }

    static std::string pagesOf(const std::string& pages) { return "<pages>" + pages + "</pages>"; }

    SetupCompanionFactories m_savedCompanions = setupCompanionFactories();
    XmlSetupCompanions m_companions;
};
