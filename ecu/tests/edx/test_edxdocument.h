// A small definition with options, channels, a table and a map in one calibration region, a
// calibration that hands out an extension, and temporary folders of EDX files.
#pragma once

#include "edx/kelmcom_edxextension.h"
#include "model/kelmcom_table.h"
#include "model/kelmcom_option.h"

#include "calibration/test_calibrationdocument.h"

#include "base/kelm_string.h"
#include "data/kelm_numbervalue.h"


#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace kelmcom::testing {

class ExtensionCalibration : public Calibration
{
public:
    using Calibration::Calibration;

    // Borrowed pointer: EdxDocument aims it at the extension that its own shared_ptr keeps alive.
    // While it is null, extension() answers null, so a test can clear it to get a calibration
    // without an extension.
    EcuDefExtension* edx = nullptr;
    EcuDefExtension* extension() override { return edx; }
};

class EdxDocument : public CalibrationDocument
{
public:
    // The region spans 0x1000 to 0x1FFF, so object addresses such as 0x1010 must stay inside it.
    // The link between calibration and extension is made last, because both have to exist first.
    EdxDocument()
    {
        addRegion({.start = 0x1000, .size = 0x1000});
        calibration = kelm::RefCountedGuardedPtr<ExtensionCalibration>(new ExtensionCalibration(document.get()));
        document->setActiveCalibration(calibration.get());
        extension = EcuDefExtension::create(document.get());
        calibration->edx = extension.get();
    }

    Option& addOption(const kelm::String& name, DataRef ref)
    {
        auto option = std::make_unique<Option>();
        option->setName(name);
        option->setRef(ref);
        option->setFlags(option->flags() | EcuObject::FlagInCalibration);
        // The document's list takes ownership, so the returned reference is good only while the
        // list keeps the option.
        return *static_cast<Option*>(document->options.append(std::move(option)));
    }

    Map& addMap(const kelm::String& name, DataRef ref)
    {
        auto map = std::make_unique<Map>();
        map->setName(name);
        map->setRef(ref);
        map->setFlags(map->flags() | EcuObject::FlagInCalibration);
        return *static_cast<Map*>(document->maps.append(std::move(map)));
    }

    void set(MetaObject& object, std::int64_t raw)
    {
        // The number takes the object's own raw type before it is written, so callers pass plain
        // integers whatever the object stores.
        object.writeRaw(calibration.get(), kelm::NumberValue::fromInt64(raw, object.rawType()), {});
    }

    bool read(const std::string& text, const kelm::String& name = L"test.edx")
    {
        return extension->readSource(text, name);
    }

    std::string messages() const
    {
        std::string all;
        for (const auto& error : extension->reporter.errors())
            all += std::to_string(error.code) + ": " + error.message + "\n";
        return all;
    }

    // Compares the whole message text, not a part of it, and ignores the error code.
    bool reported(const std::string& message) const
    {
        for (const auto& error : extension->reporter.errors())
            if (error.message == message)
                return true;
        return false;
    }

    kelm::RefCountedGuardedPtr<ExtensionCalibration> calibration;
    std::shared_ptr<EcuDefExtension> extension;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        // The process id separates test programs running side by side, and the counter separates
        // folders within one program, even across threads.
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("edx-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
        // Resolves symbolic links, so paths compare equal to ones the code under test has
        // resolved. It needs an existing folder and therefore follows the creation.
        path = std::filesystem::canonical(path);
    }
    // A copy would name the same folder, and the first destructor to run would delete it under the
    // other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        // With an error code the removal does not throw on a file system error, which would end
        // the program if it left the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    std::filesystem::path write(const std::string& relative, const std::string& text) const
    {
        const auto file = path / relative;
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps line ends as given. The temporary stream closes at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    kelm::String text() const { return kelm::String::fromUtf8(path.string()); }
    static kelm::String text(const std::filesystem::path& file) { return kelm::String::fromUtf8(file.string()); }

    std::filesystem::path path;
};

} // namespace kelmcom::testing
