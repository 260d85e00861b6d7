// What ixoAgent reports of a command, end to end: the reasons of a failure
// that came without a message, what a wait status in the result means, and
// the same facts as JSON for every command that offers --json.

#include "tests/agent/agentFixture.h"

namespace e2e {
namespace {

class OutcomeOutput : public AgentEndToEnd {
protected:
    // The text run and the JSON run of one command file.
    std::pair<AgentRun, Json> runBoth(const std::string &file, e2e::Words options) {
        options.insert(options.end(), {"run", file});
        AgentRun text = onDevice(options);
        options.push_back("--json");
        return {text, parsed(onDevice(options))};
    }
};

TEST_F(OutcomeOutput, FailureWithoutAMessageShowsTheErrorsItLoggedAtAnyLogLevel) {
    initDevice();
    const struct {
        std::string file, reason;
        std::vector<std::string> options;
    } cases[] = {
        {commandFile("deleteFile", "<lockoutUser>false</lockoutUser>"),
         "Missing parameter 'file'", {}},
        {execute("true", "sendStderr"), "Missing parameter 'sendStderr'", {"--log-level", "1"}},
        {execute("true", "executeLocation"), "Missing parameter 'executeLocation'",
         {"--log-level", "0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason + " at " + (c.options.empty() ? "the default" : c.options[1]));
        auto [text, json] = runBoth(c.file, c.options);
        EXPECT_EQ(text.exitCode, 1) << text.err;
        EXPECT_THAT(text.out, HasSubstr("message: (none)\nreason: " + c.reason +
                                        "\nresponse: (none)\n"));
        EXPECT_EQ(json["result"], -1);
        EXPECT_EQ(json["message"], nullptr);
        EXPECT_EQ(json["reasons"], Json::array({c.reason}));
        EXPECT_EQ(json["response"], nullptr);
    }
    // A failure that has its message needs no reasons, although ending the
    // lockout that none asked for logged an error.
    auto [text, json] = runBoth(commandFile("deleteFile", "<file>/etc/none</file>"), {});
    EXPECT_THAT(text.out, HasSubstr("message: Cannot delete file '/etc/none'"));
    EXPECT_THAT(text.out, Not(HasSubstr("reason:")));
    EXPECT_EQ(json["reasons"], Json::array());
    EXPECT_EQ(json["errorClass"], "file_error");
}

TEST_F(OutcomeOutput, WaitStatusesAreExplainedBesideTheDocumentKeptAsBuilt) {
    initDevice();
    sim::setKnob(device, "queryUser.exit", "2");
    const struct {
        std::string file, document, element;
        int status;
        std::string explanation;
        Json exitStatus, signal;
    } cases[] = {
        {execute("{ echo out; exit 3; }"),
         "<executeOnDeviceResult><commandExitCode>768</commandExitCode><stdOut>out\n</stdOut>"
         "<stdErr></stdErr></executeOnDeviceResult>",
         "commandExitCode", 768, "exit status 3", 3, nullptr},
        {execute("kill -9 $$"),
         "<executeOnDeviceResult><commandExitCode>9</commandExitCode><stdOut></stdOut>"
         "<stdErr></stdErr></executeOnDeviceResult>",
         "commandExitCode", 9, "killed by signal 9", nullptr, 9},
        {sample("queryUser.xml"), "<seconds>512</seconds>", "seconds", 512, "exit status 2", 2,
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.explanation);
        auto [text, json] = runBoth(c.file, {});
        EXPECT_EQ(text.exitCode, 0) << text.err;
        EXPECT_THAT(text.out, HasSubstr("response:\n" + c.document + "\n" + c.element + ": " +
                                        std::to_string(c.status) + " (" + c.explanation + ")\n"));
        EXPECT_EQ(json["response"], c.document);
        EXPECT_EQ(json[c.element], c.status);
        EXPECT_EQ(json["exitStatus"], c.exitStatus);
        EXPECT_EQ(json["signal"], c.signal);
    }
}

TEST_F(OutcomeOutput, OutputTheCaptureMissesCannotCorruptTheJson) {
    initDevice();
    // The captures take the output of the line's last command only.
    std::string file = execute("echo stray; { echo caught; echo err >&2; }");
    AgentRun text = onDevice({"run", file});
    AgentRun json = onDevice({"run", "--json", file});
    EXPECT_THAT(text.out, HasSubstr("stray\ncommand: executeOnDevice\n"));
    EXPECT_EQ(parsed(json)["stdOut"], "caught\n");
    EXPECT_EQ(parsed(json)["stdErr"], "err\n");
    EXPECT_THAT(json.err, HasSubstr("stray\n"));
}

TEST_F(OutcomeOutput, PasswordInAUrlNeverReachesTheJson) {
    initDevice();
    AgentRun run = onDevice({"--reboot-after", "run", "--json",
                          execute("echo http://bob:s3cretPW@host/x.tar")});
    EXPECT_EQ(parsed(run)["stdOut"], "http://bob:***@host/x.tar\n");
    EXPECT_THAT(run.out, Not(HasSubstr("s3cretPW")));
    setOnDevice("/tmp/system.conf", "DNS", "domainname", "http://bob:s3cretPW@host/x.tar");
    for (const char *command : {"pending", "resume", "inventory"}) {
        AgentRun shown = onDevice({command, "--json"});
        EXPECT_THAT(shown.out, HasSubstr("bob:***@host")) << command;
        EXPECT_THAT(shown.out, Not(HasSubstr("s3cretPW"))) << command;
    }
}

}  // namespace
}  // namespace e2e
