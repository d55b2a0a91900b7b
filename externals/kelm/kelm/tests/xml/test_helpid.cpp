/*
 * Feeds help XML to HelpIdRegistry and checks which entries, texts and errors come out. Most tests
 * wrap their items with resources, hand the bytes to load, and then look the ids up with find.
 * Tests of translation install a text hook first, and since that hook is shared by the process,
 * the hook classes take it out again when they go. The LoadHelpTexts tests go one level up, to the
 * choice between the built-in bytes and a help.xml in the program folder. Two rules run through
 * the whole: an item is merged into an entry of the same id, and an error ends the load at the
 * point it is met.
 */
#include "xml/kelm_helpid.h"

#include "base/kelm_stringarg.h"
#include "text/kelm_stringconvert.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

using kelm::HelpIdData;
using kelm::HelpIdRegistry;
using kelm::String;
using testsupport::thrownMessage;

namespace {

// Passes the range as begin and end pointers, so zero bytes inside the string reach the reader
// instead of ending the text.
void load(HelpIdRegistry& registry, const std::string& xml)
{
    registry.loadXml(xml.data(), xml.data() + xml.size());
}

// The attributes go straight behind the tag name, so callers must start them with a blank. Without
// a translate attribute the item texts go through the text hook.
std::string resources(const std::string& items, const std::string& attributes = "")
{
    return "<resources" + attributes + ">" + items + "</resources>";
}

// Every text the hook is given, in order; each comes back in brackets.
class RecordingTextHook
{
public:
    // The hook keeps a plain pointer to this object, so the destructor has to take it out before
    // the object is gone.
    RecordingTextHook() { kelm::textHookInstance().install(this, &RecordingTextHook::call); }
    ~RecordingTextHook() { kelm::textHookInstance().remove(); }
    // Not copyable: the hook names one object's address, and the destructor of a copy would remove
    // the hook while the original still counts on it.
    RecordingTextHook(const RecordingTextHook&) = delete;
    RecordingTextHook& operator=(const RecordingTextHook&) = delete;

    std::vector<std::wstring> texts;

private:
    static String call(void* target, const String& text)
    {
        // target is the pointer given to install, which is how a static function finds its way
        // back to the object.
        static_cast<RecordingTextHook*>(target)->texts.push_back(text.ToStdWstring());
        // The brackets mark a text that went through the hook, so a value shows which of its
        // pieces were translated: "[x]y[z]" means x and z were, y was not.
        return String(L"[") + text + L"]";
    }
};

TEST(HelpXml, ItemValues)
{
    struct Case
    {
        const char* children;
        // The expected id is left empty and not compared; the loop checks the id against "k"
        // itself.
        HelpIdData want;
    } cases[] = {
        {"<title>Shape</title><tip>Displays a static shape</tip><status>S</status>",
         {"", L"Shape", L"Displays a static shape", L"S", L"", -1}},
        {"<tip>a<br/>b</tip>", {"", L"", L"a\nb", L"", L"", -1}},
        // Nested elements give their own text by the same rule.
        {"<tip>x<b>y<br/>z</b>!</tip>", {"", L"", L"xy\nz!", L"", L"", -1}},
        {"<title>first</title><title>second</title>", {"", L"second", L"", L"", L"", -1}},
        // The reader's "&nbsp;" is a plain blank.
        {"<title>A &amp; B&nbsp;C</title>", {"", L"A & B C", L"", L"", L"", -1}},
        // Written back by the node writer: markup and references kept, blanks at the ends of
        // a text protected.
        {"<help>see <b>this</b> &amp; <i>that</i></help>",
         {"", L"", L"", L"", L"see&nbsp;<b>this</b>&nbsp;&amp;&nbsp;<i>that</i>", -1}},
        {"<context>12</context>", {"", L"", L"", L"", L"", 12}},
        {"<context> 0 </context>", {"", L"", L"", L"", L"", 0}},
        {"<context>-7</context>", {"", L"", L"", L"", L"", -7}},
        // Elements that name no value of an item are ignored, "id" and nested items included.
        {"<id>other</id><item id=\"inner\"><title>T</title></item><resources/><note>n</note>",
         {"", L"", L"", L"", L"", -1}},
    };
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        load(registry, resources(std::string("<item id=\"k\">") + c.children + "</item>", " translate=\"false\""));
        const HelpIdData* entry = registry.find("k");
        ASSERT_NE(entry, nullptr) << c.children;
        EXPECT_EQ(entry->id, "k");
        EXPECT_EQ(entry->title, c.want.title) << c.children;
        EXPECT_EQ(entry->tip, c.want.tip) << c.children;
        EXPECT_EQ(entry->status, c.want.status) << c.children;
        EXPECT_EQ(entry->help, c.want.help) << c.children;
        // A context that is not given stays at -1. A negative one such as -7 is stored as it
        // stands here because the entry is new; merging into an existing entry would skip it.
        EXPECT_EQ(entry->context, c.want.context) << c.children;
        // One entry only: the nested item "inner" from the last case must not have made one of its
        // own.
        EXPECT_EQ(registry.size(), 1u) << c.children;
    }
}

