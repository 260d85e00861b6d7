// Add-ons end to end: ixoAgent fetches the sample packages from the test HTTP
// server and installs them with the device's installer stand-in, against a
// local user of the device and a password in the package's URL.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "tests/support/testHttpServer.h"
#include "tests/agent/agentFixture.h"

namespace e2e {
namespace {

class AddonEndToEnd : public e2e::AgentEndToEnd {
protected:
    void SetUp() override {
        e2e::AgentEndToEnd::SetUp();
        initDevice();
        if (HasFatalFailure()) {
            return;
        }
        served = work + "/served";
        ASSERT_EQ(std::system(("sh " + std::string(IXO_SOURCE_DIR) +
                               "/samples/addons/makePackages.sh " + served + " >/dev/null")
                                  .c_str()),
                  0);
        std::string error;
        ASSERT_TRUE(server.start(std::string(IXO_SOURCE_DIR) + "/tests/support/httpServer.py",
                                 served, "", "", 5, &error))
            << error;
        sim::setKnob(device, "sleep.seconds", "0");
        // What the agent leaves running is reparented here.
        if (!support::becomeSubreaper()) {
            GTEST_SKIP() << "this system cannot make a process the reaper of its descendants";
        }
    }

    void TearDown() override {
        server.stop();
        EXPECT_TRUE(allProcessesEnded());
        support::stopBeingSubreaper();
        e2e::AgentEndToEnd::TearDown();
    }

    std::string installFile(const std::string &package) {
        return commandFile("installOnDevice",
                           "<source>" + support::xmlText(server.url("/files/" + package)) + "</source>");
    }

    // Waits up to three seconds for every process the test started (the
    // server stopped first) to end.
    static bool allProcessesEnded() {
        for (int attempt = 0; attempt < 300; ++attempt) {
            pid_t done = waitpid(-1, nullptr, WNOHANG);
            if (done < 0 && errno == ECHILD) {
                return true;
            }
            if (done <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return false;
    }

    std::string served;
    downloadtest::TestHttpServer server;
};

// Another user of the device plants a package of their own at the name the
// download goes to in /tmp, and keeps writing it there while the agent
// fetches and installs: the installer must get the server's package.
TEST_F(AddonEndToEnd, LocalUserCannotSwapThePackageBeforeTheInstallerReadsIt) {
    const std::string planted = work + "/planted";
    ASSERT_EQ(mkdir(planted.c_str(), 0755), 0);
    support::writeFile(planted + "/control", "Name: HelloAddon\nVersion: 6.6.6\n");
    support::writeFile(planted + "/planted.sh", "echo planted\n");
    ASSERT_EQ(std::system(("tar -C " + planted + " -cf " + work + "/planted.tar .").c_str()), 0);
    const std::string package = support::readFile(work + "/planted.tar");
    const std::string name = device + "/tmp/HelloAddon.tar";
    support::openToLocalUsers(device + "/tmp");
    ASSERT_EQ(support::runAsLocalUser([&] {
                  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                  return fd < 0 || fchmod(fd, 0666) != 0 ||
                         write(fd, package.data(), package.size()) !=
                             static_cast<ssize_t>(package.size());
              }),
              0);
    pid_t writer = support::startAsLocalUser([&] {
        for (;;) {
            int fd = open(name.c_str(), O_WRONLY | O_TRUNC);
            if (fd >= 0) {
                ssize_t written = write(fd, package.data(), package.size());
                close(fd);
                (void)written;
            }
            usleep(100);
        }
        return 0;
    });

    e2e::AgentRun install = onDevice({"run", installFile("HelloAddon.tar")});
    support::stopLocalUser(writer);

    EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
    EXPECT_EQ(support::readFile(device + "/etc/addons.d/HelloAddon/control"),
              support::readFile(std::string(IXO_SOURCE_DIR) + "/samples/addons/HelloAddon/control"));
    EXPECT_FALSE(support::exists(device + "/etc/addons.d/HelloAddon/planted.sh"));
}

// The server may write a password into the package's URL. The command kept
// across the reboot needs it whole; nothing the agent prints or logs shows it.
TEST_F(AddonEndToEnd, PasswordInThePackageUrlIsNeverPrintedButKeptForTheReboot) {
    const std::string password = "s3cretPW-7731";
    std::string url = server.url("/files/HelloAddon.tar");
    url.insert(url.find("://") + 3, "bob:" + password + "@");
    std::string command = commandFile("installOnDevice", "<source>" + support::xmlText(url) +
                                                             "</source><lockoutUser>true</lockoutUser>");
    e2e::AgentRun install = onDevice({"--log-file", work + "/agent.log", "--log-level", "4",
                                      "--reboot-after", "run", command});
    e2e::AgentRun pending = onDevice({"pending"});
    EXPECT_EQ(install.exitCode, 0) << install.out << install.err;
    EXPECT_EQ(support::readFile(device + "/etc/addons.d/HelloAddon/control"),
              support::readFile(std::string(IXO_SOURCE_DIR) + "/samples/addons/HelloAddon/control"));
    EXPECT_FALSE(support::exists(device + "/tmp/HelloAddon.tar"));
    std::string log = support::readFile(work + "/agent.log");
    EXPECT_THAT(log, HasSubstr("About to download 'http://bob:***@127.0.0.1:"));
    EXPECT_THAT(pending.out, HasSubstr("<source>http://bob:***@127.0.0.1:"));
    for (const std::string &shown : {install.out, install.err, log, pending.out, pending.err}) {
        EXPECT_THAT(shown, Not(HasSubstr(password)));
    }
    EXPECT_THAT(support::readFile(device + "/tmp/system.conf"),
                HasSubstr("<source>http://bob:" + password + "@127.0.0.1:"));

}

}  // namespace
}  // namespace e2e
