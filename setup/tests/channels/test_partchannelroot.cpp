// The root a part channel climbs to, through the holders of the references to it: a full
// relink asks it of every part channel while the setup's table of referrers stands, and the
// table's answer must be the one the records' own search gives, step by step.
#include "channels/setup_channelreferrers.h"
#include "document/setup_setup.h"

#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

class PartChannelRootTest : public SetupChannelTest
{
protected:
    // An output marked as a part of another channel's input chain.
    kelm::RCPtr<SetupItem> part(const char* name)
    {
        const kelm::RCPtr<SetupItem> item = output(name);
        setByte(item, VID_RZ_MOD_TYPE, 1);
        return item;
    }

    static std::string rootName(SetupChannel& channel)
    {
        const SetupChannel* root = channel.owningRoot();
        return root ? root->name().toUtf8() : std::string("-");
    }
};

} // namespace

TEST_F(PartChannelRootTest, TheTableFindsTheRootTheRecordsSearchFinds)
{
    struct Link
    {
        const char* holder;
        std::uint16_t input;
        const char* target;
    };
    struct Case
    {
        const char* what;
        std::vector<const char*> parts;
        std::vector<const char*> outputs;
        std::vector<Link> links;
        std::map<std::string, std::string> want;   // part name -> root name ("-" for none)
    };
    const std::vector<Case> cases = {
        {"one part", {"P"}, {"R"}, {{"R", 1, "P"}}, {{"P", "R"}}},
        {"a line of parts", {"P", "Q"}, {"R"}, {{"R", 1, "P"}, {"P", 1, "Q"}}, {{"P", "R"}, {"Q", "R"}}},
        {"no output uses it", {"P"}, {"R"}, {}, {{"P", "-"}}},
        {"parts in a circle", {"P", "Q"}, {}, {{"P", 1, "Q"}, {"Q", 1, "P"}}, {{"P", "-"}, {"Q", "-"}}},
        {"used on another input", {"P"}, {"R"}, {{"R", 7, "P"}}, {{"P", "R"}}},
        {"two outputs use it: the first record", {"P"}, {"A", "B"}, {{"B", 1, "P"}, {"A", 1, "P"}}, {{"P", "A"}}},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case's names are its own: references resolve by name.
        const std::string prefix = std::to_string(++made) + ".";
        std::map<std::string, kelm::RCPtr<SetupItem>> items;
        for (const char* name : c.parts)
            items[name] = part((prefix + name).c_str());
        for (const char* name : c.outputs)
            items[name] = output((prefix + name).c_str());
        for (const Link& link : c.links)
            connect(items.at(link.holder), link.input, items.at(link.target));
        std::map<std::string, SetupChannel*> channels;
        for (const auto& [name, item] : items)
            channels[name] = &bind(item);
        std::map<std::string, std::string> searched;
        std::map<std::string, std::string> tabled;
        for (const char* name : c.parts)
            searched[name] = rootName(*channels.at(name));
        {
            const ReferrerTable table(model());
            const ReferrerTableScope scope(table);
            ASSERT_EQ(currentReferrerTable(model()), &table);
            for (const char* name : c.parts)
                tabled[name] = rootName(*channels.at(name));
        }
        std::map<std::string, std::string> want;
        for (const auto& [name, root] : c.want)
            want[name] = root == "-" ? root : prefix + root;
        EXPECT_EQ(searched, want);
        EXPECT_EQ(tabled, want);
    }
}