// What an editor saves before the document: a byte-order mark, a declaration, comments.
TEST(HelpXml, ReadsPastWhatPrecedesTheDocument)
{
    for (const char* prologue : {"\xEF\xBB\xBF", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n",
                                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"}) {
        HelpIdRegistry registry;
        // The two bytes C3 A9 must come back as the single character U+00E9, with or without a
        // declaration that names the encoding.
        load(registry, prologue + resources("<item id=\"k\"><title>\xC3\xA9t\xC3\xA9</title></item>"));
        ASSERT_NE(registry.find("k"), nullptr) << prologue;
        EXPECT_EQ(registry.find("k")->title, L"\u00E9t\u00E9") << prologue;
    }
}

TEST(HelpXml, TranslateAttributePassesOnlyDirectTextNodesThroughTheHook)
{
    struct Case
    {
        const char* attributes;
        // The texts the hook should see, in document order. The br splits the tip into two text
        // nodes, so a and b arrive one by one and the line break between them is not part of
        // either.
        std::vector<std::wstring> passed;
        const wchar_t* tip;
        const wchar_t* help;
    } cases[] = {
        {"", {L"a", L"b", L"h"}, L"[a]\n[b]", L"[h]<b>kept</b>"},
        {" translate=\"true\"", {L"a", L"b", L"h"}, L"[a]\n[b]", L"[h]<b>kept</b>"},
        {" translate=\"YES\"", {L"a", L"b", L"h"}, L"[a]\n[b]", L"[h]<b>kept</b>"},
        {" translate=\"false\"", {}, L"a\nb", L"h<b>kept</b>"},
        {" translate=\"0\"", {}, L"a\nb", L"h<b>kept</b>"},
    };
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        // Made anew for each case, so texts starts empty and the hook is gone before the next case
        // installs its own.
        RecordingTextHook hook;
        load(registry, resources("<item id=\"k\"><tip>a<br/>b</tip><help>h<b>kept</b></help></item>", c.attributes));
        EXPECT_EQ(hook.texts, c.passed) << c.attributes;
        ASSERT_NE(registry.find("k"), nullptr);
        EXPECT_EQ(registry.find("k")->tip, c.tip) << c.attributes;
        // "kept" has no brackets even when translation is on, since it sits inside the nested b
        // and not directly in help.
        EXPECT_EQ(registry.find("k")->help, c.help) << c.attributes;
    }
}

TEST(HelpXml, ErrorsEndTheLoadAndKeepTheItemsReadBefore)
{
    const std::string before = "<item id=\"before\"><title>B</title></item>";
    const std::string after = "<item id=\"after\"><title>A</title></item>";
    struct Case
    {
        std::string xml;
        const wchar_t* message;
        // Whether the item in front of the faulty one is in the registry after the error. It is
        // false for the two texts that have no resources element and so no items.
        bool keepsBefore;
    } cases[] = {
        {"<other/>", L"Failed to parse help xml: resources section not found", false},
        {"", L"Failed to parse help xml: resources section not found", false},
        {resources(before + "<item><title>no id</title></item>" + after),
         L"Help system parse error: <item> is missing id attibute", true},
        {resources(before + "<item id=\"x\"><context>12x</context></item>" + after),
         L"Converting: \"12x\" to type: int", true},
        {resources(before + "<item id=\"x\"><context></context></item>" + after),
         L"Converting: \"\" to type: int", true},
        {resources(before + "<item id=\"x\"><context>99999999999</context></item>" + after),
         L"Converting: \"99999999999\" to type: int", true},
    };
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        EXPECT_EQ(thrownMessage([&] { load(registry, c.xml); }), c.message) << c.xml;
        EXPECT_EQ(registry.find("before") != nullptr, c.keepsBefore) << c.xml;
        // An item enters the registry only once it is read in full, so a context that cannot be
        // converted leaves no entry for x, not even an empty one. An empty context element is such
        // an error too; it does not count as a context left out.
        EXPECT_EQ(registry.find("x"), nullptr) << c.xml;
        // The item behind the faulty one is well formed but the load has ended before reaching it.
        EXPECT_EQ(registry.find("after"), nullptr) << c.xml;
    }
}

TEST(HelpXml, ConversionErrorsAreTheReadersOwn)
{
    HelpIdRegistry registry;
    // The exception type matters here: a translate value that is neither true nor false arrives as
    // the same BadStringConversion as a bad context, not wrapped in a parse error of the help
    // system.
    EXPECT_THROW(load(registry, resources("<item id=\"k\"/>", " translate=\"maybe\"")), kelm::BadStringConversion);
    EXPECT_THROW(load(registry, resources("<item id=\"k\"><context>12x</context></item>")),
                 kelm::BadStringConversion);
    EXPECT_EQ(registry.size(), 0u);
}

