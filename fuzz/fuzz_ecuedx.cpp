// EDX definition extensions: arbitrary text read as an in-memory source and as a file in a
// temporary definitions folder that holds two small include files, into an extension of a small
// definition; then every pin look-up by the numbers 0 to 20 with both labels, the option groups
// of every option, the description of every pin, and runtime functions built and updated against
// the calibration. A read ends with the extension and its errors or one of the reader's three
// exceptions, and no file outside the temporary folder is ever opened.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "edx/kelmcom_edxextension.h"
#include "edx/kelmcom_pindescription.h"
#include "edx/kelmcom_runtimefunctions.h"

#include "edx/test_edxdocument.h"

#include "base/kelm_exception.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using kelmcom::EcuDefExtension;
using kelmcom::testing::EdxDocument;

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf(R"x({includes: ["a.edx", "sub/b.edx", "../x.edx", "/etc/passwd"], a2d_options: "Sel $N",
            a2ds: {id: 1, pullup: 4700, channel: "Ch"},
            connectors: {id: "C", pos: [1, 2], sections: {id: "S", pins: [
                {id: "P", a2d: 1, pwm: 2, pullup: "option('Sel 1') * 1000", used_if: [{option: "Sel 1"}, {func: "f", expr: "1"}],
                 wire: {colour: ["#FF0000"], widths: [1, 2], pattern: "S"}}]}}})x"),
        fuzz::bytesOf(R"x({conditional: [[{condition: "option('Sel 1')", value: {ecu_family: "A"}}, {version: ">1", value: {}}], [{value: {functions: {id: "x"}}}]],
            function_templates: {id: "t_$N", name: "T $1", functions: ["t_$10"]},
            functions: [{id: "r", functions: ["t_1", "r"], enable_if: {expr: "option('Sel 2')\n+ nosuch(1)", exclude: {functions: ["t_1"]}}, options: ["Sel 1"]}]})x"),
        fuzz::bytesOf(R"x({timers: {id: 1, tc_alias: 2, channels: "Ch"}, timer_options: ["$*"], switch_inputs: "S$?", pwms: {id: 2, out_pin: 3},
            extend: [{option: "Sel 1", description: {text: "d", append: true}}], default_pin: {size: [2, 3], shape: "rect"}})x"),
    };
}

namespace {

struct Folder
{
    Folder()
    {
        path = fuzz::scratchFolder("fuzz-ecuedx");
        std::filesystem::create_directories(path / "defs" / "sub");
        path = std::filesystem::canonical(path);
        std::ofstream(path / "defs" / "a.edx") << R"x({ecu_family: "a", includes: "sub/b.edx", a2ds: {id: 2, pullup: -2200}})x";
        std::ofstream(path / "defs" / "sub" / "b.edx") << R"x({functions: {id: "b", options: "Sel 2", enable_if: {option: "Sel 1"}}})x";
    }
    std::filesystem::path path;
};

const Folder& folder()
{
    static const Folder made;
    return made;
}

void exercise(EdxDocument& doc)
{
    EcuDefExtension& x = *doc.extension;
    for (const auto& source : x.sources) {
        if (source->size() == 0)
            continue;
        const std::string& name = source->at(0).name();
        // Every file opened from disk lies in the temporary folder.
        if (name.starts_with("/") && !name.starts_with(folder().path.string()))
            std::abort();
    }
    for (int number = 0; number <= 20; ++number) {
        for (const auto& pin : {x.findPinByA2D(number), x.findPinBySwitch(number), x.findPinByPwm(number), x.findPinByOutPin(number)}) {
            if (pin) {
                kelmcom::pinLabel(*pin);
                kelmcom::pinShortLabel(*pin);
            }
        }
    }
    try {
        for (const auto& option : doc.document->options) {
            x.isSwitchInputOption(*option);
            x.isA2dOption(*option);
            x.isPwmOption(*option);
            x.isOutPinOption(*option);
            x.isTimerOption(*option);
        }
        for (const auto& connector : x.connectors)
            for (const auto& section : connector->sections)
                for (const auto& pin : section->pins) {
                    kelmcom::PinDescription description;
                    description.update(doc.calibration.get(), *pin);
                }
    } catch (const kelm::Exception&) {
        // A bad "$" escape in a group pattern.
    }
    kelmcom::RuntimeFunctions functions(x, doc.calibration.get(), &x.reporter);
    functions.update();
    doc.set(*doc.document->optionAt(0), 1);
    functions.update();
}

struct Document : EdxDocument
{
    Document()
    {
        addOption(L"Sel 1", {0x1010, 1, 0});
        addOption(L"Sel 2", {0x1011, 1, 0});
        addParameter(L"Ch", {0x1010, 2, 0});
        extension->setDefinitionsFolder(kelm::String::fromUtf8((folder().path / "defs").string()));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        Document doc;
        try {
            doc.read(text, kelm::String::fromUtf8((folder().path / "defs" / "memory.edx").string()));
        } catch (const kelm::Exception&) {
        }
        exercise(doc);
    }
    {
        Document doc;
        const auto file = folder().path / "project" / "root.edx";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        try {
            doc.extension->readFile(kelm::String::fromUtf8(file.string()));
        } catch (const kelm::Exception&) {
        }
        exercise(doc);
    }
    return 0;
}
