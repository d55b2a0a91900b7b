/*
 * Keeps a list of names and converts it to and from the formats a clipboard transfer asks for.
 * Custom bytes and text are derived from the names on request, so code that changes the names must
 * also drop or replace the cached bytes. A paste enters through SetData, which picks
 * setCustomBytes or setText by format; a copy goes out through GetDataSize and GetDataHere, which
 * draw on the same cached bytes or text object.
 */
#include "dalink_namelistclipboarddata.h"

#include "dalink_namelistformat.h"

#include "data/kelm_archiveexception.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

NameListClipboardData::NameListClipboardData() : m_format(wxString(FormatName))
{
}

void NameListClipboardData::setNames(std::vector<kelm::String> names)
{
    m_names = std::move(names);
    m_bytes.clear();
}

kelm::String NameListClipboardData::text() const
{
    return dalink::nameListText(m_names);
}

void NameListClipboardData::setCustomBytes(std::span<const std::uint8_t> bytes)
{
    // Bytes of a later version leave the list, and so the bytes that describe it.
    if (dalink::readNameList(bytes, m_names))
        m_bytes.assign(bytes.begin(), bytes.end());
}

void NameListClipboardData::setText(const kelm::String& text)
{
    m_names = dalink::splitNameListText(text);
    m_bytes.clear();
}

void NameListClipboardData::throwReadError() const
{
    if (m_readError)
        std::rethrow_exception(m_readError);
}

wxDataFormat NameListClipboardData::GetPreferredFormat(Direction) const
{
    return m_format;
}

size_t NameListClipboardData::GetFormatCount(Direction dir) const
{
    return 1 + m_textObject.GetFormatCount(dir);
}

void NameListClipboardData::GetAllFormats(wxDataFormat* formats, Direction dir) const
{
    formats[0] = m_format;
    m_textObject.GetAllFormats(formats + 1, dir);
}

size_t NameListClipboardData::GetDataSize(const wxDataFormat& format) const
{
    if (format == m_format)
        return customBytes().size();
    if (isTextFormat(format))
        return textObject().GetDataSize(format);
    return 0;
}

bool NameListClipboardData::GetDataHere(const wxDataFormat& format, void* buf) const
{
    if (buf == nullptr)
        return false;
    if (format == m_format) {
        const std::vector<std::uint8_t>& bytes = customBytes();
        // No length comes with buf, so the caller must have sized it with GetDataSize for this
        // format.
        std::memcpy(buf, bytes.data(), bytes.size());
        return true;
    }
    if (isTextFormat(format))
        return textObject().GetDataHere(format, buf);
    return false;
}

bool NameListClipboardData::SetData(const wxDataFormat& format, size_t len, const void* buf)
{
    // Cleared whatever the format, so an earlier paste's error cannot outlast this call.
    m_readError = nullptr;
    if (format == m_format) {
        const auto* const bytes = static_cast<const std::uint8_t*>(buf);
        try {
            setCustomBytes(std::span(bytes, buf != nullptr ? len : 0));
        } catch (const kelm::ArchiveException&) {
            m_readError = std::current_exception();
            return false;
        }
        return true;
    }
    if (isTextFormat(format)) {
        // Bytes the toolkit cannot convert give no text, and so no names.
        m_textObject.SetText(wxString());
        m_textObject.SetData(format, len, buf);
        // Clipboard texts are terminated strings, and Windows programs count the terminator in
        // the bytes: the text ends at the first NUL, so neither it nor what follows is a name.
        std::wstring text = m_textObject.GetText().ToStdWstring();
        // Without a NUL, find gives npos and the minimum keeps the full size; "RPM\0x" has size 5
        // and its NUL at 3, so 3 units stay.
        text.resize(std::min(text.size(), text.find(L'\0')));
        setText(kelm::String(text));
        return true;
    }
    setText(kelm::String());
    return true;
}

bool NameListClipboardData::isTextFormat(const wxDataFormat& format) const
{
    return m_textObject.IsSupported(format, Get) || m_textObject.IsSupported(format, Set);
}

const std::vector<std::uint8_t>& NameListClipboardData::customBytes() const
{
    // Built bytes hold at least a version and a count, 8 bytes, so empty can only mean not built
    // yet.
    if (m_bytes.empty())
        m_bytes = dalink::nameListBytes(m_names);
    return m_bytes;
}

const wxTextDataObject& NameListClipboardData::textObject() const
{
    // Refilled on each call because SetData uses the same object and leaves the pasted text in it.
    m_textObject.SetText(text());
    return m_textObject;
}