TEST(HelpXml, MalformedTextNamesLineAndColumnAndAddsNothing)
{
    struct Case
    {
        std::string xml;
        const wchar_t* message;
    } cases[] = {
        {"<resources>\n<item id=\"a\"><title>A</title></item>\n</resource>",
         L"Failed to parse help xml line 3 col 10"},
        {"<resources><item id=\"a\">", L"Failed to parse help xml line 1 col 24"},
        {"<resources><item id=\"a\"/></resources><resources/>trailing <",
         L"Failed to parse help xml line 1 col 59"},
    };
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        EXPECT_EQ(thrownMessage([&] { load(registry, c.xml); }), c.message) << c.xml;
        // Item a is complete in the first and third text and is still missing: the whole text has
        // to parse before any item is taken from it. That differs from errors in an item's
        // content, which keep the items read before.
        EXPECT_EQ(registry.size(), 0u) << c.xml;
    }
}

TEST(HelpXml, NestingDeeperThanTheReaderTakesIsAParseError)
{
    std::string deep;
    for (int i = 0; i < 2000; ++i)
        deep += "<b>";
    HelpIdRegistry registry;
    const String message = thrownMessage([&] { load(registry, resources("<item id=\"k\"><tip>" + deep)); });
    // Only the start of the message is compared, because the column depends on how deep the reader
    // goes before it gives up.
    EXPECT_TRUE(message.startsWith(L"Failed to parse help xml line 1 col ")) << message;
    EXPECT_EQ(registry.size(), 0u);
}

