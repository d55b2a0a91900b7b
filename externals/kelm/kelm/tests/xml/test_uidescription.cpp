#include "xml/kelm_uidescription.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using kelm::HelpIdTexts;
using kelm::String;

TEST(UiDescription, MenuItemKindNames)
{
    struct Case
    {
        int kind;
        const char* name;
    } cases[] = {{-1, "separator"}, {0, "normal"}, {1, "check"}, {2, "radio"}, {3, ""}, {-2, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(kelm::menuItemKindName(c.kind), c.name) << c.kind;
}

TEST(UiDescription, HelpIdsInRegistryOrderWithTheirTexts)
{
    std::map<String, HelpIdTexts> registry;
    registry[L"zeta"] = {L"Zeta", L"", L"", L""};
    registry[L"alpha"] = {L"Alpha \u00E9", L"tip", L"status \"quoted\"", L"help"};
    registry[L"mid"] = {};

    std::string out;
    kelm::JsonWriter<std::string> writer(out, 4);
    writer.beginObject();
    kelm::writeHelpIds(writer, registry);
    writer.endObject();
    EXPECT_EQ(out, "{\n"
                   "    \"helpIds\": [\n"
                   "        {\n"
                   "            \"id\": \"alpha\",\n"
                   "            \"title\": \"Alpha \xC3\xA9\",\n"
                   "            \"tip\": \"tip\",\n"
                   "            \"status\": \"status \\\"quoted\\\"\",\n"
                   "            \"help\": \"help\"\n"
                   "        },\n"
                   "        {\n"
                   "            \"id\": \"mid\"\n"
                   "        },\n"
                   "        {\n"
                   "            \"id\": \"zeta\",\n"
                   "            \"title\": \"Zeta\"\n"
                   "        }\n"
                   "    ]\n"
                   "}\n");
}
