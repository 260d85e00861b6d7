// The agent's download entries against the test HTTP server: what arrives,
// what a failure leaves behind, and what reaches the log.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "agent/download.h"
#include "agent/ixoagent.h"
#include "tests/downloads/downloadTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

namespace {

using downloadtest::kPassword;
using downloadtest::kUser;

class AgentDownloadTest : public downloadtest::ServedDeviceTest {
protected:
    int fetch(const std::string &path, const std::string &destination) {
        return agent::downloadToFile(server.url(path).c_str(), destination.c_str(), 0);
    }
    int fetchAs(const std::string &user, const std::string &password, const std::string &path,
                const std::string &destination) {
        return agent::downloadWithCredentials(server.url(path).c_str(), user.c_str(),
                                              password.c_str(), destination.c_str(), 0);
    }
    mode_t modeOf(const std::string &devicePath) {
        struct stat info;
        EXPECT_EQ(stat(hostPath(devicePath).c_str(), &info), 0) << devicePath;
        return info.st_mode & 07777;
    }
};

TEST_F(AgentDownloadTest, WholeBodyReplacesTheDestinationKeepingItsMode) {
    support::writeFile(hostPath("/home/root/a.bin"), "old content");
    ASSERT_EQ(chmod(hostPath("/home/root/a.bin").c_str(), 0600), 0);

    EXPECT_EQ(fetch("/files/a.bin", "/home/root/a.bin"), 0);

    EXPECT_TRUE(support::readFile(hostPath("/home/root/a.bin")) == servedFile("a.bin"));
    EXPECT_EQ(modeOf("/home/root/a.bin"), 0600u);
    EXPECT_THAT(strays("/home/root", {"a.bin", "system.conf"}), IsEmpty());
    EXPECT_THAT(support::logText(), HasSubstr("Downloaded '" + server.url("/files/a.bin") +
                                              "' to '/home/root/a.bin': 204800 bytes"));
}

TEST_F(AgentDownloadTest, NewFilesAndEmptyBodies) {
    EXPECT_EQ(fetch("/files/a.bin", "/etc/new.bin"), 0);
    EXPECT_EQ(modeOf("/etc/new.bin"), 0644u);
    // An empty file that the server really sent is a complete download.
    EXPECT_EQ(fetch("/files/empty.bin", "/etc/empty.bin"), 0);
    EXPECT_TRUE(support::exists(hostPath("/etc/empty.bin")));
    EXPECT_EQ(support::readFile(hostPath("/etc/empty.bin")), "");
    // Slow arrival in pieces is no stall.
    EXPECT_EQ(fetch("/slow/a.bin", "/etc/slow.bin"), 0);
    EXPECT_TRUE(support::readFile(hostPath("/etc/slow.bin")) == servedFile("a.bin"));
}

TEST_F(AgentDownloadTest, DestinationIsADevicePathUnderTheRoot) {
    EXPECT_EQ(fetch("/files/a.bin", "/tmp/../../../tmp/x.bin"), 0);
    EXPECT_TRUE(support::readFile(hostPath("/tmp/x.bin")) == servedFile("a.bin"));
}

TEST_F(AgentDownloadTest, CredentialsOpenThePrivateFile) {
    EXPECT_EQ(fetchAs(kUser, kPassword, "/private/a.bin", "/home/root/p.bin"), 0);
    EXPECT_TRUE(support::readFile(hostPath("/home/root/p.bin")) == servedFile("a.bin"));
    // Same host after redirects: the credentials still go along.
    EXPECT_EQ(fetchAs(kUser, kPassword, "/redirect/2/private/a.bin", "/home/root/r.bin"), 0);
    EXPECT_TRUE(support::readFile(hostPath("/home/root/r.bin")) == servedFile("a.bin"));
}

TEST_F(AgentDownloadTest, RefusedStatusesLeaveTheOldFileAndNoOther) {
    support::writeFile(hostPath("/home/root/keep.bin"), "old content");
    struct Case {
        const char *user;
        const char *password;
        const char *path;
        const char *status;
    };
    for (const Case &refused : {Case{kUser, "wrong", "/private/a.bin", "401"},
                                Case{"", "", "/private/a.bin", "401"},
                                Case{"", "", "/files/absent.bin", "404"},
                                Case{"", "", "/status/500", "500"},
                                Case{"", "", "/status/300", "300"}}) {
        support::clearLog();
        EXPECT_LT(fetchAs(refused.user, refused.password, refused.path, "/home/root/keep.bin"), 0)
            << refused.path;
        EXPECT_LT(fetchAs(refused.user, refused.password, refused.path, "/home/root/new.bin"), 0)
            << refused.path;
        EXPECT_THAT(support::logText(),
                    HasSubstr("[1] Download of '" + server.url(refused.path) +
                              "' to '/home/root/keep.bin' failed: HTTP status " + refused.status));
    }
    EXPECT_EQ(support::readFile(hostPath("/home/root/keep.bin")), "old content");
    EXPECT_THAT(strays("/home/root", {"keep.bin", "system.conf"}), IsEmpty());
}

TEST_F(AgentDownloadTest, DroppedConnectionLeavesNoPartialFile) {
    support::writeFile(hostPath("/home/root/keep.bin"), "old content");
    EXPECT_LT(fetch("/drop/a.bin", "/home/root/keep.bin"), 0);
    EXPECT_LT(fetch("/drop/a.bin", "/home/root/new.bin"), 0);
    EXPECT_EQ(support::readFile(hostPath("/home/root/keep.bin")), "old content");
    EXPECT_FALSE(support::exists(hostPath("/home/root/new.bin")));
    EXPECT_THAT(strays("/home/root", {"keep.bin", "system.conf"}), IsEmpty());
    EXPECT_THAT(support::logText(), HasSubstr("' to '/home/root/new.bin' failed: "));
}

TEST_F(AgentDownloadTest, StalledBodyTimesOut) {
    agent::DownloadLimits limits = agent::downloadLimits();
    // libcurl averages the speed over the last seconds: a high floor makes
    // the stall show at once after the first half arrived.
    limits.stallSeconds = 1;
    limits.stallBytesPerSecond = 1024 * 1024;
    agent::setDownloadLimits(limits);
    auto started = std::chrono::steady_clock::now();
    EXPECT_LT(fetch("/stall/a.bin", "/home/root/stalled.bin"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(support::exists(hostPath("/home/root/stalled.bin")));
    EXPECT_THAT(strays("/home/root", {"system.conf"}), IsEmpty());
}

TEST_F(AgentDownloadTest, RedirectsAreFollowedWithinTheLimit) {
    agent::DownloadLimits limits = agent::downloadLimits();
    limits.maxRedirects = 3;
    agent::setDownloadLimits(limits);
    EXPECT_EQ(fetch("/redirect/3/files/a.bin", "/home/root/three.bin"), 0);
    EXPECT_TRUE(support::readFile(hostPath("/home/root/three.bin")) == servedFile("a.bin"));
    EXPECT_LT(fetch("/redirect/4/files/a.bin", "/home/root/four.bin"), 0);
    EXPECT_FALSE(support::exists(hostPath("/home/root/four.bin")));
    EXPECT_THAT(support::logText(), HasSubstr("redirects"));
}

TEST_F(AgentDownloadTest, OnlyHttpAndHttpsAreFetched) {
    support::writeFile(hostPath("/etc/secret"), "device secret");
    std::string local = "file://" + hostPath("/etc/secret");
    EXPECT_LT(agent::downloadToFile(local.c_str(), "/home/root/copy", 0), 0);
    EXPECT_LT(agent::downloadToFile("ftp://127.0.0.1/x", "/home/root/copy", 0), 0);
    EXPECT_FALSE(support::exists(hostPath("/home/root/copy")));
}

TEST_F(AgentDownloadTest, UnreachableServerAndUnwritableDestinationFail) {
    std::string url = server.url("/files/a.bin");
    server.stop();
    EXPECT_LT(agent::downloadToFile(url.c_str(), "/home/root/a.bin", 0), 0);
    EXPECT_FALSE(support::exists(hostPath("/home/root/a.bin")));

    support::clearLog();
    EXPECT_LT(agent::downloadToFile(url.c_str(), "/no/such/dir/a.bin", 0), 0);
    EXPECT_LT(agent::downloadToFile(url.c_str(), "/home/root", 0), 0);
    EXPECT_LT(agent::downloadToFile(nullptr, "/home/root/a.bin", 0), 0);
    EXPECT_LT(agent::downloadToFile(url.c_str(), nullptr, 0), 0);
    EXPECT_LT(agent::downloadWithCredentials("", kUser, kPassword, "/home/root/a.bin", 0), 0);
    std::string log = support::logText();
    EXPECT_THAT(log, HasSubstr("cannot create a temporary file beside '/no/such/dir/a.bin'"));
    EXPECT_THAT(log, HasSubstr("destination '/home/root' is a directory"));
    EXPECT_THAT(log, HasSubstr("Cannot download: no URL given"));
    EXPECT_THAT(log, HasSubstr("Cannot download: no destination given"));
}

TEST_F(AgentDownloadTest, ThePasswordNeverReachesTheLog) {
    EXPECT_EQ(fetchAs(kUser, kPassword, "/private/a.bin", "/home/root/a.bin"), 0);
    EXPECT_LT(fetchAs(kUser, kPassword, "/drop/a.bin", "/home/root/b.bin"), 0);
    EXPECT_LT(fetchAs("eve", kPassword, "/private/a.bin", "/home/root/c.bin"), 0);
    // Written into the URL, it is used but shown masked.
    std::string inUrl = "http://" + std::string(kUser) + ":" + "Pa55w0rd-in-url" + "@127.0.0.1:" +
                        std::to_string(server.port) + "/private/a.bin";
    EXPECT_LT(agent::downloadToFile(inUrl.c_str(), "/home/root/d.bin", 0), 0);
    std::string log = support::logText();
    EXPECT_THAT(log, Not(HasSubstr(kPassword)));
    EXPECT_THAT(log, Not(HasSubstr("Pa55")));
    EXPECT_THAT(log, HasSubstr("(user 'bob', password set)"));
    EXPECT_THAT(log, HasSubstr("'http://bob:***@127.0.0.1:"));
}

TEST(UrlForLog, MasksOnlyAPasswordInTheAuthority) {
    EXPECT_EQ(agent::urlForLog("http://h/p"), "http://h/p");
    EXPECT_EQ(agent::urlForLog("https://u:secret@h:8443/p"), "https://u:***@h:8443/p");
    EXPECT_EQ(agent::urlForLog("http://u@h/p"), "http://u@h/p");
    EXPECT_EQ(agent::urlForLog("http://u:a@b@h/p?x=y"), "http://u:***@h/p?x=y");
    EXPECT_EQ(agent::urlForLog("http://h/path:x@y"), "http://h/path:x@y");
    EXPECT_EQ(agent::urlForLog("http://u:s@h"), "http://u:***@h");
    EXPECT_EQ(agent::urlForLog(""), "");
}

TEST(AgentFunctionTableDownloads, TheTableCarriesTheDownloadEntries) {
    AgentFunctionTable *table = agent::functionTable();
    EXPECT_EQ(table->downloadWithCredentials, &agent::downloadWithCredentials);
    EXPECT_EQ(table->downloadToFile, &agent::downloadToFile);
}

}  // namespace
