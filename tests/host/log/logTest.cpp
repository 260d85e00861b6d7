// The log (line format, level, destinations, the errors kept in memory) and
// the hiding of passwords written into URLs in any text that may hold them (a
// log line, a command's XML), which the library and the agent share.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "src/urlPasswords.h"
#include "tests/support/support.h"

using ::testing::MatchesRegex;

namespace {

// Puts the level and the destination back after a test.
struct LogGuard {
    int level = agent::logLevel();
    std::string file = agent::logFile();
    ~LogGuard() {
        agent::setLogLevel(level);
        std::string error;
        EXPECT_TRUE(agent::setLogFile(file, &error)) << error;
    }
};

}  // namespace

TEST(Logger, WritesEachMessageAsOneVisibleLine) {
    support::clearLog();
    const std::string big(20000, 'x');
    ixoLogger("PlatformCommands", "deleteFile", 57, 1, "Cannot delete '%s' (%d)", "/x", 42);
    ixoLogger("M", "f", 1, 2, "first\nsecond\r\nthird%s", "\n");
    // The asset services log serial-number bytes with %c; a NUL must not reach the file.
    ixoLogger("M", "f", 1, 2, "serial %c%c%c end\ttab", 'A', '\0', 0x1b);
    ixoLogger(nullptr, nullptr, 0, 1, nullptr);
    ixoLogger("M", "f", 1, 3, "<%s>", big.c_str());
    const std::vector<std::string> expected = {
        "PlatformCommands deleteFile:57 [1] Cannot delete '/x' (42)",
        "M f:1 [2] first second  third ",
        "M f:1 [2] serial A?? end\ttab",
        "- -:0 [1] ",
        "M f:1 [3] <" + big + ">",
    };
    std::istringstream log(support::logText());
    std::string line;
    for (const std::string &message : expected) {
        ASSERT_TRUE(std::getline(log, line)) << message;
        EXPECT_THAT(line.substr(0, 20),
                    MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "));
        EXPECT_EQ(line.substr(20), message);
    }
    EXPECT_FALSE(std::getline(log, line)) << line;
}

TEST(Logger, KeepsOnlyTheLastErrorsInMemoryWhateverTheLevel) {
    LogGuard guard;
    agent::setLogLevel(0);
    support::clearLog();
    agent::clearRecentErrors();
    ixoLogger("M", "f", 1, 1, "fetch of 'http://bob:s3cret@host/x' failed:\n%s", "timeout");
    ixoLogger("M", "f", 1, 2, "a notice is no reason");
    ixoLogger("M", "f", 1, 1, "%s", std::string(100000, 'x').c_str());
    for (int i = 0; i < 18; ++i) {
        ixoLogger("M", "f", 1, 1, "error %d", i);
    }
    std::vector<std::string> kept = agent::recentErrors();
    ASSERT_EQ(kept.size(), agent::kRecentErrorLines);
    EXPECT_EQ(kept[0], "fetch of 'http://bob:***@host/x' failed: timeout");
    const std::string cut = std::string(agent::kRecentErrorLength - 3, 'x') + "...";
    EXPECT_EQ(kept[1], cut);
    // One more pushes the oldest out; at level 0 the log itself got none.
    ixoLogger("M", "f", 1, 1, "error 18");
    kept = agent::recentErrors();
    ASSERT_EQ(kept.size(), agent::kRecentErrorLines);
    EXPECT_EQ(kept[0], cut);
    EXPECT_EQ(kept.back(), "error 18");
    EXPECT_EQ(support::logText(), "");
    agent::clearRecentErrors();
    EXPECT_TRUE(agent::recentErrors().empty());
}

TEST(Logger, DropsWhatIsAboveTheLevelAndGoesToTheChosenFileOrToStandardError) {
    LogGuard guard;
    std::string dir = support::makeTempDir("log-");
    support::writeFile(dir + "/agent.log", "earlier line\n");
    std::string error;
    ASSERT_TRUE(agent::setLogFile(dir + "/agent.log", &error)) << error;
    EXPECT_FALSE(agent::setLogFile("/nonexistent-dir/agent.log", &error));
    EXPECT_EQ(error,
              "Cannot open log file '/nonexistent-dir/agent.log': No such file or directory");
    EXPECT_EQ(agent::logFile(), dir + "/agent.log");
    support::clearLog();
    agent::setLogLevel(2);
    ixoLogger("M", "f", 1, 3, "above the level");
    ixoLogger("M", "f", 1, 2, "to the file");
    // Flushed at once: visible before the file is closed.
    EXPECT_THAT(support::readFile(dir + "/agent.log"),
                MatchesRegex("earlier line\n.* M f:1 \\[2\\] to the file\n"));
    EXPECT_EQ(support::logText(), "");
    support::removeTree(dir);

    ASSERT_TRUE(agent::setLogFile("", &error)) << error;
    testing::internal::CaptureStderr();
    ixoLogger("M", "f", 9, 1, "on stderr");
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                MatchesRegex(".* M f:9 \\[1\\] on stderr\n"));
}

TEST(UrlPasswords, OnlyThePasswordOfEachUrlIsHidden) {
    const struct {
        const char *text, *shown;
    } cases[] = {
        {"", ""},
        {"no URL: bob:pw@host", "no URL: bob:pw@host"},
        {"https://u:secret@h:8443/p", "https://u:***@h:8443/p"},
        {"http://u:@h/", "http://u:***@h/"},
        // A user alone, a port, an "@" in the path or query: no password.
        {"http://u@h/p", "http://u@h/p"},
        {"http://h/path:x@y", "http://h/path:x@y"},
        {"http://h?q=a:b@c", "http://h?q=a:b@c"},
        {"http://h:8080 mail bob:x@example.test", "http://h:8080 mail bob:x@example.test"},
        // The last "@" of the authority ends the user information.
        {"http://u:a@b@h/p?x=y", "http://u:***@h/p?x=y"},
        {"http://a@b:c@h/", "http://a@b:***@h/"},
        // URLs inside log lines and XML, several in one text.
        {"<source>http://bob:s3cret@a/x.tar</source><mirror>ftp://h/y</mirror>"
         "<back>HTTPS://al:pw@b</back>",
         "<source>http://bob:***@a/x.tar</source><mirror>ftp://h/y</mirror>"
         "<back>HTTPS://al:***@b</back>"},
        {"://u:p@h", "://u:***@h"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ixo::hideUrlPasswords(c.text), c.shown) << c.text;
    }
}
