// The channel-name list on the clipboard, as the data-analysis program exchanges it: in its
// own format "KelmDataAnalysisNameList" (offered first, the preferred one) and in the
// toolkit's text formats, one name a line. The custom bytes are those of
// dalink_namelistformat.h. The text formats go through the toolkit's own text conversion,
// so their sizes are its (on GTK the text travels as UTF-8).
#pragma once

#include "base/kelm_string.h"

#include <wx/dataobj.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

class NameListClipboardData : public wxDataObject
{
public:
    static constexpr const wchar_t* FormatName = L"KelmDataAnalysisNameList";

    // Registers the custom format, or finds it registered already.
    NameListClipboardData();

    void setNames(std::vector<kelm::String> names);
    const std::vector<kelm::String>& names() const noexcept { return m_names; }
    // The names joined by "\r\n", nothing after the last.
    kelm::String text() const;
    const wxDataFormat& customFormat() const noexcept { return m_format; }

    // Pasted custom bytes: replace the names with the list they hold, or leave them when the
    // bytes are of a later version. Bytes that end early or whose counts they cannot hold
    // raise the archive's read error and change nothing.
    void setCustomBytes(std::span<const std::uint8_t> bytes);
    // Pasted text: the names become its pieces between tabs, line breaks and commas.
    void setText(const kelm::String& text);

    // The toolkit calls SetData from inside the windowing system's callbacks, where no
    // exception may pass: refused custom bytes make it return false and keep their error,
    // which this throws again for the code that asked for the clipboard. Nothing when the
    // last SetData took its bytes.
    void throwReadError() const;

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buf) const override;
    // True, except for custom bytes that were refused (see throwReadError). A pasted text ends
    // at its first NUL. A format that is not offered empties the list.
    bool SetData(const wxDataFormat& format, size_t len, const void* buf) override;

private:
    bool isTextFormat(const wxDataFormat& format) const;
    const std::vector<std::uint8_t>& customBytes() const;
    // The toolkit's text object holding the text form.
    const wxTextDataObject& textObject() const;

    wxDataFormat m_format;
    std::vector<kelm::String> m_names;
    // The custom bytes of m_names, built when first asked for; empty until then.
    mutable std::vector<std::uint8_t> m_bytes;
    mutable wxTextDataObject m_textObject;
    std::exception_ptr m_readError;
};
