#include "data/kelm_archiveconvert.h"

#include <iterator>

namespace kelm {

void serializeInteger(Archive& archive, std::int32_t& value)
{
    archive.serialize(value);
}

void serializeInteger(Archive& archive, std::uint32_t& value)
{
    archive.serialize(value);
}

void serializeInteger(Archive& archive, std::uint16_t& value)
{
    archive.serialize(value);
}

void serializeInteger(Archive& archive, std::uint64_t& value)
{
    archive.serialize(value);
}

void serializeText(Archive& archive, String& text)
{
    archive.serializeText(text);
}

void serializeText(Archive& archive, std::string& utf8)
{
    archive.serializeValue(utf8);
}

void serializeSize(Archive& archive, std::int32_t& width, std::int32_t& height)
{
    if (archive.isBinary()) {
        archive.serialize(width);
        archive.serialize(height);
        return;
    }
    archive.serializeAttribute(L"width", width);
    archive.serializeAttribute(L"height", height);
}

void serializeTextSet(Archive& archive, std::set<String>& texts)
{
    if (!archive.hasStructure())
        throw InternalException(translate(L"Binary serialization of std::set not implemented."));
    if (!archive.isLoading()) {
        for (String text : texts)
            archive.serializeChild(L"item", text);
        return;
    }
    texts.clear();
    ArchiveChildElementCursor cursor(L"item", archive);
    while (cursor.nextChildElement()) {
        String text;
        archive.serializeText(text);
        texts.insert(std::move(text));
    }
}

void serializeTextList(Archive& archive, std::list<String>& texts)
{
    std::vector<String> items;
    if (!archive.isLoading())
        items.assign(texts.begin(), texts.end());
    try {
        archive.serializeSequence(items);
    } catch (...) {
        // What was read completely stays, as with a vector.
        if (archive.isLoading())
            texts.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        throw;
    }
    if (archive.isLoading())
        texts.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

} // namespace kelm