TEST(HelpXml, TenMegabytesOfItems)
{
    std::string items;
    int count = 0;
    // The size is tested before each item is added, so the loop stops with the first item that
    // brings the text to 10485760 bytes or more.
    while (items.size() < 10 * 1024 * 1024) {
        items += "<item id=\"gauge/p" + std::to_string(count) + "\"><title>Title " + std::to_string(count) +
                 "</title><tip>A tip<br/>on two lines</tip><context>" + std::to_string(count) + "</context></item>\n";
        ++count;
    }
    HelpIdRegistry registry;
    load(registry, resources(items, " translate=\"false\""));
    // Equal numbers show that no item was lost and that no two ids fell together.
    EXPECT_EQ(registry.size(), static_cast<std::size_t>(count));
    const HelpIdData* last = registry.find("gauge/p" + std::to_string(count - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->title, String(L"Title ") + std::to_wstring(count - 1));
    EXPECT_EQ(last->tip, L"A tip\non two lines");
    EXPECT_EQ(last->context, count - 1);
}

TEST(HelpIdRegistry, LaterLoadsMergeIntoTheEntriesTheyFind)
{
    HelpIdRegistry registry;
    load(registry, resources("<item id=\"k\"><title>T</title><tip>old</tip><status>S</status>"
                             "<help>H</help><context>5</context></item>",
                             " translate=\"false\""));
    // Kept across the later loads to show that they change the entry in place: a pointer from find
    // stays good while further texts are loaded.
    const HelpIdData* held = registry.find("k");

    // Only a tip: the tip changes, title, status, help and context stay.
    load(registry, resources("<item id=\"k\"><tip>new</tip></item>", " translate=\"false\""));
    ASSERT_EQ(registry.find("k"), held);
    EXPECT_EQ(held->title, L"T");
    EXPECT_EQ(held->tip, L"new");
    EXPECT_EQ(held->status, L"S");
    EXPECT_EQ(held->help, L"H");
    EXPECT_EQ(held->context, 5);

    // Context 0 counts as a value; an empty title does not.
    load(registry, resources("<item id=\"k\"><title></title><context>0</context></item>", " translate=\"false\""));
    EXPECT_EQ(held->title, L"T");
    EXPECT_EQ(held->context, 0);
}

TEST(HelpIdRegistry, AddSetsTheIdAndMergesByTheSameRule)
{
    HelpIdRegistry registry;
    // The id comes from the first argument; the one inside the data, "ignored", is dropped.
    HelpIdData& first = registry.add("k", HelpIdData{"ignored", L"T", L"", L"", L"", 3});
    EXPECT_EQ(first.id, "k");
    // Only the tip carries a value. The empty title leaves T and the context -1 leaves 3, just as
    // a load would merge them.
    HelpIdData& second = registry.add("k", HelpIdData{"", L"", L"tip", L"", L"", -1});
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(first.title, L"T");
    EXPECT_EQ(first.tip, L"tip");
    EXPECT_EQ(first.context, 3);
}

TEST(HelpIdRegistry, RejectNewIdsRefusesOnlyNewIds)
{
    HelpIdRegistry registry;
    load(registry, resources("<item id=\"known\"><title>T</title></item>"));
    // Set after the first load, so "known" is already present and may still be merged into.
    registry.setRejectNewIds(true);

    EXPECT_EQ(thrownMessage([&] { registry.add("x", HelpIdData{}); }), L"Help ID 'x' is invalid");
    // The items are taken in order: known is merged, x throws, later is not reached. The tip
    // merged before the error stays.
    EXPECT_EQ(thrownMessage([&] {
                  load(registry, resources("<item id=\"known\"><tip>tip</tip></item><item id=\"x\"/>"
                                           "<item id=\"later\"/>"));
              }),
              L"Help ID 'x' is invalid");
    EXPECT_EQ(registry.find("known")->tip, L"tip");
    // The refusal comes before the insertion, so neither add nor the load has left an entry for x.
    EXPECT_EQ(registry.find("x"), nullptr);
    EXPECT_EQ(registry.find("later"), nullptr);

    registry.setRejectNewIds(false);
    registry.add("x", HelpIdData{});
    EXPECT_NE(registry.find("x"), nullptr);
}

TEST(HelpIdRegistry, IteratesInByteOrderOfTheUtf8Ids)
{
    HelpIdRegistry registry;
    load(registry, resources("<item id=\"b\"/><item id=\"\xC3\xA9\"/><item id=\"a/z\"/><item id=\"~\"/>"
                             "<item id=\"B\"/><item id=\"a\"/><item id=\"a-\"/>"));
    std::vector<std::string> ids;
    for (const auto& [id, entry] : registry) {
        // The key and the id stored in the entry must agree.
        EXPECT_EQ(entry.id, id);
        ids.push_back(id);
    }
    // Ids are compared byte by byte: B is 42 and a is 61 in hex, so capitals come first. "a"
    // precedes the longer ids it begins, "-" (2D) precedes "/" (2F), and the lead byte C3 comes
    // after "~" (7E).
    EXPECT_EQ(ids, (std::vector<std::string>{"B", "a", "a-", "a/z", "b", "~", "\xC3\xA9"}));
}

TEST(HelpIdRegistry, FindOrInsertGivesAnEmptyEntryThatLaterLoadsFill)
{
    HelpIdRegistry registry;
    HelpIdData& entry = registry.findOrInsert("gauge/later");
    EXPECT_EQ(entry.id, "gauge/later");
    EXPECT_TRUE(entry.title.empty() && entry.tip.empty() && entry.status.empty() && entry.help.empty());
    EXPECT_EQ(entry.context, -1);
    // A second call finds the entry made by the first and does not make another.
    EXPECT_EQ(&registry.findOrInsert("gauge/later"), &entry);

    // Many insertions later the reference still names the entry the load fills.
    std::string items;
    // A thousand new entries give the container every occasion to move its elements; entry must
    // still be valid afterwards.
    for (int i = 0; i < 1000; ++i)
        items += "<item id=\"gauge/" + std::to_string(i) + "\"/>";
    load(registry, resources(items + "<item id=\"gauge/later\"><title>Later</title></item>"));
    EXPECT_EQ(entry.title, L"Later");
}

TEST(HelpIdRegistry, ProcessRegistryLookUps)
{
    EXPECT_EQ(&HelpIdRegistry::instance(), &HelpIdRegistry::instance());

    EXPECT_EQ(thrownMessage([] { kelm::helpEntryForId("x"); }), L"Help ID not found: x");
    EXPECT_THROW(kelm::helpEntryForId("x"), kelm::HelpIdNotFoundException);
    // The failed look-up has not added the id: helpEntryForId only searches, unlike findHelpEntry
    // below, which makes a missing entry.
    EXPECT_EQ(HelpIdRegistry::instance().find("x"), nullptr);

    // The registry belongs to the process, so this entry outlives the test; the long id keeps it
    // apart from the ids that other tests expect to be missing.
    HelpIdData& entry = kelm::findHelpEntry("test/helpid/static");
    EXPECT_EQ(entry.id, "test/helpid/static");
    EXPECT_EQ(entry.context, -1);
    EXPECT_EQ(&kelm::helpEntryForId("test/helpid/static"), &entry);
    // Filling the entry after the reference was taken is the point: code may ask for its help
    // entry before the texts are loaded.
    load(HelpIdRegistry::instance(), resources("<item id=\"test/helpid/static\"><tip>filled</tip></item>"));
    EXPECT_EQ(entry.tip, L"filled");
}

TEST(LoadHelpTexts, HelpXmlBesideTheProgramReplacesTheBuiltInTextAsAWhole)
{
    const std::string builtIn = resources("<item id=\"both\"><title>Built-in</title></item>"
                                          "<item id=\"builtInOnly\"><title>Only here</title></item>");
    const std::string override = resources("<item id=\"both\"><title>Override</title></item>");
    struct Case
    {
        const char* name;
        // No value means that no file is written, which is a different case from a file with zero
        // bytes, although both leave the built-in text in use.
        std::optional<std::string> helpXml;
        const wchar_t* bothTitle;
        // Tells replacing from merging: if the two texts were merged, "builtInOnly" would be there
        // in the override case as well.
        bool builtInOnlyLoaded;
    } cases[] = {
        {"no file", std::nullopt, L"Built-in", true},
        {"empty file", "", L"Built-in", true},
        {"override", override, L"Override", false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir folder;
        if (c.helpXml)
            testsupport::writeFile(folder / "help.xml", *c.helpXml);
        HelpIdRegistry registry;
        kelm::loadHelpTexts({reinterpret_cast<const std::uint8_t*>(builtIn.data()), builtIn.size()},
                            String(folder.path().wstring()), registry);
        ASSERT_NE(registry.find("both"), nullptr) << c.name;
        EXPECT_EQ(registry.find("both")->title, c.bothTitle) << c.name;
        EXPECT_EQ(registry.find("builtInOnly") != nullptr, c.builtInOnlyLoaded) << c.name;
    }
}

TEST(LoadHelpTexts, EmptyBuiltInBytesAreAMissingResource)
{
    testsupport::TempDir folder;
    // A usable override is present on purpose. The empty built-in bytes are an error all the same,
    // and the override's item k is not loaded.
    testsupport::writeFile(folder / "help.xml", resources("<item id=\"k\"/>"));
    HelpIdRegistry registry;
    EXPECT_THROW(kelm::loadHelpTexts({}, String(folder.path().wstring()), registry), kelm::ResourceNotFoundException);
    // Called a second time because the first check looks at the exception type and this one at its
    // message.
    EXPECT_EQ(thrownMessage([&] { kelm::loadHelpTexts({}, String(folder.path().wstring()), registry); }),
              L"Could not load help resource");
    EXPECT_EQ(registry.size(), 0u);
}

// The hook's answer is the rewrite's; every text it is given is kept, in order.
class RewritingTextHook
{
public:
    explicit RewritingTextHook(std::function<String(const String&)> rewrite) : m_rewrite(std::move(rewrite))
    {
        // m_rewrite is initialized before the constructor body runs, so the hook can be called as
        // soon as it is installed.
        kelm::textHookInstance().install(this, &RewritingTextHook::call);
    }
    ~RewritingTextHook() { kelm::textHookInstance().remove(); }
    RewritingTextHook(const RewritingTextHook&) = delete;
    RewritingTextHook& operator=(const RewritingTextHook&) = delete;

    std::vector<std::wstring> texts;

private:
    static String call(void* target, const String& text)
    {
        auto* self = static_cast<RewritingTextHook*>(target);
        self->texts.push_back(text.ToStdWstring());
        // The text is recorded before the rewrite runs, so texts holds what came in, not what went
        // out.
        return self->m_rewrite(text);
    }

    std::function<String(const String&)> m_rewrite;
};

TEST(HelpXml, OnlyTheTextNodesDirectlyInsideAValueElementAreTranslated)
{
    struct Case
    {
        const char* children;
        // What the hook should be given. In the first case x and z stand directly in tip and are
        // passed, while y stands in b and is not, which gives "[x]y[z]".
        std::vector<std::wstring> passed;
        const wchar_t* title;
        const wchar_t* tip;
        const wchar_t* help;
    } cases[] = {
        {"<tip>x<b>y</b>z</tip>", {L"x", L"z"}, L"", L"[x]y[z]", L""},
        {"<tip><b>y<br/>w</b></tip>", {}, L"", L"y\nw", L""},
        {"<help>h<i>i</i></help>", {L"h"}, L"", L"", L"[h]<i>i</i>"},
        // Elements that hold no value of the item pass nothing.
        {"<note>n</note><title>t</title>", {L"t"}, L"[t]", L"", L""},
    };
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        RecordingTextHook hook;
        load(registry, resources(std::string("<item id=\"k\">") + c.children + "</item>"));
        // Checked as a whole list, so a text passed twice, in another order or from an ignored
        // element such as note would show.
        EXPECT_EQ(hook.texts, c.passed) << c.children;
        ASSERT_NE(registry.find("k"), nullptr) << c.children;
        EXPECT_EQ(registry.find("k")->title, c.title) << c.children;
        EXPECT_EQ(registry.find("k")->tip, c.tip) << c.children;
        EXPECT_EQ(registry.find("k")->help, c.help) << c.children;
    }
}

// A translation is text, not markup: the help keeps it as escaped XML text.
TEST(HelpXml, ATranslatedHelpTextIsWrittenBackEscaped)
{
    HelpIdRegistry registry;
    // Only "h" is changed, into a text with characters that are special in XML. Other texts come
    // back as they are.
    RewritingTextHook hook([](const String& text) { return text == L"h" ? String(L"a<b&c") : text; });
    load(registry, resources("<item id=\"k\"><help>h<i>i</i></help><tip>h</tip></item>"));
    ASSERT_NE(registry.find("k"), nullptr);
    EXPECT_EQ(registry.find("k")->help, L"a&lt;b&amp;c<i>i</i>");
    // The same translation in a tip is not escaped, because a tip is plain text while help is kept
    // as markup.
    EXPECT_EQ(registry.find("k")->tip, L"a<b&c");
}

// The error texts are translated as written, with their placeholders; the values are filled in
// afterwards. Item texts are not translated here (translate="false"), so the hook sees only those.
TEST(HelpXml, ErrorTextsPassTheTextHookBeforeTheirValuesAreFilledIn)
{
    struct Case
    {
        std::string xml;
        bool rejectNewIds;
        // The text as the hook should see it, with %0 and %1 still in place. A translation can
        // therefore move the placeholders, and the values themselves are not translated.
        const wchar_t* passed;
        const wchar_t* message;
    } cases[] = {
        {"<other translate=\"false\"/>", false, L"Failed to parse help xml: resources section not found",
         L"[Failed to parse help xml: resources section not found]"},
        {"<resources translate=\"false\"><item id=\"a\">", false, L"Failed to parse help xml line %0 col %1",
         L"[Failed to parse help xml line 1 col 42]"},
        {resources("<item><title>t</title></item>", " translate=\"false\""), false,
         L"Help system parse error: <item> is missing id attibute",
         L"[Help system parse error: <item> is missing id attibute]"},
        {resources("<item id=\"new\"><title>t</title></item>", " translate=\"false\""), true,
         L"Help ID '%0' is invalid", L"[Help ID 'new' is invalid]"},
    };
    // The second text shows the order of the steps: it runs out after 29 + 13 = 42 characters, the
    // hook gets the pattern, puts brackets around it, and 1 and 42 are filled in last.
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        registry.setRejectNewIds(c.rejectNewIds);
        RecordingTextHook hook;
        EXPECT_EQ(thrownMessage([&] { load(registry, c.xml); }), c.message) << c.xml;
        // Exactly one text per load: with translate="false" the title t must not turn up beside
        // the error.
        EXPECT_EQ(hook.texts, std::vector<std::wstring>{c.passed}) << c.xml;
    }

    RecordingTextHook hook;
    EXPECT_EQ(thrownMessage([] { kelm::helpEntryForId("test/helpid/absent"); }), L"[Help ID not found: test/helpid/absent]");
    EXPECT_EQ(hook.texts, std::vector<std::wstring>{L"Help ID not found: %0"});
}

