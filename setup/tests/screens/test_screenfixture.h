// A setup whose pages group the test lists (number and name of each page item; a negative
// number leaves VID_IDNUM out), with a Screen over it that has loaded its pages and a record
// of the screen's signals.
#pragma once

#include "support/test_setupfixture.h"

#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace screentest {

struct PageSpec
{
    int number;
    std::string name;
};

class ScreenFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_screen.reset();
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    // Pages named "p<number>" unless named otherwise.
    void build(const std::vector<int>& numbers)
    {
        std::vector<PageSpec> specs;
        for (const int number : numbers)
            specs.push_back({number, "p" + std::to_string(number)});
        buildPages(specs);
    }

    void buildPages(const std::vector<PageSpec>& specs, std::uint16_t displayType = 0)
    {
        TearDown();
        m_history = std::make_unique<kelm::CommandHistory>();
        m_model = setuptest::modelOverStore(
            [&](OB5_Item, OB5_Item setup) {
                for (const PageSpec& spec : specs) {
                    const OB5_Item page = setuptest::addChild(setup, TID_SCREEN_PAGES);
                    if (spec.number >= 0) {
                        const auto number = static_cast<std::uint16_t>(spec.number);
                        OB5_setValue(page, VID_IDNUM, &number, sizeof number);
                    }
                    if (!spec.name.empty())
                        OB5_setUtf8(page, VID_NAME, spec.name.c_str());
                }
            },
            *m_history);
        definition().displayTypeId = displayType;
        m_screen = std::make_unique<Screen>(*m_model);
        m_screen->pagesChanged.connect([this] { ++pagesChangedCount; });
        m_screen->pageChanged.connect([this](std::uint16_t number) { changedPages.push_back(number); });
        m_screen->loadPages();
    }

    DisplayDefinition& definition() { return const_cast<DisplayDefinition&>(m_model->displayDefinition()); }

    // The name of the page under the number; "-" for none.
    std::string nameAt(std::uint16_t number) const
    {
        const std::shared_ptr<ScreenPage> page = m_screen->screenPage(number);
        return page ? page->name().toUtf8() : "-";
    }
    // Names under the numbers, each checked against the page's own and stored number.
    std::vector<std::string> namesAt(const std::vector<std::uint16_t>& numbers) const
    {
        std::vector<std::string> names;
        for (const std::uint16_t number : numbers) {
            names.push_back(nameAt(number));
            if (const std::shared_ptr<ScreenPage> page = m_screen->screenPage(number)) {
                EXPECT_EQ(page->number(), number);
                EXPECT_EQ(setuptest::number16(*page->pageItem(), VID_IDNUM), number);
            }
        }
        return names;
    }

    void edit(const std::function<void()>& change)
    {
        m_model->beginUndoMacro(kelm::String(L"edit"));
        change();
        m_model->endUndoMacro();
    }

    std::unique_ptr<kelm::CommandHistory> m_history;
    std::shared_ptr<SetupModel> m_model;
    std::unique_ptr<Screen> m_screen;
    int pagesChangedCount = 0;
    std::vector<std::uint16_t> changedPages;
};

} // namespace screentest
