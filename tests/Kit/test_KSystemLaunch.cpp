// Opening web links: only http and https, and always as one argument of a
// directly started opener.
#include "Kit/Base/KSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// mkdtemp creates a new folder on each call and returns a pointer into the local array, so the
// name has to be copied into the returned string before that array goes out of scope. The caller
// removes the folder.
std::string makeTempFolder()
{
    // A writable array, because mkdtemp overwrites the six X characters in place.
    char pattern[] = "/tmp/strova-kit-XXXXXX";
    return mkdtemp(pattern);
}

// The link reaches the opener as exactly one argument, whatever it holds, and
// only web links are handed over at all.
TEST(KSystemLaunch, WebLinksOnlyAsOneArgument)
{
    std::string folder = makeTempFolder();
    std::string opener = folder + "/opener";
    std::string record = folder + "/arguments";
    {
        // The inner block closes the stream, so the whole script is written and no longer held
        // open by the time it is started.
        std::ofstream script(opener);
        // The script writes its argument count, then each argument on its own line, so one link
        // leaves "1", a line end, the link and a line end. It appends, so later runs add to the
        // record instead of replacing it.
        script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '" << record << "'\n";
    }
    // The opener is started directly, which needs the execute permission.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    KSystem::setUrlOpener(opener);
    // This file appears if a shell interprets the semicolon, the dollar brackets or the backticks
    // in the link below.
    const std::string marker = folder + "/shell-ran";

    struct Case {
        const char* what;
        std::string link;
        bool opened;
    };
    const Case cases[] = {
        {"plain https", "https://example.org/survey?id=1", true},
        {"scheme in capitals", "HTTP://example.org/", true},
        {"shell syntax stays text", "http://example.org/?a=1;touch " + marker + "&b=$(touch " + marker + ")`touch " + marker + "`'\"", true},
        {"blanks stay in the one argument", "http://example.org/a b", true},
        {"local file", "file:///etc/passwd", false},
        {"script link", "javascript:alert(1)", false},
        {"an option for the opener", "--help", false},
        {"scheme without a host", "https://", false},
        {"empty", "", false},
        {"a line break", "http://example.org/\nsecond", false},
        {"no scheme", "example.org", false},
    };
    std::string expected;
    for (const Case& c : cases) {
        // Without this, "refused" from an earlier case would still be in the log and spoil the
        // check for a link that opens.
        KSystem::clearLog();
        EXPECT_EQ(KSystem::launchUrl(c.link.c_str()), c.opened) << c.what;
        EXPECT_EQ(KSystem::logText().find("refused") != std::string::npos, !c.opened) << c.what;
        if (c.opened)
            expected += "1\n" + c.link + "\n";
        // Waiting here keeps the record in the order of the cases and complete before it is read.
        KSystem::waitForLaunchedPrograms();
    }
    EXPECT_FALSE(KSystem::launchUrl(nullptr));
    EXPECT_NE(KSystem::logText().find("refused"), std::string::npos);

    std::stringstream got;
    got << std::ifstream(record).rdbuf();
    // The whole record is compared, so a refused link that reached the opener would show up as
    // extra lines.
    EXPECT_EQ(got.str(), expected);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "no shell may run the link";

    // Nothing creates this path, so a good link now fails at the start of the program, and the log
    // has to tell that apart from a refusal.
    KSystem::setUrlOpener(folder + "/missing-opener");
    KSystem::clearLog();
    EXPECT_FALSE(KSystem::launchUrl("https://example.org/"));
    EXPECT_NE(KSystem::logText().find("cannot start"), std::string::npos);
    // The opener setting outlives this test, so it must not keep pointing into the folder removed
    // next.
    KSystem::setUrlOpener("");
    std::filesystem::remove_all(folder);
}

} // namespace
