// Feeds text to a JSON character scanner and records its events, shared by the scanner tests.
#pragma once

#include "data/kelm_jsonscanner.h"

#include <string>
#include <string_view>
#include <vector>

namespace jsontest {

// Records every event as a short line: "{", "}", "[", "]", "k:<key>", "s<kind>:<text>".
struct Recorder
{
    explicit Recorder(kelm::JsonTextBuffer buffer = kelm::JsonTextBuffer::Growing)
        : scanner([this](kelm::JsonScanEvent e) { record(e); }, buffer)
    {
    }

    void record(kelm::JsonScanEvent e)
    {
        using kelm::JsonScanEvent;
        switch (e) {
        case JsonScanEvent::ObjectBegin: events.push_back("{"); break;
        case JsonScanEvent::ObjectEnd: events.push_back("}"); break;
        case JsonScanEvent::ArrayBegin: events.push_back("["); break;
        case JsonScanEvent::ArrayEnd: events.push_back("]"); break;
        case JsonScanEvent::Key: events.push_back("k:" + std::string(scanner.text())); break;
        case JsonScanEvent::Scalar:
            events.push_back("s" + std::to_string(static_cast<int>(scanner.valueKind())) + ":"
                             + std::string(scanner.text()));
            break;
        }
    }

    // Index of the byte whose step failed (the closing NUL, when fed, counts as the byte after
    // the text), or -1 when every step succeeded.
    int feed(std::string_view text, bool withNul = false)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (scanner.step(static_cast<unsigned char>(text[i])) != kelm::JsonScanner::StepOk)
                return static_cast<int>(i);
        }
        if (withNul && scanner.step(0) != kelm::JsonScanner::StepOk)
            return static_cast<int>(text.size());
        return -1;
    }

    kelm::JsonScanner scanner;
    std::vector<std::string> events;
};

}
