// A private fontconfig configuration for the native font tests.
#pragma once

#include "testsupport.h"

#include <memory>
#include <string>
#include <vector>

inline const std::string DejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// A fontconfig configuration of the folders given, its cache in the same temporary folder;
// the resolvers made while it is in force see only those fonts.
class FontConfigScope
{
public:
    explicit FontConfigScope(const std::vector<std::string>& folders)
    {
        std::string config = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
        for (const std::string& folder : folders)
            config += "  <dir>" + folder + "</dir>\n";
        config += "  <cachedir>" + (m_folder / "cache").string() + "</cachedir>\n</fontconfig>\n";
        testsupport::writeFile(m_folder / "fonts.conf", config);
        m_env = std::make_unique<testsupport::ScopedEnv>("FONTCONFIG_FILE", (m_folder / "fonts.conf").string());
    }

private:
    testsupport::TempDir m_folder;
    std::unique_ptr<testsupport::ScopedEnv> m_env;
};
