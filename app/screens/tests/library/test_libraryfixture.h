// A new setup of the 800 × 480 test display with its screens and screen graphics, pages the
// tests add by number (optionally holding one text gauge), and a cache context of its own,
// current while the test runs, whose memory cache the library's thumbnails use.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "cache/kelm_cachecontextdefault.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

class LibraryFixture : public ::testing::Test
{
protected:
    static constexpr std::uint16_t TestDisplayType = 65535;

    LibraryFixture() : m_saved(setupCompanionFactories())
    {
        installScreenGraphicsCompanion();
        installScreenCompanion();
        m_setup = newSetupModel(TestDisplayType);
        // Only page 0 stays of the default pages.
        for (const std::uint16_t number : std::vector<std::uint16_t>(screen().pageNumbers()))
            removePage(number);
        m_setup->setUndoHandler(&m_history);
        auto& display = const_cast<DisplayDefinition&>(m_setup->displayDefinition());
        display.width = 800;
        display.height = 480;
        display.nScreens = 16;
        kelm::CacheContextOptions options;
        options.root = kelm::String::fromUtf8(m_cacheRoot.path().string());
        options.poolThreads = 1;
        m_cache = std::make_unique<kelm::CacheContextDefault>(m_tick, options);
        kelm::CacheContext::setCurrent(m_cache.get());
    }

    ~LibraryFixture() override
    {
        kelm::CacheContext::setCurrent(nullptr);
        m_cache.reset();
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup.reset();
        setupCompanionFactories() = m_saved;
    }

    Screen& screen() const { return *screenOf(*m_setup); }
    std::shared_ptr<::Setup> setup() const { return m_setup; }
    SetupModel& model() const { return *m_setup; }
    kelm::CacheContext& cache() const { return *m_cache; }

    // A page item of that number; with text, one text gauge holding it. The screen loads
    // its pages again unless told not to.
    kelm::RCPtr<SetupItemImpl> addPage(std::uint16_t number, const char* text = nullptr, bool load = true)
    {
        kelm::RCPtr<SetupItemImpl> item = m_setup->setupItem()->appendChild(TID_SCREEN_PAGES);
        item->insertValueT(VID_IDNUM, number);
        if (text != nullptr) {
            const kelm::RCPtr<SetupItemImpl> gauge = item->appendChild(TID_GAUGE);
            gauge->insertValueT(VID_GAUGE, std::uint16_t{7});
            gauge->setUtf8(VID_VARSTR, text);
        }
        if (load)
            screen().loadPages();
        return item;
    }

    // The page's item leaves the group; the screen no longer answers it.
    void removePage(std::uint16_t number)
    {
        if (const kelm::RCPtr<SetupItemImpl> item = m_setup->page(number))
            item->removeFromParent();
        m_setup->flushNodeEvents();
        testsupport::runPendingEvents();
    }

    // The text of the page's first gauge, in one undo step.
    void setText(std::uint16_t number, const char* text)
    {
        kelm::SetupUndoScope scope(*m_setup, kelm::String(L"text"));
        m_setup->page(number)->implChildAt(TID_GAUGE, 0)->setUtf8(VID_VARSTR, text);
    }

    // The shared animation timer's tick, which hands the cache services' results over.
    void tick() { m_tick.emit(); }

    kelm::CommandHistory m_history;

private:
    SetupCompanionFactories m_saved;
    std::shared_ptr<SetupModel> m_setup;
    testsupport::TempDir m_cacheRoot;
    kelm::Signal<> m_tick;
    std::unique_ptr<kelm::CacheContextDefault> m_cache;
};
