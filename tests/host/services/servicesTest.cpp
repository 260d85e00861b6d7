// The agent's services: the log (line format, level, destinations), device
// paths, waiting, credentials, and what every service does without its
// arguments.
#include <signal.h>
#include <sys/time.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "ixo/platform_data.h"
#include "tests/support/support.h"

using ::testing::ElementsAre;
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

void onAlarm(int) {}

double secondsSpentIn(void (*work)()) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A service's error class and message were both handed back, then freed.
bool deletionFailed(char *(*function)(const char *, char **), const char *path, bool wantMessage) {
    char *message = nullptr;
    char *errorClass = function(path, wantMessage ? &message : nullptr);
    bool failed = errorClass != nullptr && (message != nullptr) == wantMessage;
    std::free(errorClass);
    std::free(message);
    return failed;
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
}

TEST(Logger, DropsMessagesAboveTheLevel) {
    LogGuard guard;
    agent::setLogLevel(2);
    support::clearLog();
    ixoLogger("M", "f", 1, 3, "progress");
    ixoLogger("M", "f", 2, 2, "notice");
    ixoLogger("M", "f", 3, 1, "error");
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

TEST(Logger, GoesToTheChosenFileKeptWhenAnotherCannotBeOpenedOrToStandardError) {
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
    ixoLogger("M", "f", 1, 1, "to the file");
    // Flushed at once: visible before the file is closed.
    EXPECT_THAT(support::readFile(dir + "/agent.log"),
                MatchesRegex("earlier line\n.* M f:1 \\[1\\] to the file\n"));
    EXPECT_EQ(support::logText(), "");
    support::removeTree(dir);

    ASSERT_TRUE(agent::setLogFile("", &error)) << error;
    testing::internal::CaptureStderr();
    ixoLogger("M", "f", 9, 1, "on stderr");
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                MatchesRegex(".* M f:9 \\[1\\] on stderr\n"));
}

// Resolution inside the root is the library's; the root itself is the host's.
TEST(DevicePath, JoinsUnderTheRootOrKeepsPathsOnTheRealDevice) {
    const std::string saved = agent::deviceRoot();
    const std::pair<const char *, const char *> cases[] = {
        {"/tmp/r//", "/tmp/r/a/b"}, {"/tmp/r", "/tmp/r/a/b"}, {"", "/../a/b"}, {"/", "/../a/b"}};
    for (const auto &[root, host] : cases) {
        agent::setDeviceRoot(root);
        EXPECT_EQ(agent::devicePath("/../a/b"), host) << root;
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
    EXPECT_LT(spent, 10.0);
    EXPECT_GE(spent, 0.15);
}

TEST(Credentials, HandsOutTheAgentsTextsNeverNull) {
    char *user = nullptr;
    char *password = nullptr;
    for (auto [givenUser, givenPassword] : {std::pair{"", ""}, std::pair{"admin", "s3cret"}}) {
        agent::setCredentials(givenUser, givenPassword);
        getUserCredentials(&user, &password);
        ASSERT_TRUE(user != nullptr && password != nullptr);
        EXPECT_STREQ(user, givenUser);
        EXPECT_STREQ(password, givenPassword);
    }
    agent::setCredentials("", "");
}

// Every service the library may call with a null argument refuses it, or
// does nothing, and never crashes.
TEST(NullArguments, EveryServiceRefusesThem) {
    agent::CommandPtr command = agent::parseCommand(
        "<command name='c'><parameters><a>1</a></parameters></command>", "c.xml", nullptr);
    ASSERT_TRUE(command);
    IxoXmlNode *node = command->parameters;
    agent::CharBufferPtr buffer(createCharBuffer());
    IxoCharBuffer *b = buffer.get();
    ASSERT_EQ(addDataToCharBuffer(b, "keep", 4), 0);
    char out[8] = "x";
    EXPECT_EQ(getSubNodeByName(nullptr, "a"), nullptr);
    EXPECT_EQ(getSubNodeByName(node, nullptr), nullptr);
    EXPECT_EQ(getSubNodeContentByName(nullptr, "a"), nullptr);
    EXPECT_EQ(getSubNodeContentByName(node, nullptr), nullptr);
    EXPECT_EQ(getCharBufferFromCommandStruct(nullptr), nullptr);
    EXPECT_EQ(addDataToCharBuffer(nullptr, "x", 1), -1);
    EXPECT_EQ(addDataToCharBuffer(b, nullptr, 3), -1);
    EXPECT_EQ(getDataFromCharBuffer(nullptr, out, 4, 0), -1);
    EXPECT_EQ(getDataFromCharBuffer(b, nullptr, 4, 0), -1);
    EXPECT_EQ(getTotalBufferLength(nullptr), -1);
    EXPECT_EQ(charBufferToChar(nullptr), nullptr);
    freeAllCharBuffers(nullptr);
    removeNewLines(nullptr);
    EXPECT_EQ(addOpeningTag(nullptr, "a"), -1);
    EXPECT_EQ(addOpeningTag(b, nullptr), -1);
    EXPECT_EQ(addClosingTag(nullptr, "a"), -1);
    EXPECT_EQ(addClosingTag(b, nullptr), -1);
    EXPECT_EQ(addIntegerElement(nullptr, "a", 1), -1);
    EXPECT_EQ(addIntegerElement(b, nullptr, 1), -1);
    EXPECT_EQ(addCharBufferElement(nullptr, "a", b), -1);
    EXPECT_EQ(addCharBufferElement(b, nullptr, b), -1);
    EXPECT_EQ(agent::charBufferString(b), "keep");
    EXPECT_EQ(httpPayloadGetHeader(nullptr, "a"), nullptr);
    EXPECT_EQ(httpPayloadGetHeader("a: b", nullptr), nullptr);
    EXPECT_EQ(addNetworkInterface(nullptr), nullptr);
    EXPECT_EQ(addWriteableMedia(nullptr), nullptr);
    EXPECT_EQ(addDnsServer(nullptr), nullptr);
    EXPECT_EQ(addDnsSuffix(nullptr), nullptr);
    EXPECT_EQ(addWinsServer(nullptr), nullptr);
    EXPECT_NE(freePlatformData(nullptr), 0);
    EXPECT_EQ(parseConfigurationCommand(nullptr), nullptr);
    EXPECT_EQ(reg_open(nullptr), 0);
    EXPECT_EQ(ReadDmiString("bios-version", nullptr, 8), -1);
    EXPECT_EQ(ReadDmiString(nullptr, out, 8), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(convertSecurityKey(nullptr), 0u);
    for (auto function : {pDeleteFile, pDeleteDirectory}) {
        EXPECT_TRUE(deletionFailed(function, nullptr, true));
        EXPECT_TRUE(deletionFailed(function, "/none", false));
    }
    getUserCredentials(nullptr, nullptr);
}
