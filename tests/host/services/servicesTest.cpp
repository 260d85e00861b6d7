// The agent's services: the log (line format, level, destinations), device
// paths, waiting and credentials.
#include <signal.h>
#include <sys/time.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "tests/support/support.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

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

void onAlarm(int) {}

double secondsSpentIn(void (*work)()) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    EXPECT_EQ(support::logText().find_first_of(std::string("\r\0", 2)), std::string::npos);
}

TEST(Logger, DropsMessagesAboveTheLevel) {
    LogGuard guard;
    agent::setLogLevel(2);
    support::clearLog();
    ixoLogger("M", "f", 1, 3, "progress");
    ixoLogger("M", "f", 2, 2, "notice");
    ixoLogger("M", "f", 3, 1, "error");
    ixoLogger("M", "f", 4, 4, "trace");
    EXPECT_THAT(support::logText(),
                MatchesRegex("[^\n]* M f:2 \\[2\\] notice\n[^\n]* M f:3 \\[1\\] error\n"));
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
    EXPECT_EQ(kept[1], std::string(agent::kRecentErrorLength - 3, 'x') + "...");
    EXPECT_EQ(kept.back(), "error 17");
    // One more pushes the oldest out; at level 0 the log itself got none.
    ixoLogger("M", "f", 1, 1, "error 18");
    kept = agent::recentErrors();
    ASSERT_EQ(kept.size(), agent::kRecentErrorLines);
    EXPECT_EQ(kept[0], std::string(agent::kRecentErrorLength - 3, 'x') + "...");
    EXPECT_EQ(kept.back(), "error 18");
    EXPECT_EQ(support::logText(), "");
    agent::clearRecentErrors();
    EXPECT_TRUE(agent::recentErrors().empty());
}

TEST(Logger, AppendsToTheChosenFileAndKeepsItWhenAnotherCannotBeOpened) {
    LogGuard guard;
    std::string dir = support::makeTempDir("log-");
    support::writeFile(dir + "/agent.log", "earlier line\n");
    std::string error;
    ASSERT_TRUE(agent::setLogFile(dir + "/agent.log", &error)) << error;
    EXPECT_EQ(agent::logFile(), dir + "/agent.log");
    EXPECT_FALSE(agent::setLogFile("/nonexistent-dir/agent.log", &error));
    EXPECT_EQ(error,
              "Cannot open log file '/nonexistent-dir/agent.log': No such file or directory");
    EXPECT_EQ(agent::logFile(), dir + "/agent.log");
    support::clearLog();
    ixoLogger("M", "f", 1, 1, "to the file");
    // Flushed at once: visible before the file is closed.
    EXPECT_THAT(support::readFile(dir + "/agent.log"),
                MatchesRegex("earlier line\n.* M f:1 \\[1\\] to the file\n"));
    EXPECT_THAT(support::logText(), Not(HasSubstr("to the file")));
    support::removeTree(dir);
}

TEST(Logger, WritesToStandardErrorWithoutAFile) {
    LogGuard guard;
    std::string error;
    ASSERT_TRUE(agent::setLogFile("", &error)) << error;
    EXPECT_EQ(agent::logFile(), "");
    testing::internal::CaptureStderr();
    ixoLogger("M", "f", 9, 1, "on stderr");
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                MatchesRegex(".* M f:9 \\[1\\] on stderr\n"));
}

TEST(DevicePath, JoinsUnderTheRootOrKeepsPathsOnTheRealDevice) {
    const std::string saved = agent::deviceRoot();
    struct Case {
        const char *root;
        const char *path;
        const char *host;
    };
    const Case cases[] = {
        {"/tmp/r", "/a/b", "/tmp/r/a/b"},
        {"/tmp/r", "a/./b//c", "/tmp/r/a/b/c"},
        {"/tmp/r", "/../../etc/passwd", "/tmp/r/etc/passwd"},
        {"/tmp/r", "/", "/tmp/r"},
        {"/tmp/r//", "/a", "/tmp/r/a"},
        {"", "/a/../b", "/a/../b"},
        {"/", "/a/../b", "/a/../b"},
        {"/", "rel", "rel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.path);
        agent::setDeviceRoot(c.root);
        EXPECT_EQ(agent::deviceRoot(), std::string(c.root).size() > 1 ? "/tmp/r" : "");
        EXPECT_EQ(agent::devicePath(c.path), c.host);
    }
    agent::setDeviceRoot(saved);
}

TEST(Sleep, GoesToTheSleepFunctionWhenSet) {
    support::clearSleeps();
    pSleep(3);
    pSleep(0);
    EXPECT_THAT(support::sleeps(), ElementsAre(3, 0));
}

TEST(Sleep, SleepsForRealAndReturnsEarlyOnASignal) {
    struct Restore {
        agent::SleepFunction saved = agent::sleepFunction();
        ~Restore() { agent::setSleepFunction(saved); }
    } restore;
    agent::setSleepFunction(nullptr);
    EXPECT_LT(secondsSpentIn([] { pSleep(0); }), 0.5);
    EXPECT_GE(secondsSpentIn([] { pSleep(1); }), 0.95);

    struct sigaction action = {};
    action.sa_handler = onAlarm;  // no SA_RESTART: the wait is interrupted
    struct sigaction previous;
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    struct itimerval timer = {};
    timer.it_value.tv_usec = 200000;
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);
    double spent = secondsSpentIn([] { pSleep(10); });
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_LT(spent, 5.0);
    EXPECT_GE(spent, 0.15);
}

TEST(Credentials, HandsOutTheAgentsTextsNeverNull) {
    char *user = nullptr;
    char *password = nullptr;
    for (auto [givenUser, givenPassword] : {std::pair{"", ""}, std::pair{"admin", "s3cret"}}) {
        agent::setCredentials(givenUser, givenPassword);
        getUserCredentials(&user, &password);
        ASSERT_NE(user, nullptr);
        ASSERT_NE(password, nullptr);
        EXPECT_STREQ(user, givenUser);
        EXPECT_STREQ(password, givenPassword);
    }
    getUserCredentials(nullptr, nullptr);
    agent::setCredentials("", "");
}
