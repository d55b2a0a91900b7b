// A fixture tree standing in for the machine: a home folder with user folders, an injected
// mount table (the root file system, a USB stick, a remote share and a pseudo file system)
// and the XDG user folders answered from a map.
#pragma once

#include "filebrowser_shellnamespace.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        root = dir.path();
        home = root / "home";
        documents = home / "Documents";
        usb = root / "mnt" / "usb";
        share = root / "mnt" / "share";
        for (const fs::path& p : {documents, home / "Music", usb, share, root / "proc"})
            fs::create_directories(p);
        userFolders["XDG_DOCUMENTS_DIR"] = documents.string();
        userFolders["XDG_MUSIC_DIR"] = (home / "Music").string();
        userFolders["XDG_DESKTOP_DIR"] = home.string();   // the same as Home: not a place
        mountTable = "/dev/sda1 / ext4 rw 0 0\n"
                     "/dev/sdb1 " + usb.string() + " vfat rw 0 0\n"
                     "server:/x " + share.string() + " nfs4 rw 0 0\n"
                     "proc " + (root / "proc").string() + " proc rw 0 0\n";
        kelm::ShellEnvironment& env = kelm::shellEnvironment();
        env.mountTable = [this] { return mountTable; };
        env.homeFolder = [this] { return kelm::String::fromUtf8(home.string()); };
        env.userFolder = [this](const char* key, const wchar_t* fallback) {
            const auto it = userFolders.find(key);
            if (it != userFolders.end())
                return kelm::String::fromUtf8(it->second);
            return kelm::String::fromUtf8((home / kelm::String(fallback).toUtf8()).string());
        };
        env.isRemovable = {};
    }

    void TearDown() override { kelm::shellEnvironment() = saved; }

    static void write(const std::filesystem::path& file, const std::string& text = "x")
    {
        std::ofstream(file) << text;
    }

    static kelm::String text(const std::filesystem::path& p) { return kelm::String::fromUtf8(p.string()); }

    testsupport::TempDir dir;
    kelm::ShellEnvironment saved = kelm::shellEnvironment();
    std::filesystem::path root, home, documents, usb, share;
    std::map<std::string, std::string> userFolders;
    std::string mountTable;
};
