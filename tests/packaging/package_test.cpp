// The Debian package cpack makes for the build's architecture: its declared dependencies, and
// files that hold the four programs (the viewer answering --help), a valid desktop entry, the
// icon in each size, the gzipped man pages, the copyright and changelog; and Debian's own
// checker finds nothing wrong with it.
#include "tests/support/processes.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

TEST(Package, DeclaresItsDependenciesAndHoldsWhatInstallingNeeds)
{
    ScratchDirectory folder(currentTestName());
    std::string log;
    ASSERT_EQ(runCommand(std::string(VESK_CPACK) + " -G DEB --config " VESK_CPACK_CONFIG " -B " + folder.path(), &log), 0)
        << log;
    std::string deb;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.path().extension() == ".deb")
            deb = entry.path().string();
    }
    ASSERT_FALSE(deb.empty()) << log;
    const std::string name = std::filesystem::path(deb).filename().string();
    EXPECT_EQ(name.rfind("veskviewer_", 0), 0u) << deb;
    const std::string ending = "_" VESK_DEB_ARCHITECTURE ".deb";
    EXPECT_TRUE(name.ends_with(ending)) << deb << " for " << VESK_DEB_ARCHITECTURE;

    std::string info;
    ASSERT_EQ(runCommand("dpkg-deb -I " + deb, &info), 0) << info;
    const size_t depends = info.find("\n Depends: ");
    ASSERT_NE(depends, std::string::npos) << info;
    const std::string line = info.substr(depends, info.find('\n', depends + 1) - depends);
    for (const char* package : {"libsdl2-2.0-0", "libopenmpt0", "libjpeg62-turbo", "libfreetype6", "fonts-dejavu-core", "fonts-dejavu-extra"})
        EXPECT_NE(line.find(package), std::string::npos) << package << " in" << line;
    EXPECT_NE(info.find("\n Recommends: ffmpeg, xfonts-base\n"), std::string::npos) << info;

    std::string files;
    ASSERT_EQ(runCommand("dpkg-deb -c " + deb, &files), 0) << files;
    for (const char* path : {"./usr/bin/veskviewer", "./usr/bin/vesk-capture", "./usr/bin/vesk-scene", "./usr/bin/vesk-makedata",
                             "./usr/share/applications/veskviewer.desktop",
                             "./usr/share/doc/veskviewer/copyright", "./usr/share/doc/veskviewer/changelog.gz",
                             "./usr/share/man/man1/veskviewer.1.gz", "./usr/share/man/man1/vesk-capture.1.gz",
                             "./usr/share/man/man1/vesk-scene.1.gz", "./usr/share/man/man1/vesk-makedata.1.gz"})
        EXPECT_NE(files.find(std::string(" ") + path + "\n"), std::string::npos) << path;
    // Nothing outside /usr: removing the package leaves nothing behind.
    std::istringstream rows(files);
    for (std::string row; std::getline(rows, row);)
        EXPECT_NE(row.find(" ./usr/"), std::string::npos) << row;

    ASSERT_EQ(runCommand("dpkg-deb -x " + deb + " tree"), 0);
    std::string validation;
    EXPECT_EQ(runCommand("desktop-file-validate tree/usr/share/applications/veskviewer.desktop", &validation), 0) << validation;
    EXPECT_EQ(validation, "");
    for (const int size : {48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::string icon = readFile("tree/usr/share/icons/hicolor/" + name + "/apps/veskviewer.png");
        ASSERT_GT(icon.size(), 24u) << name;
        EXPECT_EQ(icon.substr(1, 3), "PNG") << name;
        const std::string side {'\0', '\0', static_cast<char>(size >> 8), static_cast<char>(size & 0xFF)};
        EXPECT_EQ(icon.substr(16, 8), side + side) << name;
    }
    // The packaged viewer runs from its own files (its libraries found as installed ones).
    std::string help;
    EXPECT_EQ(runCommand(VESK_RUNNER " tree/usr/bin/veskviewer --help", &help), 0) << help;
    EXPECT_NE(help.find("--no-sound"), std::string::npos) << help;
    std::string page;
    ASSERT_EQ(runCommand("gzip -dc tree/usr/share/man/man1/veskviewer.1.gz", &page), 0) << page;
    EXPECT_NE(page.find(".TH VESKVIEWER \"1\""), std::string::npos) << page;
    EXPECT_NE(page.find("\\-\\-no\\-sound"), std::string::npos) << page;
    // The usage line is the synopsis, apart from the description that follows it.
    EXPECT_NE(page.find(".SH SYNOPSIS\n.B veskviewer\n[\\fI\\,OPTION\\/\\fR]...\n.SH DESCRIPTION\nPlays the show."),
              std::string::npos)
        << page;
    const std::string copyright = readFile("tree/usr/share/doc/veskviewer/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u) << copyright;
    for (const char* licence : {"\nLicense: Expat\n", "\nFiles: tests/data/3ds/*\n", "\nLicense: BSD-3-clause\n"})
        EXPECT_NE(copyright.find(licence), std::string::npos) << licence;

    // Errors and warnings both fail; what the checker only notes (hardening, sections) does not.
    std::string lintian;
    EXPECT_EQ(runCommand("lintian --fail-on error,warning " + deb, &lintian), 0) << lintian;
    EXPECT_EQ(lintian.find("E: "), std::string::npos) << lintian;
    EXPECT_EQ(lintian.find("W: "), std::string::npos) << lintian;
}