TEST(HelpXml, OnlyItemsDirectlyInsideTheTopLevelResourcesAreRead)
{
    struct Case
    {
        const char* xml;
        // The ids expected in the registry after the load, in its sorted order.
        std::vector<std::string> ids;
        const wchar_t* message;  // null: the load succeeds
    } cases[] = {
        {"<resources><group><item id=\"nested\"/></group><item id=\"direct\"/><Item id=\"case\"/></resources>",
         {"direct"}, nullptr},
        {"<!-- <resources><item id=\"comment\"/></resources> --><resources><item id=\"a\"/></resources>", {"a"},
         nullptr},
        {"<other><resources><item id=\"inner\"/></resources></other>", {},
         L"Failed to parse help xml: resources section not found"},
        {"<Resources><item id=\"a\"/></Resources>", {}, L"Failed to parse help xml: resources section not found"},
    };
    // Names are matched with their case, so neither Item nor Resources counts. An item inside
    // group is passed over without an error, whereas a resources element that is not at the top
    // level is as good as none.
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        if (c.message != nullptr)
            EXPECT_EQ(thrownMessage([&] { load(registry, c.xml); }), c.message) << c.xml;
        else
            EXPECT_NO_THROW(load(registry, c.xml)) << c.xml;
        std::vector<std::string> ids;
        for (const auto& [id, entry] : registry)
            ids.push_back(id);
        EXPECT_EQ(ids, c.ids) << c.xml;
    }
}

