// JsonWriter writes JSON text forward only, with no document in memory: the caller opens and
// closes objects and arrays and writes keys and values in order; the writer adds separators,
// indentation and quoting. It writes to a sink: a kelm::FileHandle or a std::string.
#pragma once

#include "system/kelm_filehandle.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelm {

// The text with its JSON escapes: a double quote and a backslash get a backslash in front;
// tab, line feed and carriage return become \t, \n and \r; any other byte below 0x20 becomes
// \u00 and two upper-case hexadecimal digits; every other byte (UTF-8 included) stays.
std::string escapeJsonText(std::string_view text);

// The writer's text of a double: "%.16f" with trailing zeros removed but one kept after the
// point ("1.0", "1.1000000000000001"); an infinity or NaN as the C library spells it.
std::string jsonWriterNumberText(double value);

// Everything but the sink.
class JsonWriterBase
{
public:
    // Containers nest at most this deep.
    static constexpr std::size_t MaxDepth = 255;

    JsonWriterBase(const JsonWriterBase&) = delete;
    JsonWriterBase& operator=(const JsonWriterBase&) = delete;

    // Blanks per nesting level; 0 writes everything on one line.
    void setIndent(std::int32_t indent) noexcept { m_indent = indent; }
    // Keys that are plain names are written without quotes.
    void setBareKeys(bool bare) noexcept { m_bareKeys = bare; }
    // The relaxed dialect: identifier-like keys and string values bare, and with indentation
    // no commas.
    void setRelaxed(bool relaxed) noexcept { m_relaxed = relaxed; }

    std::int32_t indent() const noexcept { return m_indent; }
    std::size_t depth() const noexcept { return m_depth; }

    // An object or array as an element (or the document): on a line of its own when nested
    // and indented. Opening a 256th level raises std::out_of_range "invalid bitset position".
    void beginObject();
    void beginArray();
    // An object or array as the value of the key, on the key's line.
    void beginObject(std::string_view key);
    void beginArray(std::string_view key);
    // Raise std::logic_error "JsonWriter: endArray()/endObject() called too many times" when
    // nothing is open.
    void endObject();
    void endArray();

    // Raises std::logic_error "JsonWriter::putKey depth == 0" outside any container.
    void putKey(std::string_view name);
    void putString(std::string_view text);
    void putNumber(double value);
    // A number already in its text form, written as it stands: for documents that keep their
    // own number texts.
    void putNumberText(std::string_view text);
    void putInteger(std::int32_t value);
    void putInteger(std::uint32_t value);
    void putBool(bool value);

protected:
    explicit JsonWriterBase(std::int32_t indent) : m_indent(indent) {}
    ~JsonWriterBase() = default;

    virtual void emit(std::string_view bytes) = 0;

private:
    void open(char bracket, bool element);
    void close(char bracket);
    void beforeValue();
    void separator(bool lineFollows);
    void newLine();

    std::int32_t m_indent;
    std::uint16_t m_depth = 0;
    std::bitset<MaxDepth + 1> m_hasElement;
    bool m_bareKeys = false;
    bool m_relaxed = false;
    bool m_afterKey = false;
};

inline void writeJsonBytes(std::string& sink, std::string_view bytes)
{
    sink.append(bytes);
}

// A failed write raises the handle's EWriteError.
inline void writeJsonBytes(FileHandle& sink, std::string_view bytes)
{
    sink.write(bytes.data(), bytes.size());
}

template <class Sink>
class JsonWriter final : public JsonWriterBase
{
public:
    // The sink stays the caller's and must outlive the writer.
    explicit JsonWriter(Sink& sink, std::int32_t indent = 0) : JsonWriterBase(indent), m_sink(sink) {}

private:
    void emit(std::string_view bytes) override { writeJsonBytes(m_sink, bytes); }

    Sink& m_sink;
};

} // namespace kelm
