// The SVG reader: an XML scanner fed one byte at a time and the reader of the SVG subset
// that icons use, filling a path_renderer. One pass, no document tree: names and values are
// ranges of the caller's text, each element handled once its attributes are complete.
#pragma once

#include "gui/icons/kelm_gui_svgpathrenderer.h"
#include "gui/icons/kelm_gui_svgpathtokenizer.h"

#include <agg_color_rgba.h>
#include <agg_trans_affine.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace agg::svg {

class document_reader;

// Accepts XML one byte at a time and reports what it reads to the reader. A byte it cannot
// accept ends the scan: feed returns false and the text stays read as far as it went.
class xml_scanner
{
public:
    explicit xml_scanner(document_reader& reader) : m_reader(reader) {}
    xml_scanner(const xml_scanner&) = delete;
    xml_scanner& operator=(const xml_scanner&) = delete;

    // p points at the next byte of the text, which outlives the scan.
    bool feed(const char* p);

private:
    enum class state {
        prolog,
        content,
        text,
        lt,
        tag_name,
        in_tag,
        attr_name,
        after_attr_name,
        before_value,
        attr_value,
        after_value,
        empty_tag,
        end_tag_start,
        end_tag_name,
        end_tag_space,
        pi_target_start,
        pi_target,
        pi_end,
        bang,
        comment_start,
        comment,
        comment_dash,
        comment_dash_dash,
        cdata_open,
        cdata,
        declaration,
    };

    document_reader& m_reader;
    state m_state = state::prolog;
    // Where comments, declarations, CDATA and processing instructions return to.
    state m_outer = state::prolog;
    const char* m_mark = nullptr;
    const char* m_name_end = nullptr;
    char m_quote = 0;
    // Matches "CDATA[" and counts the "]" before a ">".
    unsigned m_match = 0;
    bool m_in_pi = false;
};

class document_reader
{
public:
    explicit document_reader(path_renderer& path) : m_path(path) {}
    document_reader(const document_reader&) = delete;
    document_reader& operator=(const document_reader&) = delete;

    // Reads the text; an XML error ends reading silently, an SVG error raises exception.
    void parse(std::string_view text);

    // x, y, width and height of the svg element's viewBox; 0 when there is none.
    const double* view_box() const { return m_view_box; }
    // The svg element's width and height in user units (a number, or one in "px"); 0 for
    // none, another unit or a percentage. Without a viewBox they give the picture's size.
    double width() const { return m_width; }
    double height() const { return m_height; }

    static rgba8 parse_color(const char* str);
    static trans_affine parse_transform(const char* str);

    // What the scanner reports, in text order.
    void on_start_tag(const char* begin, const char* end);
    void on_attribute_name(const char* begin, const char* end);
    void on_attribute_value(const char* begin, const char* end);
    // An empty range ("/>") ends the pending element.
    void on_end_tag(const char* begin, const char* end);
    void on_text(const char* begin, const char* end);
    void on_cdata(const char* begin, const char* end);
    void on_comment_end();

private:
    struct attribute
    {
        const char* name_begin = nullptr;
        const char* name_end = nullptr;
        const char* value_begin = nullptr;
        const char* value_end = nullptr;
        std::string_view name() const { return {name_begin, static_cast<std::size_t>(name_end - name_begin)}; }
    };

    void start_element();
    std::string_view pending() const;
    // The attribute's value, copied into the scratch string.
    const char* value_of(const attribute& attr);

    void parse_attr(std::string_view name, const char* value);
    void parse_style(const char* str);
    void parse_view_box(const char* str);

    void parse_path_element();
    void parse_rect();
    void parse_circle();
    void parse_ellipse();
    void parse_line();
    void parse_poly(bool close);
    void parse_gradient(bool radial);
    void parse_gradient_stop();

    path_renderer& m_path;
    path_tokenizer m_tokenizer;
    const char* m_pending_begin = nullptr;
    const char* m_pending_end = nullptr;
    std::vector<attribute> m_attributes;
    std::string m_scratch;
    double m_view_box[4] = {0.0, 0.0, 0.0, 0.0};
    double m_width = 0.0;
    double m_height = 0.0;
    rgba8 m_style_stop_color{0, 0, 0, 0};
    // clipPath elements inside the one whose content is being skipped.
    unsigned m_clip_depth = 0;
    bool m_in_path = false;
    bool m_in_clip_path = false;
};

} // namespace agg::svg
