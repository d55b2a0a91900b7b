#include "fonts/setup_fontchecks.h"

#include "fonts/setup_fonttables.h"
#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"
#include "storage_children.h"
#include "storage_items.h"
#include "storage_treewalker.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_utf8.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// The byte after a text's NUL that marks the text as UTF-8.
constexpr std::uint8_t Utf8Marker = 3;

bool isAttached(OB5_Item item)
{
    return item != nullptr && OB5_isItemDetached(item) == 0;
}

bool isValidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        const kelm::Utf8Sequence sequence = kelm::readUtf8Sequence(bytes + at, text.size() - at);
        if (sequence.status != kelm::Utf8Status::Valid)
            return false;
        at += sequence.length;
    }
    return true;
}

// A write the engine refused on an attached item; the engine's text says why.
[[noreturn]] void throwStorageFailure(OB5_Item item)
{
    throw kelm::Exception(kelm::translate(L"Obsidia Error: ")
                          + kelm::String::fromUtf8(OB5_lastErrorString(OB5_getItemSession(item))));
}

bool hasFontValue(OB5_Item item)
{
    return OB5_valueHandle(item, VID_FONT) != nullptr;
}

bool isChannelReference(std::uint16_t referenceId)
{
    return referenceId == FontCharsetCheck::ExtraInputReference
           || (referenceId >= FontCharsetCheck::FirstInputReference
               && referenceId <= FontCharsetCheck::LastInputReference);
}

bool isTextValuedSource(OB5_Item source)
{
    return isAttached(source) && findSensorKind(Obsidia5::getTid(source)).outputType == SensorOutputType::Text;
}

// A text value of the item or of an item below it, read as UTF-8, holds a byte of 0x80 or more.
bool hasNonAsciiText(OB5_Item item)
{
    std::string text;
    StorageTreeWalker walker(item);
    while (const OB5_Item current = walker.next()) {
        for (const std::uint16_t vid : walker.valueIds()) {
            if (!isTextValue(vid) || !Obsidia5::getUtf8(current, vid, text))
                continue;
            if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                return true;
        }
    }
    return false;
}

} // namespace

bool isTextValue(std::uint16_t vid)
{
    if (vid == VID_DATA || vid == VID_RAW_MD5 || vid == VID_SHA_DIGEST)
        return false;
    if (OB5_isVariableSize(vid) == 0 && OB5_isLongVariableSize(vid) == 0)
        return false;
    return isShortTextVid(vid) || isLongTextVid(vid);
}

std::string storedTextToUtf8(std::span<const std::uint8_t> stored)
{
    const auto nul = std::find(stored.begin(), stored.end(), std::uint8_t{0});
    const std::string_view text(reinterpret_cast<const char*>(stored.data()),
                                static_cast<std::size_t>(nul - stored.begin()));
    const bool marked = nul != stored.end() && nul + 1 != stored.end() && *(nul + 1) == Utf8Marker;
    if (marked || isValidUtf8(text))
        return std::string(text);
    const std::wstring wide = kelm::codePageToWide(text.data(), text.size(), kelm::CodePage::Windows1252);
    return kelm::wideToCodePage(wide.data(), wide.size(), kelm::CodePage::Utf8);
}

bool StorageItemSet::insert(OB5_Item item)
{
    if (!m_members.insert(item).second)
        return false;
    m_items.push_back(item);
    return true;
}

void StorageItemSet::clear()
{
    m_items.clear();
    m_members.clear();
}

FontCharsetCheck::FontCharsetCheck(ExportMessageSink* sink, OB5_Item displayRoot, FontCodePageTable codePage)
    : m_sink(sink), m_displayRoot(displayRoot), m_codePage(std::move(codePage))
{
}

