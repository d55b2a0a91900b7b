// The controller of the dialog tests with a settings store of the test's own, and the
// display list pointed at a fake display answering on the loopback network.
#pragma once

#include "controller/test_controllerfixture.h"

#include "devices/display_driverenumerator.h"

#include "display_fakedisplay.h"
#include "display_fakelibusb.h"

#include "support/actions_testresources.h"

#include "settings_usersettings.h"

#include "data/kelm_settings.h"
#include "system/kelm_path.h"
#include "xml/kelm_settingsstore.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "xml/kelm_settingsproperty.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace dialogtest {

// The suppressed boxes' texts, collected for a scope.
class SuppressedBoxes
{
public:
    SuppressedBoxes()
    {
        ++kelm::gui::wx::msgbox::messageBoxSuppression();
        kelm::gui::wx::msgbox::setLastErrorText(kelm::String());
    }
    ~SuppressedBoxes() { --kelm::gui::wx::msgbox::messageBoxSuppression(); }
    SuppressedBoxes(const SuppressedBoxes&) = delete;
    SuppressedBoxes& operator=(const SuppressedBoxes&) = delete;

    std::wstring last() const { return kelm::gui::wx::msgbox::lastErrorText().toStdWString(); }
    void clear() { kelm::gui::wx::msgbox::setLastErrorText(kelm::String()); }
};

class DialogFixture : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        keepLightTheme();
        m_previousDocuments = kelm::DocumentsFolderOverride();
        kelm::DocumentsFolderOverride() = kelm::String::fromUtf8(m_documents.path().string());
        m_previousStore = kelm::applicationSettings();
        kelm::setApplicationSettings(&store);
        ControllerFixture::SetUp();
    }
    void TearDown() override
    {
        testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
        ControllerFixture::TearDown();
        kelm::setApplicationSettings(m_previousStore);
        kelm::DocumentsFolderOverride() = m_previousDocuments;
    }

    // The user settings choose the theme when they are first made, and dark is their default:
    // made here, once, over a theme file that asks for the light one, the dialogs' colours
    // stay what the other tests of the program expect.
    static void keepLightTheme()
    {
        static const bool made = [] {
            const testsupport::TempDir data;
            const kelm::String previous = kelm::AppDataFolderOverride();
            kelm::AppDataFolderOverride() = kelm::String::fromUtf8(data.path().string());
            storeDarkThemeSetting(false);
            UserSettings::instance();
            kelm::AppDataFolderOverride() = previous;
            return true;
        }();
        static_cast<void>(made);
    }

    // The list shows what the system's own enumeration finds: the fake display on the
    // network and the USB devices of the fake backend.
    void listFakeDisplay(const displaytest::FakeDisplay& display)
    {
        auto enumerator = std::make_shared<Display::DefaultDriverEnumerator>();
        enumerator->setLibUsbBackend(usb);
        enumerator->setMediaRoots({});
        enumerator->setPresenceSource([&display] { return std::vector<kelm::EthernetPresenceInfo>{display.presence()}; });
        Display::setDriverEnumerator(enumerator);
        model().requestDeviceListUpdate();
        waitIdle();
    }

    bool hasSetting(const wchar_t* key) { return store.value(key, kelm::Variant()).kind() != kelm::VariantKind::Empty; }

    kelm::Settings store;
    displaytest::FakeLibUsb usb;

private:
    testsupport::TempDir m_documents;
    kelm::String m_previousDocuments;
    kelm::ISettings* m_previousStore = nullptr;
};

} // namespace dialogtest
