// What the XML setup file's tests share: the companions the designer installs at start-up
// (channels, graphics, LEDs), imports from text, look-ups of report entries and of channels,
// and the root of a file of a display type around a body.
#pragma once

#include "support/test_channelcompanionfixture.h"

#include "catalogue/setup_displaytypes.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_companions.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "xmlsetup/setup_setupxmlfile.h"
#include "xmlsetup/setup_setupxmlreport.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file reads and writes channels, graphics and LEDs: every companion of a designer's setup.
using XmlSetupCompanions = EveryCompanion;

// A display type of the ordinary family, without LEDs and without logging: the tests of those
// sections pick a display type that has them.
inline constexpr std::uint16_t XmlTestDisplay = 9;

inline std::string modelNameOf(std::uint16_t displayType)
{
    const DisplayTypeEntry* entry = findDisplayType(displayType);
    return entry ? entry->model.toUtf8() : std::string();
}

// A file of the display type whose root holds the body.
inline std::string xmlFile(const std::string& body, std::uint16_t displayType = XmlTestDisplay)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<display_setup type=\"" +
           modelNameOf(displayType) + "\">\n" + body + "\n</display_setup>\n";
}

inline std::vector<std::string> textsOf(const SetupXmlReport& report)
{
    std::vector<std::string> texts;
    for (const SetupXmlReportEntry& entry : report.entries())
        texts.push_back(entry.text.toUtf8());
    return texts;
}

inline std::vector<std::string> displayTextsOf(const SetupXmlReport& report)
{
    std::vector<std::string> texts;
    for (const SetupXmlReportEntry& entry : report.entries())
        texts.push_back(entry.displayText().toUtf8());
    return texts;
}

inline kelm::RCPtr<SetupItem> outputItem(SetupModel& setup, const std::string& name)
{
    return setup.setupItem()->findLocalUtf16(TID_OUTPUT, VID_NAME, kelm::String::fromUtf8(name).wc_str());
}

// The main member's item of the channel that bears the name: a display units override gives
// the name to a units member after the main member. The named item when it has no channel.
inline kelm::RCPtr<SetupItem> mainItem(SetupModel& setup, const std::string& name)
{
    const kelm::RCPtr<SetupItem> named = outputItem(setup, name);
    if (!named)
        return named;
    const kelm::GuardedPtr<UnifiedChannel> unified = setup.unifiedChannelOfItem(named);
    const kelm::GuardedPtr<SetupChannel> main = unified ? unified->mainChannel() : nullptr;
    return main && main->item() ? main->item() : named;
}

inline std::string nameOfItem(const kelm::RCPtr<SetupItem>& item)
{
    return item ? item->getString(VID_NAME).toUtf8() : std::string("<none>");
}

// The stored value when it has the width of T, else the fallback.
template <class T>
T storedValue(SetupItem& item, std::uint16_t vid, T fallback)
{
    T value{};
    return item.getValue(vid, &value, sizeof value) ? value : fallback;
}

inline std::string exported(SetupModel& setup)
{
    std::string text;
    const SetupXmlReport report = setupxml::exportSetupXmlText(setup, text);
    EXPECT_TRUE(report.empty()) << (report.empty() ? "" : report.entries().front().text.toUtf8());
    return text;
}