TEST(HelpXml, ContextIsA32BitDecimalNumber)
{
    struct Case
    {
        const char* text;
        // The smallest value is written as -2147483647 - 1 because the literal 2147483648 does not
        // fit a 32-bit int. "007" is 7: leading zeros do not make the number octal.
        std::optional<std::int32_t> context;  // empty: a conversion error
    } cases[] = {
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"007", 7},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {"1e2", std::nullopt},
        {"twelve", std::nullopt},
    };
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        const std::string xml = resources(std::string("<item id=\"k\"><context>") + c.text + "</context></item>");
        if (c.context) {
            load(registry, xml);
            ASSERT_NE(registry.find("k"), nullptr) << c.text;
            EXPECT_EQ(registry.find("k")->context, *c.context) << c.text;
        } else {
            // One step beyond either end of the range is an error and is not wrapped around or cut
            // to the limit.
            EXPECT_THROW(load(registry, xml), kelm::BadStringConversion) << c.text;
            EXPECT_EQ(registry.find("k"), nullptr) << c.text;
        }
    }
}

// Bytes that are no XML text: an error or a value, never a crash, and nothing past the end of
// the range is read.
TEST(HelpXml, HostileBytes)
{
    // A correct document that the cases below damage, so each fails for its damage alone.
    const std::string valid = resources("<item id=\"a\"><title>A</title></item>");
    struct Case
    {
        const char* name;
        // A std::string and not a char pointer, since a zero byte in the middle would end a C
        // string early.
        std::string bytes;
        bool loads;
    } cases[] = {
        {"a zero byte inside", valid + std::string(1, '\0') + "<", false},
        {"the document cut short", valid.substr(0, valid.size() - 1), false},
        {"a lone byte-order mark", "\xEF\xBB\xBF", false},
        {"blanks only", " \r\n\t", false},
    };
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        if (c.loads) {
            EXPECT_NO_THROW(load(registry, c.bytes)) << c.name;
        } else {
            EXPECT_THROW(load(registry, c.bytes), kelm::Exception) << c.name;
            // Item a is readable in the first two cases, yet nothing of a text that fails to parse
            // may be kept.
            EXPECT_EQ(registry.find("a"), nullptr) << c.name;
        }
    }

    // Bytes that are no UTF-8 or no XML characters: either refused or read, never a crash.
    for (const std::string& bytes : {resources(std::string("<item id=\"a\"><title>A") + '\0' + "B</title></item>"),
                                    resources("<item id=\"a\"><title>\xFF\xFE</title></item>"),
                                    resources("<item id=\"\xC3\"><title>t</title></item>"),
                                    resources("<item id=\"a\"><tip>\xED\xA0\x80</tip></item>")}) {
        HelpIdRegistry registry;
        // Both outcomes pass, but an exception that is not a kelm::Exception would leave the try
        // block and fail the test.
        try {
            load(registry, bytes);
        } catch (const kelm::Exception&) {
        }
    }

    // The range ends where it is told: the closing tag after it is not part of the text.
    const std::string longer = valid + "<!-- tail -->";
    HelpIdRegistry registry;
    // The end lies one byte before the final ">" of valid, while the buffer goes on with that ">"
    // and a comment. A reader that looked past the end would find a complete document and not
    // throw.
    EXPECT_THROW(registry.loadXml(longer.data(), longer.data() + valid.size() - 1), kelm::Exception);
    EXPECT_EQ(registry.find("a"), nullptr);
}

