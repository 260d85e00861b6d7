// "executeOnDevice" on the simulated device: the exact line run, the result
// document, the capture files and the brackets.
#include <sys/stat.h>
#include <unistd.h>


#include "tests/support/commandTestSupport.h"

using namespace commandtest;
using ::testing::AllOf;

namespace {

class ExecuteCommandTest : public HandlerTest {
protected:
    static Outcome execute(const std::string &command, const std::string &location,
                           const std::string &out, const std::string &err,
                           const std::string &writable = "false",
                           const std::string &lockout = "false") {
        return run("executeOnDevice", {{"deviceCommand", command},
                                       {"sendStdout", out},
                                       {"sendStderr", err},
                                       {"needWritableFilesystem", writable},
                                       {"executeLocation", location},
                                       {"lockoutUser", lockout}});
    }

    const std::string out = "/tmp/" + std::to_string(getpid()) + ".stdout";
    const std::string err = "/tmp/" + std::to_string(getpid()) + ".stderr";
    const std::string cleanup = "rm -f " + out + " " + err;
};

TEST_F(ExecuteCommandTest, LineResultDocumentCaptureFilesAndBrackets) {
    ASSERT_EQ(mkdir(hostPath("/tmp/listing").c_str(), 0755), 0);
    write("/tmp/listing/marker-file", "");
    static Lines observed;
    ixoSetCommandRunner([](const char *line) {
        observed.push_back(line + std::string(userLockedOut() == 1 ? " (locked)" : ""));
        return sim::recordingRunner(line);
    });
    const std::string begin = "<executeOnDeviceResult><commandExitCode>";
    const std::string end = "</executeOnDeviceResult>";
    const struct {
        std::string command, location, sendStdout, sendStderr, line, response;
        bool bracketed = false;  // the filter lifted and the user locked out
    } cases[] = {
        {"ls", "/tmp/listing", "true", "false", "cd /tmp/listing || exit 1; ls > " + out + " ",
         begin + "0</commandExitCode><stdOut>marker-file\n</stdOut>" + end},
        // The exit code is the raw wait status. No location: the line begins
        // with a blank; no captures: it ends with two.
        {"exit 2", "", "false", "false", " exit 2  ", begin + "512</commandExitCode>" + end},
        // Only the word "true" captures.
        {"echo hi; echo oops >&2", "", "yes", "TRUE", " echo hi; echo oops >&2  ",
         begin + "0</commandExitCode>" + end},
        // Markup is escaped; the control byte XML cannot carry is replaced.
        {"{ printf '<a & b>\\n'; printf 'bad \\001 byte\\n' >&2; }", "", "true", "true",
         " { printf '<a & b>\\n'; printf 'bad \\001 byte\\n' >&2; } > " + out + " 2> " + err,
         begin + "0</commandExitCode><stdOut>&lt;a &amp; b&gt;\n</stdOut><stdErr>bad \xEF\xBF\xBD"
                 " byte\n</stdErr>" + end},
        {"touch /etc/new.conf", "", "false", "false", " touch /etc/new.conf  ",
         begin + "0</commandExitCode>" + end, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        observed.clear();
        // Stale captures are never reported, and are removed even when not
        // asked for.
        write(out, "stale");
        write(err, "stale");
        std::string flag = c.bracketed ? "true" : "false";

        EXPECT_EQ(execute(c.command, c.location, c.sendStdout, c.sendStderr, flag, flag),
                  (Outcome{0, std::nullopt, std::nullopt, c.response}));

        if (c.bracketed) {
            EXPECT_THAT(observed, ElementsAre("sudo su -c \"rw\" (locked)", c.line + " (locked)",
                                              cleanup + " (locked)", "sudo su -c \"ro\" (locked)"));
        } else {
            EXPECT_THAT(observed, ElementsAre(c.line, cleanup));
        }
        EXPECT_FALSE(exists(out));
        EXPECT_FALSE(exists(err));
        EXPECT_EQ(userLockedOut(), 0);
        EXPECT_EQ(sim::mountOptions(root, "/"), "ro,noatime");
    }
    EXPECT_TRUE(exists("/etc/new.conf"));
}

TEST_F(ExecuteCommandTest, PasswordInAUrlOfTheCommandRunsWholeAndIsNotLogged) {
    const std::string command = "echo http://bob:s3cretPW@host/x.tar";
    EXPECT_EQ(execute(command, "", "false", "false").result, 0);
    EXPECT_THAT(sim::recordedLines(), ElementsAre(" " + command + "  ", cleanup));
    EXPECT_THAT(support::logText(), HasSubstr("echo http://bob:***@host/x.tar"));
    EXPECT_THAT(support::logText(), Not(HasSubstr("s3cretPW")));
}

// "rm -rf *" meant for a location must never run in another directory: when
// the location cannot be entered, no part of the command runs, not the
// commands after a ";" nor those of a further line, and the answer says why.
// A long location reaches the cd whole, never cut.
TEST_F(ExecuteCommandTest, CommandForAMissingLocationRunsNowhere) {
    const std::string command = "touch ran-first; touch ran-second\ntouch /tmp/ran-third";
    for (const std::string &location : {std::string("/tmp/missing"), "/tmp/" + std::string(9000, 'd')}) {
        SCOPED_TRACE(location.size());
        sim::clearRecordedLines();
        Outcome outcome = execute(command, location, "true", "true");
        EXPECT_EQ(outcome.result, 0);
        EXPECT_THAT(sim::recordedLines(),
                    ElementsAre("cd " + location + " 2> " + err + " || exit 1; " + command + " > " +
                                    out + " 2> " + err,
                                cleanup));
        EXPECT_THAT(outcome.response.value_or(""),
                    AllOf(HasSubstr("<commandExitCode>256</commandExitCode><stdOut></stdOut><stdErr>"),
                          HasSubstr("can't cd to " + location)));
        // Device command lines otherwise run in "/".
        EXPECT_FALSE(exists("/ran-first") || exists("/ran-second") || exists("/tmp/ran-third"));
    }
}

// Root's shell writes the captures: a link planted at their names in /tmp is
// removed, never written through; what cannot be made runs nothing.
TEST_F(ExecuteCommandTest, CaptureFilesAreMadeAfresh) {
    write("/etc/victim", "keep\n");
    ASSERT_EQ(symlink("/etc/victim", hostPath(out).c_str()), 0);
    Outcome outcome = execute("echo mine", "", "true", "false");
    EXPECT_THAT(outcome.response.value_or(""), HasSubstr("<stdOut>mine\n</stdOut>"));
    EXPECT_EQ(support::readFile(hostPath("/etc/victim")), "keep\n");

    sim::clearRecordedLines();
    ASSERT_EQ(mkdir(hostPath(err).c_str(), 0755), 0);
    EXPECT_EQ(execute("touch /tmp/ran", "", "true", "true", "true"),
              (Outcome{-1, "system_error", "Cannot create the output capture file"}));
    EXPECT_THAT(sim::recordedLines(), IsEmpty());
    EXPECT_FALSE(exists("/tmp/ran"));
    EXPECT_FALSE(exists(out));
}

}  // namespace