void FontCharsetCheck::collect()
{
    for (StorageItemSet* set : {&m_bitmapGauges, &m_vectorGauges, &m_bitmapChannels, &m_vectorChannels,
                                &m_bitmapSources, &m_vectorSources})
        set->clear();
    m_walkedBitmap.clear();
    m_walkedVector.clear();
    if (!isAttached(m_displayRoot))
        return;
    // Which gauges hold a font of their own is asked once per page.
    std::vector<OB5_Item> withFont;
    std::vector<OB5_Item> gauges;
    std::vector<std::int32_t> memberCounts;
    Obsidia5::ItemIterator pages(m_displayRoot, TID_SCREEN_PAGES);
    while (const OB5_Item page = pages.next()) {
        if (!isDrawnPage(page))
            continue;
        childrenHolding(page, TID_GAUGE, VID_FONT, withFont);
        auto nextWithFont = withFont.begin();
        // A live page's gauges are live: none is asked whether it is detached. The count is
        // a 16-bit field, as the item iterator reads it.
        Obsidia5::getChildren(page, TID_GAUGE, gauges);
        // A gauge without a font of its own and without members has nothing to collect.
        Obsidia5::getChildCounts(page, TID_GAUGE, TID_GROUP, memberCounts);
        const std::size_t count = static_cast<std::uint16_t>(gauges.size());
        for (std::size_t index = 0; index < count; ++index) {
            const OB5_Item gauge = gauges[index];
            const bool holdsFont = nextWithFont != withFont.end() && *nextWithFont == gauge;
            if (holdsFont)
                ++nextWithFont;
            if (!holdsFont && index < memberCounts.size() && memberCounts[index] == 0)
                continue;
            collectGauge(gauge, holdsFont);
        }
    }
}

void FontCharsetCheck::collectGauge(OB5_Item gauge, bool holdsFont)
{
    OB5_Item fontItem = holdsFont ? gauge : nullptr;
    if (fontItem == nullptr) {
        Obsidia5::ItemIterator members(gauge, TID_GROUP);
        while (const OB5_Item member = members.next()) {
            if (hasFontValue(member)) {
                fontItem = member;
                break;
            }
        }
        if (fontItem == nullptr)
            return;
    }
    const FontKind kind = hasVectorFont(fontItem) ? FontKind::Vector : FontKind::Bitmap;
    (kind == FontKind::Vector ? m_vectorGauges : m_bitmapGauges).insert(gauge);
    collectChannels(gauge, kind);
}

void FontCharsetCheck::collectChannels(OB5_Item item, FontKind kind)
{
    const bool vector = kind == FontKind::Vector;
    StorageItemSet& channels = vector ? m_vectorChannels : m_bitmapChannels;
    StorageItemSet& sources = vector ? m_vectorSources : m_bitmapSources;
    std::unordered_set<OB5_Item>& walked = vector ? m_walkedVector : m_walkedBitmap;

    // Depth first, in reference order, as a recursion over the channels would go; a channel
    // whose references were followed once for this kind is not entered again, so chains of
    // any length and reference cycles end.
    std::vector<Obsidia5::ItemIterator> stack;
    stack.emplace_back(item, TID_REFERENCE);
    while (!stack.empty()) {
        const OB5_Item owner = stack.back().parent();
        const OB5_Item reference = stack.back().next();
        if (reference == nullptr) {
            stack.pop_back();
            continue;
        }
        std::uint16_t referenceId = 0;
        if (!Obsidia5::getValueExact(reference, VID_RID, &referenceId, sizeof referenceId)
            || !isChannelReference(referenceId))
            continue;
        const OB5_Item channel = OB5_getReference(owner, referenceId);
        if (!isAttached(channel))
            continue;
        const OB5_Item source = OB5_getReference(channel, SourceReference);
        if (isTextValuedSource(source)) {
            channels.insert(channel);
            sources.insert(source);
        }
        if (walked.insert(channel).second)
            stack.emplace_back(channel, TID_REFERENCE);
    }
}

bool FontCharsetCheck::isConflict(OB5_Item channel) const
{
    if (!m_bitmapChannels.contains(channel) || !m_vectorChannels.contains(channel))
        return false;
    return hasNonAsciiText(channel) || hasNonAsciiText(OB5_getReference(channel, SourceReference));
}