TEST(HelpIdRegistry, MergeKeepsWhatALaterItemLeavesEmptyOrNegative)
{
    struct Case
    {
        // The second item for k. The first one has set title T, tip old and context 5, which are
        // what a case expects wherever the later item has nothing to offer.
        const char* later;
        const wchar_t* title;
        const wchar_t* tip;
        std::int32_t context;
    } cases[] = {
        {"<context>-7</context>", L"T", L"old", 5},
        // A value given twice is the second: an empty second title leaves nothing to merge.
        {"<title>first</title><title/>", L"T", L"old", 5},
        {"<context>3</context><context>-1</context>", L"T", L"old", 5},
        {"<tip>a</tip><tip>b</tip>", L"T", L"b", 5},
        {"<context>-1</context><context>3</context>", L"T", L"old", 3},
    };
    for (const Case& c : cases) {
        HelpIdRegistry registry;
        load(registry, resources("<item id=\"k\"><title>T</title><tip>old</tip><context>5</context></item>",
                                 " translate=\"false\""));
        // An item is read to its end before it is merged. For the contexts 3 and then -1 the item
        // ends with -1, which is no value to merge, so 5 stays; in the opposite order it ends with
        // 3, which replaces 5.
        load(registry, resources(std::string("<item id=\"k\">") + c.later + "</item>", " translate=\"false\""));
        const HelpIdData* entry = registry.find("k");
        ASSERT_NE(entry, nullptr) << c.later;
        EXPECT_EQ(entry->title, c.title) << c.later;
        EXPECT_EQ(entry->tip, c.tip) << c.later;
        EXPECT_EQ(entry->context, c.context) << c.later;
    }

    // Within one document a second item of the id merges into the first.
    HelpIdRegistry registry;
    load(registry, resources("<item id=\"k\"><title>first</title><title/><tip>A</tip><context>4</context></item>"
                             "<item id=\"k\"><tip>B</tip><status>S</status></item>",
                             " translate=\"false\""));
    ASSERT_EQ(registry.size(), 1u);
    // The empty second title has already replaced "first" inside the first item, and the entry was
    // new, so there was no older title to keep.
    EXPECT_EQ(registry.find("k")->title, L"");
    EXPECT_EQ(registry.find("k")->tip, L"B");
    EXPECT_EQ(registry.find("k")->status, L"S");
    EXPECT_EQ(registry.find("k")->context, 4);
}

// Gives a view and copies nothing: the string must live at least as long as the span is used.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The id "both" is also used by the overrides below and shows whose title won; "builtInOnly" shows
// whether the built-in text was read at all.
const std::string BuiltInHelp = resources("<item id=\"both\"><title>Built-in</title></item>"
                                          "<item id=\"builtInOnly\"><title>Only here</title></item>");

