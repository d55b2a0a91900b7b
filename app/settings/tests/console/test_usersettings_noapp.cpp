// The user settings store without any application object: the end of a run, once the
// application object is gone.
#include "settings_usersettings.h"

#include "gui/app/kelm_gui_wx_app.h"
#include "system/kelm_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(UserSettingsWithoutApplication, SavesNothingAndStaysModified)
{
    ASSERT_EQ(kelm::gui::wx::App::instance(), nullptr);
    const fs::path file = UserSettings::userSettingsPath().toUtf8();
    UserSettings store;
    store.setValue(L"k", kelm::Variant(1));
    store.save();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(store.isModified());
    // Nor is a theme chosen for it.
    EXPECT_EQ(store.value(L"k", kelm::Variant(0)).toInt32(), 1);
}

} // namespace