void FontCharsetCheck::reportConflicts()
{
    for (const OB5_Item channel : m_bitmapChannels.items()) {
        if (isConflict(channel)) {
            const kelm::String message = exportConflictMessage(Obsidia5::getUtf8String(channel, VID_NAME));
            if (m_sink != nullptr)
                m_sink->report(kelm::logging::Level::Warning, message);
            else if (const auto logger = kelm::logging::Logger::instance())
                logger->log(kelm::logging::Level::Warning, message.toUtf8());
        }
        convertTexts(channel);
    }
}

void FontCharsetCheck::convertTexts(OB5_Item item)
{
    StorageTreeWalker walker(item);
    while (const OB5_Item current = walker.next()) {
        if (!m_converted.insert(current).second)
            continue;
        for (const std::uint16_t vid : walker.valueIds())
            if (vid != VID_NAME && isTextValue(vid))
                convertValue(current, vid);
    }
}

void FontCharsetCheck::convertValue(OB5_Item item, std::uint16_t vid) const
{
    std::string bytes = encodeToCodePage(m_codePage, storedTextToUtf8(Obsidia5::getBytes(item, vid)));
    bytes.push_back('\0');
    if (OB5_setValue(item, vid, bytes.data(), bytes.size()) != OB5_OK)
        throwStorageFailure(item);
}

kelm::String FontCharsetCheck::exportConflictMessage(const kelm::String& channelName)
{
    return kelm::translate(L"Charset Conflict: Channel '%0' is used by some gauges that use bitmap fonts and some "
                           L"that use vector fonts.\n\nThis may result in incorrect characters being displayed.")
        .arg(channelName);
}

kelm::String FontCharsetCheck::setupCheckConflictMessage(const kelm::String& channelName)
{
    return kelm::translate(L"Charset Conflict: Channel '%0' is used by some gauges that use bitmap fonts and some "
                           L"that use vector fonts. This may result in incorrect characters being displayed.")
        .arg(channelName);
}

EmbeddedFontReferences::EmbeddedFontReferences(OB5_Item displayRoot) : m_displayRoot(displayRoot) {}

void EmbeddedFontReferences::collectDefinitions()
{
    m_names.clear();
    m_definitions.clear();
    if (!isAttached(m_displayRoot))
        return;
    const std::uint16_t number = DisplayPages::EmbeddedFonts;
    const OB5_Item page = OB5_findShallow(m_displayRoot, TID_SCREEN_PAGES, VID_IDNUM, &number);
    if (!isAttached(page))
        return;
    Obsidia5::ItemIterator gauges(page, TID_GAUGE);
    while (const OB5_Item gauge = gauges.next()) {
        kelm::String name = Obsidia5::getUtf8String(gauge, VID_FONT);
        if (name.empty())
            continue;
        m_names.push_back(std::move(name));
        m_definitions.push_back(gauge);
        if (OB5_deleteValue(gauge, VID_ITEM_IN_USE) != OB5_OK)
            throwStorageFailure(gauge);
    }
}

void EmbeddedFontReferences::checkGauge(OB5_Item item)
{
    if (!isAttached(item) || !hasVectorFont(item))
        return;
    const kelm::String fontName = Obsidia5::getUtf8String(item, VID_FONT);
    if (fontName.empty())
        return;
    const auto found = std::find(m_names.begin(), m_names.end(), fontName);
    if (found != m_names.end()) {
        const OB5_Item definition = m_definitions[static_cast<std::size_t>(found - m_names.begin())];
        const std::uint8_t inUse = 1;
        if (OB5_setValue(definition, VID_ITEM_IN_USE, &inUse, sizeof inUse) != OB5_OK)
            throwStorageFailure(definition);
        return;
    }
    const OB5_Item gauge = Obsidia5::getTid(item) == TID_GROUP ? Obsidia5::getParent(item) : item;
    const OB5_Item page = Obsidia5::getParent(gauge);
    kelm::String screen = Obsidia5::getUtf8String(page, VID_NAME);
    if (screen.empty())
        screen = kelm::String(L"%0").arg(pageNumberOf(page).value_or(0));
    throw kelm::Exception(kelm::translate(L"Invalid embedded font reference '%0' on gauge '%1' on Screen: %2")
                              .arg(fontName)
                              .arg(Obsidia5::getUtf8String(gauge, VID_NAME))
                              .arg(screen));
}
