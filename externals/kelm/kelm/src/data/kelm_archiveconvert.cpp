#include "data/kelm_archiveconvert.h"

#include "base/kelm_stringstream.h"
#include "text/kelm_stringconvert.h"

#include <cmath>
#include <iomanip>
#include <iterator>
#include <locale>
#include <sstream>

namespace kelm {

namespace {

constexpr int FloatTextDecimals = 8;

// The words the reader takes back: a stream would write a NaN with its sign bit as "-nan",
// which no reader accepts.
String floatMemberText(float value)
{
    if (std::isnan(value))
        return String(L"nan");
    if (std::isinf(value))
        return String(value > 0 ? L"inf" : L"-inf");
    std::wostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::fixed << std::setprecision(FloatTextDecimals) << value;
    String text(stream.str());
    TrimTrailingZeros(text);
    return text;
}

float parseFloatMember(const String& text)
{
    // StringToFloat answers an empty text with 0; a member must not turn silently into one.
    if (text.empty())
        throw BadStringConversion(translate(L"Converting: \"%1\" to type: %2").arg(text).arg("float"));
    return StringToFloat(text);
}

} // namespace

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

void serializeFloat(Archive& archive, float& value)
{
    if (archive.isBinary() || archive.isTyped()) {
        if (archive.isLoading())
            archive.read(value);
        else
            archive.write(value);
        return;
    }
    if (!archive.isLoading()) {
        archive.write(floatMemberText(value));
        return;
    }
    String text;
    archive.read(text);
    value = parseFloatMember(text);
}

bool serializeFloat(Archive& archive, const wchar_t* name, float& value)
{
    if (!archive.hasStructure()) {
        serializeFloat(archive, value);
        return true;
    }
    ArchiveAttributeScope scope(archive);
    if (!archive.beginAttribute(name))
        return false;
    serializeFloat(archive, value);
    return true;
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