// A file that holds nothing but blanks (an editor's empty file, a stray line break) or a lone
// byte-order mark has no texts to offer: the built-in ones stay, as for an empty file.
TEST(LoadHelpTexts, ABlankHelpXmlIsTakenAsEmpty)
{
    // Given straight to loadXml, such bytes are an error, because they have no resources element.
    // loadHelpTexts has to notice them before parsing and fall back to the built-in text.
    for (const std::string blank : {" ", "\n", "\r\n", " \t\r\n  \n", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n"}) {
        testsupport::TempDir folder;
        testsupport::writeFile(folder / "help.xml", blank);
        HelpIdRegistry registry;
        EXPECT_NO_THROW(kelm::loadHelpTexts(bytesOf(BuiltInHelp), String(folder.path().wstring()), registry))
            << testing::PrintToString(blank);
        // PrintToString writes the blanks and the byte-order mark as visible escapes; printed raw
        // they would make a failure message unreadable.
        ASSERT_NE(registry.find("builtInOnly"), nullptr) << testing::PrintToString(blank);
        EXPECT_EQ(registry.find("both")->title, L"Built-in") << testing::PrintToString(blank);
    }
}

// Text around the document is still the override's: a blank before it or after it does not
// make it blank.
TEST(LoadHelpTexts, AnOverrideWithBlanksAroundItIsStillRead)
{
    testsupport::TempDir folder;
    // Starts with the same byte-order mark and blanks that alone would count as an empty file;
    // what decides is that something follows them.
    testsupport::writeFile(folder / "help.xml",
                           "\xEF\xBB\xBF\n  " + resources("<item id=\"both\"><title>Override</title></item>") + "\n\n");
    HelpIdRegistry registry;
    kelm::loadHelpTexts(bytesOf(BuiltInHelp), String(folder.path().wstring()), registry);
    EXPECT_EQ(registry.find("both")->title, L"Override");
    EXPECT_EQ(registry.find("builtInOnly"), nullptr);
}

// The override is looked up in the folder as given, with or without a closing separator, in a
// folder whose name is not ASCII, and read as UTF-8 whatever the locale.
TEST(LoadHelpTexts, TheOverrideIsFoundInAnyProgramFolderAndReadAsUtf8)
{
    testsupport::TempDir root;
    const std::filesystem::path folder = root / "Programm \xC3\xA9t\xC3\xA9";
    std::filesystem::create_directory(folder);
    // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
    // and the b and e of "ber" are hex digits.
    testsupport::writeFile(folder / "help.xml",
                           resources("<item id=\"both\"><title>\xC3\x9C" "ber \xE2\x82\xAC</title></item>"));
    // The same folder twice, without and with the closing separator; both must lead to the one
    // help.xml.
    for (const String& programFolder : {String::fromUtf8(folder.string()), String::fromUtf8(folder.string() + "/")}) {
        HelpIdRegistry registry;
        kelm::loadHelpTexts(bytesOf(BuiltInHelp), programFolder, registry);
        ASSERT_NE(registry.find("both"), nullptr) << programFolder;
        EXPECT_EQ(registry.find("both")->title, L"\u00DCber \u20AC") << programFolder;
        EXPECT_EQ(registry.find("builtInOnly"), nullptr) << programFolder;
    }
}

// "help.xml" that is no readable file gives no text: the built-in texts stay.
TEST(LoadHelpTexts, AHelpXmlThatIsNoFileLeavesTheBuiltInTexts)
{
    testsupport::TempDir folder;
    // The name exists but belongs to a folder, so a mere test for existence would not be enough to
    // choose the override.
    std::filesystem::create_directory(folder / "help.xml");
    HelpIdRegistry registry;
    EXPECT_NO_THROW(kelm::loadHelpTexts(bytesOf(BuiltInHelp), String(folder.path().wstring()), registry));
    ASSERT_NE(registry.find("builtInOnly"), nullptr);
    EXPECT_EQ(registry.find("both")->title, L"Built-in");
}

// The override replaces the built-in text before anything is parsed: its error ends the load and
// the built-in items were never read.
TEST(LoadHelpTexts, AMalformedOverrideEndsTheLoadWithoutTheBuiltInTexts)
{
    struct Case
    {
        const char* helpXml;
        // In the first case the text ends after 11 + 16 = 27 characters. The last holds only a
        // declaration, which is not blank, so it counts as an override and then fails for want of
        // a resources element.
        const wchar_t* message;
    } cases[] = {
        {"<resources><item id=\"both\">", L"Failed to parse help xml line 1 col 27"},
        {"<help/>", L"Failed to parse help xml: resources section not found"},
        {"<?xml version=\"1.0\"?>\n", L"Failed to parse help xml: resources section not found"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir folder;
        testsupport::writeFile(folder / "help.xml", c.helpXml);
        HelpIdRegistry registry;
        EXPECT_EQ(thrownMessage([&] {
                      kelm::loadHelpTexts(bytesOf(BuiltInHelp), String(folder.path().wstring()), registry);
                  }),
                  c.message)
            << c.helpXml;
        // Falling back to the built-in text after the error would leave its 2 items here.
        EXPECT_EQ(registry.size(), 0u) << c.helpXml;
    }
}

} // namespace
