// The agent's download entries against the test HTTP server: what arrives,
// what a failure leaves behind, and what reaches the log; and what a person at
// a terminal sees meanwhile.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/download/download.h"
#include "host/download/downloadProgress.h"
#include "host/host.h"
#include "tests/support/downloadTestSupport.h"

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using downloadtest::kPassword;
using downloadtest::kUser;

class AgentDownloadTest : public downloadtest::ServedDeviceTest {
protected:
    // Without a user: the entry that takes no credentials.
    int fetch(const std::string &path, const std::string &destination, const char *user = nullptr,
              const char *password = "") {
        std::string url = server.url(path);
        return user == nullptr ? agent::downloadToFile(url.c_str(), destination.c_str(), 0)
                               : agent::downloadWithCredentials(url.c_str(), user, password,
                                                                destination.c_str(), 0);
    }
};

TEST_F(AgentDownloadTest, WholeBodiesReplaceOrCreateTheDestinationAndPasswordsAreNotLogged) {
    support::writeFile(hostPath("/home/root/a.bin"), "old content");
    ASSERT_EQ(chmod(hostPath("/home/root/a.bin").c_str(), 0600), 0);
    struct Case {
        const char *path;
        const char *destination;
        const char *served;
        mode_t mode;
    };
    for (const Case &c : {
             Case{"/files/a.bin", "/home/root/a.bin", "a.bin", 0600},  // keeps the old mode
             Case{"/files/empty.bin", "/etc/empty.bin", "empty.bin", 0644},
             Case{"/slow/a.bin", "/etc/slow.bin", "a.bin", 0644},  // in pieces: no stall
             Case{"/files/a.bin", "/tmp/../../../tmp/x.bin", "a.bin", 0644},
             // At most 5 redirects; the credentials go along on the same host.
             Case{"/redirect/5/private/a.bin", "/home/root/r.bin", "a.bin", 0644},
         }) {
        SCOPED_TRACE(c.path);
        bool secret = std::string(c.path).find("/private/") != std::string::npos;
        EXPECT_EQ(fetch(c.path, c.destination, secret ? kUser : nullptr, kPassword), 0);
        std::string stored = agent::devicePath(c.destination);
        struct stat info;
        ASSERT_EQ(stat(stored.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_TRUE(support::readFile(stored) == servedFile(c.served));
    }
    EXPECT_TRUE(support::exists(hostPath("/tmp/x.bin")));
    // A password in the URL is used, but hidden in the log.
    std::string url = "http://bob:Pa55%3Aw0rd%40-unique-9361@127.0.0.1:" +
                      std::to_string(server.port) + "/private/a.bin";  // kPassword, URL-encoded
    EXPECT_EQ(agent::downloadToFile(url.c_str(), "/home/root/d.bin", 0), 0);
    EXPECT_THAT(support::logText(), HasSubstr("'http://bob:***@127.0.0.1:"));
    EXPECT_THAT(entries("/home/root"), ElementsAre("a.bin", "d.bin", "r.bin", "system.conf"));
    EXPECT_THAT(support::logText(), Not(HasSubstr("Pa55")));
}

TEST_F(AgentDownloadTest, FailuresLeaveTheOldFileAndNoOther) {
    support::writeFile(hostPath("/home/root/keep.bin"), "old content");
    agent::DownloadLimits limits = agent::downloadLimits();
    // libcurl averages the speed over the last seconds: a high floor makes
    // the stall show at once after the first half arrived.
    limits.stallSeconds = 1;
    limits.stallBytesPerSecond = 1024 * 1024;
    agent::setDownloadLimits(limits);
    struct Case {
        const char *user;
        const char *password;
        const char *path;
        const char *reason;
    };
    for (const Case &c : {
             Case{kUser, "wrong", "/private/a.bin", "HTTP status 401"},
             Case{"", "", "/private/a.bin", "HTTP status 401"},
             Case{"", "", "/files/absent.bin", "HTTP status 404"},
             Case{"", "", "/status/300", "HTTP status 300"},
             Case{kUser, kPassword, "/drop/a.bin",
                  "transfer closed with 102400 bytes remaining to read"},
             Case{"", "", "/redirect/6/files/a.bin", "redirects"},
             Case{"", "", "/stall/a.bin", "too slow"},
         }) {
        SCOPED_TRACE(c.path);
        support::clearLog();
        EXPECT_LT(fetch(c.path, "/home/root/keep.bin", c.user, c.password), 0);
        EXPECT_LT(fetch(c.path, "/home/root/new.bin", c.user, c.password), 0);
        std::string log = support::logText();
        EXPECT_THAT(log, HasSubstr("[1] Download of '" + server.url(c.path) +
                                   "' to '/home/root/keep.bin' failed: "));
        EXPECT_THAT(log, HasSubstr(c.reason));
        EXPECT_THAT(log, Not(HasSubstr("Pa55")));
    }
    EXPECT_EQ(deviceFile("/home/root/keep.bin"), "old content");
    EXPECT_THAT(entries("/home/root"), ElementsAre("keep.bin", "system.conf"));
}

TEST_F(AgentDownloadTest, RefusesOtherSchemesMissingArgumentsAndUnusableDestinations) {
    support::writeFile(hostPath("/etc/secret"), "device secret");
    const std::string local = "file://" + hostPath("/etc/secret");
    const std::string url = server.url("/files/a.bin");
    struct Case {
        const char *url;
        const char *destination;
        std::string reason;
    };
    const Case cases[] = {
        {local.c_str(), "/home/root/copy", "' failed: "},
        {nullptr, "/home/root/copy", "Cannot download: no URL given"},
        {"", "/home/root/copy", "Cannot download: no URL given"},
        {url.c_str(), nullptr, "Cannot download: no destination given"},
        {url.c_str(), "/no/such/dir/a.bin",
         "cannot create a temporary file beside '/no/such/dir/a.bin'"},
        {url.c_str(), "/home/root", "destination '/home/root' is a directory"},
    };
    server.stop();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url == nullptr ? "(null)" : c.url);
        support::clearLog();
        EXPECT_LT(agent::downloadWithCredentials(c.url, kUser, kPassword, c.destination, 0), 0);
        EXPECT_LT(agent::downloadToFile(c.url, c.destination, 0), 0);
        EXPECT_THAT(support::logText(), HasSubstr(c.reason));
    }
    // An unreachable server.
    EXPECT_LT(agent::downloadToFile(url.c_str(), "/home/root/a.bin", 0), 0);
    EXPECT_THAT(entries("/home/root"), ElementsAre("system.conf"));
}

