// What ixoAgent reports of a command, end to end: the reasons of a failure
// that came without a message, what a wait status in the result means, and
// the same facts as JSON for every command that offers --json.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/registry/registry.h"
#include "sim/sim.h"
#include "tests/agent/agentFixture.h"
#include "tests/support/support.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using e2e::AgentEndToEnd;
using e2e::AgentRun;
using Json = nlohmann::json;
// Where the order of the fields is the point.
using OrderedJson = nlohmann::ordered_json;

class OutcomeOutput : public AgentEndToEnd {
protected:
    // The agent's standard output as one JSON document; null when it is not.
    static Json parsed(const AgentRun &run) {
        Json value = Json::parse(run.out, nullptr, false);
        EXPECT_FALSE(value.is_discarded()) << "not JSON: " << run.out << run.err;
        return value.is_discarded() ? Json() : value;
    }
    static std::string escaped(const std::string &text) {
        std::string out;
        for (char c : text) {
            out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        }
        return out;
    }
    std::string commandFile(const std::string &name, const std::string &parameters) {
        std::string path = work + "/" + name + std::to_string(++files) + ".xml";
        support::writeFile(path, "<command name=\"" + name + "\"><parameters>" + parameters +
                                     "</parameters></command>");
        return path;
    }
    std::string execute(const std::string &deviceCommand, const std::string &omit = "") {
        std::string parameters;
        for (const auto &[name, value] :
             {std::pair<std::string, std::string>{"deviceCommand", deviceCommand},
              {"executeLocation", ""},
              {"sendStdout", "true"},
              {"sendStderr", "true"},
              {"needWritableFilesystem", "false"}}) {
            if (name != omit) {
                parameters += "<" + name + ">" + escaped(value) + "</" + name + ">";
            }
        }
        return commandFile("executeOnDevice", parameters);
    }
    // The text run and the JSON run of one command file.
    std::pair<AgentRun, Json> runBoth(const std::string &file, std::vector<std::string> options) {
        std::vector<std::string> words = {"--device-root", device};
        words.insert(words.end(), options.begin(), options.end());
        words.insert(words.end(), {"run", file});
        AgentRun text = agent(words);
        words.push_back("--json");
        return {text, parsed(agent(words))};
    }

    // Stores a value in the device's temporary registry, as the device would.
    void setTemporary(const std::string &section, const std::string &key,
                      const std::string &value) {
        std::string error;
        std::string testRoot = agent::deviceRoot();
        agent::setDeviceRoot(device);
        bool stored = agent::registrySet("/tmp/system.conf", section, key, value, &error);
        agent::setDeviceRoot(testRoot);
        ASSERT_TRUE(stored) << error;
    }

    int files = 0;
};

// "name=text" of every element of an XML document that holds text, in order.
std::vector<std::string> xmlLeaves(const std::string &xml) {
    static const std::regex leaf("<([A-Za-z]+)>([^<]*)</\\1>");
    std::vector<std::string> leaves;
    for (std::sregex_iterator match(xml.begin(), xml.end(), leaf), end; match != end; ++match) {
        leaves.push_back((*match)[1].str() + "=" + (*match)[2].str());
    }
    return leaves;
}

// The same of a JSON value, named as the XML document names them: a list's
// entries after the list ("dnsServers" holds "dnsServer"s). An EEPROM value
// stands for its value, and for nothing when it is not stored.
void jsonLeaves(const std::string &name, const OrderedJson &value,
                std::vector<std::string> *leaves) {
    if (value.is_object() && value.contains("stored")) {
        if (value["stored"] == true) {
            leaves->push_back(name + "=" + value["value"].get<std::string>());
        }
    } else if (value.is_object()) {
        for (const auto &[key, field] : value.items()) {
            jsonLeaves(key, field, leaves);
        }
    } else if (value.is_array()) {
        std::string entry = name == "dnsSuffixes" ? "dnsSuffix" : name.substr(0, name.size() - 1);
        for (const OrderedJson &field : value) {
            jsonLeaves(entry, field, leaves);
        }
    } else {
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        leaves->push_back(name + "=" + text);
    }
}