using Clock = agent::DownloadProgress::Clock;
using std::chrono::milliseconds;

TEST(DownloadProgressTest, TextGivesBytesRateAndPercentWhenTheSizeIsKnown) {
    struct Case {
        long long done;
        long long total;
        double seconds;
        const char *text;
    };
    const Case cases[] = {
        {0, 0, 0, "0 B, 0 B/s"},
        {512, -1, 1, "512 B, 512 B/s"},
        {1536, 0, 2, "1.5 KiB, 768 B/s"},
        {3 * 1024 * 1024 / 2, 4 * 1024 * 1024, 3, "1.5 MiB of 4.0 MiB (37%), 512.0 KiB/s"},
        {4 * 1024 * 1024, 4 * 1024 * 1024, 1, "4.0 MiB of 4.0 MiB (100%), 4.0 MiB/s"},
        {5LL * 1024 * 1024 * 1024, 10LL * 1024 * 1024 * 1024, 0.5,
         "5.0 GiB of 10.0 GiB (50%), 10.0 GiB/s"},
        // A server that sends more than it announced does not pass 100%.
        {2000, 1000, 1, "2.0 KiB of 1000 B (100%), 2.0 KiB/s"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(agent::progressText(c.done, c.total, c.seconds), c.text);
    }
}

// The stream's content after work ran.
template <typename Work>
std::string written(const Work &work) {
    char *text = nullptr;
    size_t size = 0;
    std::FILE *stream = open_memstream(&text, &size);
    work(stream);
    std::fclose(stream);
    std::string content(text, size);
    std::free(text);
    return content;
}

TEST(DownloadProgressTest, AtMostFourLinesASecondEndedWithANewlineAndNoneUnwatched) {
    Clock::time_point start = Clock::now();
    auto transfer = [start](bool shown) {
        return written([&](std::FILE *stream) {
            agent::DownloadProgress progress(shown, stream, start);
            for (int tick = 0; tick <= 10; ++tick) {  // every 100 ms for a second
                progress.report(tick * 1024, 10 * 1024, start + milliseconds(100 * tick));
            }
            progress.finish(start + milliseconds(1000));
        });
    };
    EXPECT_THAT(transfer(false), IsEmpty());
    std::string shown = transfer(true);
    // Drawn at 0, 300, 600 and 900 ms, and once more at the end.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\r'), 5) << shown;
    EXPECT_THAT(shown, EndsWith("\rdownload: 10.0 KiB of 10.0 KiB (100%), 10.0 KiB/s\n"));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1);
}

}  // namespace