TEST_F(OutcomeOutput, FailureWithoutAMessageShowsTheErrorsItLoggedAtAnyLogLevel) {
    initDevice();
    const struct {
        std::string file, reason;
        std::vector<std::string> options;
    } cases[] = {
        {commandFile("deleteFile", "<lockoutUser>false</lockoutUser>"),
         "Missing parameter 'file'", {}},
        {commandFile("deleteFile", ""), "Missing parameter 'file'", {"--log-level", "1"}},
        {execute("true", "sendStderr"), "Missing parameter 'sendStderr'", {}},
        {execute("true", "deviceCommand"), "Missing parameter 'deviceCommand'",
         {"--log-level", "1"}},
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
    auto [text, json] = runBoth(execute("{ echo out; echo err >&2; }"), {});
    EXPECT_EQ(json["stdOut"], "out\n");
    EXPECT_EQ(json["stdErr"], "err\n");
}

TEST_F(OutcomeOutput, OutputTheCaptureMissesCannotCorruptTheJson) {
    initDevice();
    // The captures take the output of the line's last command only.
    std::string file = execute("echo stray; echo caught");
    AgentRun text = agent({"--device-root", device, "run", file});
    AgentRun json = agent({"--device-root", device, "run", "--json", file});
    EXPECT_THAT(text.out, HasSubstr("stray\ncommand: executeOnDevice\n"));
    EXPECT_EQ(parsed(json)["stdOut"], "caught\n");
    EXPECT_THAT(json.err, HasSubstr("stray\n"));
}

TEST_F(OutcomeOutput, PasswordInAUrlNeverReachesTheJson) {
    initDevice();
    AgentRun run = agent({"--device-root", device, "--reboot-after", "run", "--json",
                          execute("echo http://bob:s3cretPW@host/x.tar")});
    EXPECT_EQ(parsed(run)["stdOut"], "http://bob:***@host/x.tar\n");
    EXPECT_THAT(run.out, Not(HasSubstr("s3cretPW")));
    setTemporary("DNS", "domainname", "http://bob:s3cretPW@host/x.tar");
    for (const char *command : {"pending", "resume", "inventory"}) {
        AgentRun shown = agent({"--device-root", device, command, "--json"});
        EXPECT_THAT(shown.out, HasSubstr("bob:***@host")) << command;
        EXPECT_THAT(shown.out, Not(HasSubstr("s3cretPW"))) << command;
    }
}

TEST_F(OutcomeOutput, EepromAndInventoryJsonHoldWhatTheTextShowsAndNoFillAsAValue) {
    const std::vector<std::pair<std::string, std::string>> labels = {
        {"stationAddress", "station address"},   {"serialNumber", "serial number"},
        {"securityKey", "security key"},         {"hardwareRevision", "hardware revision"},
        {"activeChecksum", "active checksum"},   {"fullChecksum", "full checksum"}};
    const struct {
        const char *family;
        std::vector<std::string> notStored;
    } cases[] = {
        {"rhine", {}},
        {"jmicron",
         {"stationAddress", "serialNumber", "hardwareRevision", "activeChecksum", "fullChecksum"}},
        {"realtek",
         {"stationAddress", "serialNumber", "securityKey", "hardwareRevision", "activeChecksum",
          "fullChecksum"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.family);
        support::removeTree(device);
        ASSERT_EQ(agent({"sim-init", "--nic", c.family, device}).exitCode, 0);
        auto isStored = [&c](const std::string &key) {
            return std::find(c.notStored.begin(), c.notStored.end(), key) == c.notStored.end();
        };
        std::vector<std::string> base = {"--device-root", device, "--log-level", "1"};
        auto run = [&](std::vector<std::string> words) {
            words.insert(words.begin(), base.begin(), base.end());
            return agent(words);
        };

        AgentRun show = run({"eeprom", "show"});
        AgentRun showJson = run({"eeprom", "show", "--json"});
        ASSERT_EQ(showJson.exitCode, 0) << showJson.err;
        Json eeprom = parsed(showJson);
        char ioBase[16];
        std::snprintf(ioBase, sizeof ioBase, "%#x", eeprom["controller"]["ioBase"].get<unsigned>());
        EXPECT_EQ(eeprom["controller"]["family"], c.family);
        EXPECT_THAT(show.out, HasSubstr("controller: " +
                                        eeprom["controller"]["name"].get<std::string>() + " at " +
                                        ioBase + "\n"));
        EXPECT_EQ(eeprom["values"].size(), labels.size());
        for (const auto &[key, label] : labels) {
            Json &value = eeprom["values"][key];
            EXPECT_EQ(value["stored"], isStored(key)) << key;
            std::string line = label + ": ";
            if (value["stored"] == true) {
                line += value["value"].get<std::string>();
                if (value.contains("valid")) {
                    line += value["valid"] == true ? " valid" : " invalid";
                }
            } else {
                EXPECT_EQ(value["value"], nullptr) << key;
                line += "not stored by this controller";
            }
            EXPECT_THAT(show.out, HasSubstr(line + "\n"));
        }

        // Every field of the document, in its order; the EEPROM's values
        // the family does not store are the summary's "not stored".
        AgentRun document = run({"inventory", "--xml"});
        ASSERT_EQ(document.exitCode, 0) << document.err;
        AgentRun summary = run({"inventory"});
        AgentRun inventoryJson = run({"inventory", "--json"});
        ASSERT_EQ(inventoryJson.exitCode, 0) << inventoryJson.err;
        OrderedJson inventory = OrderedJson::parse(inventoryJson.out, nullptr, false);
        ASSERT_FALSE(inventory.is_discarded()) << inventoryJson.out;
        std::vector<std::string> fromJson;
        jsonLeaves("inventory", inventory, &fromJson);
        std::vector<std::string> fromDocument = xmlLeaves(document.out);
        for (const auto &[key, label] : {std::pair<std::string, std::string>{"serialNumber",
                                                                              "Serial number   "},
                                         {"securityKey", "Security key    "}}) {
            OrderedJson &value = inventory["device"][key];
            EXPECT_EQ(value["stored"], isStored(key)) << key;
            if (value["stored"] == false) {
                EXPECT_EQ(value["value"], nullptr) << key;
                EXPECT_THAT(summary.out, HasSubstr(label + "not stored by this controller\n"));
                fromDocument.erase(std::remove_if(fromDocument.begin(), fromDocument.end(),
                                                  [&key = key](const std::string &leaf) {
                                                      return leaf.rfind(key + "=", 0) == 0;
                                                  }),
                                   fromDocument.end());
            }
        }
        EXPECT_EQ(fromJson, fromDocument);
        // The device, four interfaces and three media, not an empty match.
        EXPECT_GT(fromJson.size(), 100u);
        EXPECT_EQ(inventory["device"]["biosSize"].type(), OrderedJson::value_t::number_unsigned);
    }
}

TEST_F(OutcomeOutput, NetworkJsonHoldsEveryFieldOfTheDocument) {
    initDevice();
    AgentRun xml = agent({"--device-root", device, "network"});
    Json json = parsed(agent({"--device-root", device, "network", "--json"}));
    ASSERT_EQ(xml.exitCode, 0) << xml.err;
    std::vector<std::string> sections;
    for (const Json &net : json["networkInterfaces"]) {
        std::string section = net["section"];
        sections.push_back(section);
        size_t start = xml.out.find("<section>" + section + "</section>");
        ASSERT_NE(start, std::string::npos) << section;
        std::string element =
            xml.out.substr(start, xml.out.find("</networkInterface>", start) - start);
        for (const auto &[name, value] : net.items()) {
            if (!value.is_array()) {
                std::string text = value.is_string() ? value.get<std::string>() : value.dump();
                EXPECT_THAT(element, HasSubstr("<" + name + ">" + text + "</" + name + ">"))
                    << section << " " << name;
                continue;
            }
            // A list's entries in order, each an element of its own.
            std::string entry =
                name == "dnsSuffixes" ? "dnsSuffix" : name.substr(0, name.size() - 1);
            std::string entries;
            for (size_t at = element.find("<" + entry + ">"); at != std::string::npos;
                 at = element.find("<" + entry + ">", at + 1)) {
                entries += element.substr(at, element.find('\n', at) - at);
            }
            std::string expected;
            for (const Json &text : value) {
                expected += "<" + entry + ">" + text.get<std::string>() + "</" + entry + ">";
            }
            EXPECT_EQ(entries, expected) << section << " " << name;
        }
    }
    EXPECT_THAT(sections, ElementsAre("Network-eth0", "Network-eth1", "Network-wlan0",
                                      "Network-ppp0"));
    EXPECT_EQ(json["networkInterfaces"][0]["linkSpeed"], 100);
    EXPECT_EQ(json["networkInterfaces"][0]["dnsServers"],
              Json::array({"192.0.2.53", "192.0.2.54"}));
}

TEST_F(OutcomeOutput, PendingAndResumeJsonFollowACommandAcrossTheReboot) {
    initDevice();
    Json none = parsed(agent({"--device-root", device, "pending", "--json"}));
    EXPECT_EQ(none, (Json{{"command", nullptr}, {"response", nullptr}}));

    AgentRun run = agent({"--device-root", device, "--reboot-after", "run", "--json",
                          execute("exit 3")});
    Json outcome = parsed(run);
    EXPECT_THAT(run.err, HasSubstr("rebooting the device"));
    AgentRun pendingText = agent({"--device-root", device, "pending"});
    Json pending = parsed(agent({"--device-root", device, "pending", "--json"}));
    EXPECT_THAT(pendingText.out,
                HasSubstr("saved command: " + pending["command"].get<std::string>() + "\n"));
    EXPECT_THAT(pendingText.out,
                HasSubstr("saved response: " + pending["response"].get<std::string>() + "\n"));

    Json resumed = parsed(agent({"--device-root", device, "resume", "--json"}));
    EXPECT_EQ(resumed["resumed"], "outcome");
    EXPECT_EQ(resumed["keptOutcome"], pending["response"]);
    EXPECT_EQ(resumed["outcome"]["commandExitCode"], 768);
    EXPECT_EQ(resumed["outcome"]["exitStatus"], 3);
    EXPECT_EQ(resumed["outcome"]["response"], outcome["response"]);
    EXPECT_EQ(parsed(agent({"--device-root", device, "resume", "--json"})),
              (Json{{"resumed", nullptr}, {"outcome", nullptr}, {"keptOutcome", nullptr}}));

    // A command the reboot interrupted runs again.
    std::string error;
    std::string testRoot = agent::deviceRoot();
    agent::setDeviceRoot(device);
    ASSERT_TRUE(agent::registrySet("/tmp/system.conf", "IxoSettings", "PendingCommandXml",
                                   "<command name=\"deleteFile\"><parameters></parameters>"
                                   "</command>",
                                   &error))
        << error;
    agent::setDeviceRoot(testRoot);
    AgentRun again = agent({"--device-root", device, "resume", "--json"});
    EXPECT_EQ(again.exitCode, 1);
    resumed = parsed(again);
    EXPECT_EQ(resumed["resumed"], "command");
    EXPECT_EQ(resumed["outcome"]["reasons"], Json::array({"Missing parameter 'file'"}));
}

}  // namespace
