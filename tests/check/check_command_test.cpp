// Tests of qelhost check in a scratch working folder: the library's files
// read with the library's messages, every value quoted and the defaults
// named, the password never shown, the credentials tried without an order,
// and the exit decision.
#include "tools/qelhost/check_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/server_loopback.h"

namespace qel {
namespace {

using test::httpResponse;
using test::LoopbackServer;
using test::ScratchDir;

void writeFile(const char* name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

std::string configFor(const std::string& url, const std::string& password) {
  return "<endpoint><username>kasse</username><password>" + password + "</password><url>" + url +
         "</url></endpoint><compatibility><oldkasse>1</oldkasse><oldkasseprefix>12</oldkasseprefix></compatibility>";
}

struct CheckRun {
  bool passed;
  std::string output;
};

CheckRun runCheck() {
  std::ostringstream out;
  const bool passed = qelhost::runCheck(out);
  return {passed, out.str()};
}

std::string urlOf(const LoopbackServer& server) {
  const std::wstring wide = server.url();
  return std::string(wide.begin(), wide.end());
}

TEST(CheckCommandTest, ReachableServerPassesAndShowsTheValuesWithoutThePassword) {
  LoopbackServer server(httpResponse(200, "<ok/>"));
  ScratchDir dir;
  writeFile("QelConnect.xml", configFor(urlOf(server), "s3cr\xC3\xA9t"));
  writeFile("Sales.ini", "[Kasse]\nTerminalID=4711\n");

  const CheckRun run = runCheck();
  EXPECT_TRUE(run.passed) << run.output;
  EXPECT_EQ(run.output.find("s3cr"), std::string::npos) << run.output;
  for (const std::string& expected : std::vector<std::string>{
           "passed      read QelConnect.xml\n", "username        'kasse'\n", "password        ********\n",
           "url             '" + urlOf(server) + "'\n", "oldkasse        '1'\n", "oldkasseprefix  '12'\n",
           "certSubject     (the default: none)\n", "TerminalID      '4711'\n", "passed      connect ",
           "not needed  TLS handshake\n", "passed      credentials           not refused: HTTP status 200 ",
           "All steps passed"}) {
    EXPECT_NE(run.output.find(expected), std::string::npos) << expected << " missing in:\n" << run.output;
  }
  // The one request: a GET with the credentials as a sale sends them.
  const std::vector<test::ReceivedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].header("Authorization"), "Basic a2Fzc2U6czNjcsOpdA==");
}

// Defaults are named whether the element is missing or gives the default,
// and quotes show blanks at the ends of a value.
TEST(CheckCommandTest, ValuesAreQuotedAndDefaultsNamed) {
  ScratchDir dir;
  writeFile("QelConnect.xml",
            "<endpoint><url>http://127.0.0.1:1/sap/kasse </url><username></username></endpoint>"
            "<compatibility><oldkasse>0</oldkasse><oldkasseprefix>0</oldkasseprefix></compatibility>");
  writeFile("Sales.ini", "[Kasse]\nTerminal=4711\n");
  const CheckRun run = runCheck();
  for (const std::string& expected : std::vector<std::string>{
           "username        '' (the default: empty)\n", "password        '' (the default: empty)\n",
           "url             'http://127.0.0.1:1/sap/kasse '\n",
           "caFile          (the default: the system's certificate store)\n", "oldkasse        '0' (the default)\n",
           "oldkasseprefix  '0' (the default)\n",
           "TerminalID      '16213' (the default: Sales.ini gives no TerminalID)\n",
           "not run     credentials           needs a connection\n"}) {
    EXPECT_NE(run.output.find(expected), std::string::npos) << expected << " missing in:\n" << run.output;
  }
}

// A file saved in the ANSI code page is read in it, and check says so.
TEST(CheckCommandTest, FileThatIsNotUtf8IsReadInTheAnsiCodePageWithANote) {
  const char kNote[] =
      "passed      read QelConnect.xml\nnote        read QelConnect.xml   the file is not UTF-8: its text was read in "
      "the ANSI code page\n                username        'J\xC3\xBCrgen'\n";
  for (const char* username : {"J\xFCrgen", "J\xC3\xBCrgen"}) {
    SCOPED_TRACE(username);
    ScratchDir dir;
    writeFile("QelConnect.xml",
              "<endpoint><username>" + std::string(username) + "</username><url>http://127.0.0.1:1/</url></endpoint>");
    const CheckRun run = runCheck();
    EXPECT_EQ(run.output.find(kNote) != std::string::npos, username[1] == '\xFC') << run.output;
    EXPECT_NE(run.output.find("username        'J\xC3\xBCrgen'\n"), std::string::npos) << run.output;
  }
}

// The url is shown as a transfer reads it, without its user information.
TEST(CheckCommandTest, UrlIsShownWithoutUserInformation) {
  const struct {
    const char* configured;
    const char* shown;
  } cases[] = {
      {"http://kasse:geheim@127.0.0.1:1/sap/kasse", "http://127.0.0.1:1/sap/kasse"},
      {"http://geheim@127.0.0.1:1/", "http://127.0.0.1:1/"},
      {"kasse:geheim@127.0.0.1:1/sap?back=http://x", "127.0.0.1:1/sap?back=http://x"},
      {"http://kasse:ge@heim@127.0.0.1:1/", "127.0.0.1:1/"},
      {"HTTP://Kasse.invalid:1/a?b=kasse@heim#c", "HTTP://Kasse.invalid:1/a?b=kasse@heim#c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    ScratchDir dir;
    writeFile("QelConnect.xml", "<endpoint><url>" + std::string(c.configured) + "</url></endpoint>");
    const CheckRun run = runCheck();
    EXPECT_NE(run.output.find("url             '" + std::string(c.shown) + "'\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("geheim"), std::string::npos) << run.output;
  }
}

// Only 401 and 403 count as refused credentials: a 404 or 500 to the GET
// says nothing about them.
TEST(CheckCommandTest, CredentialsAreJudgedOnlyOnTheirRefusal) {
  const struct {
    int status;
    bool passed;
    std::string line;
  } cases[] = {
      {401, false,
       "FAILED      credentials           refused: HTTP status 401 to a GET of url with them; a sale would fail with "
       "\"Unexpected HTTP Status code 401...\"\n"},
      {403, false, "FAILED      credentials           refused: HTTP status 403 "},
      {404, true, "passed      credentials           not refused: HTTP status 404 "},
      {500, true, "passed      credentials           not refused: HTTP status 500 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    LoopbackServer server(httpResponse(c.status, "<no/>", "text/html"));
    ScratchDir dir;
    writeFile("QelConnect.xml", configFor(urlOf(server), "falsch"));
    const CheckRun run = runCheck();
    EXPECT_EQ(run.passed, c.passed) << run.output;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
  }
}

TEST(CheckCommandTest, FilesThatASaleWouldRefuseFailWithTheLibrarysMessage) {
  struct Case {
    const char* name;
    const char* config;  // nullptr: no file
    std::string message;
  };
  const Case cases[] = {
      {"missing", nullptr,
       "FAILED      read QelConnect.xml   Could not load configuration file 'QelConnect.xml'. It must be installed "
       "in the folder [pathto]/Quendal/Sales/\n"},
      {"mismatched tag", "<endpoint><url>x</uri></endpoint>",
       "FAILED      read QelConnect.xml   Parsing error in configuration file 'QelConnect.xml'.\n"},
      {"empty", "",
       "FAILED      read QelConnect.xml   Unknown error in configuration file 'QelConnect.xml'. "
       "tinyxml2::XML_ERROR-Code: "
       "15\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.config != nullptr) writeFile("QelConnect.xml", c.config);
    const CheckRun run = runCheck();
    EXPECT_FALSE(run.passed);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // Without a configuration there is no address to try.
    EXPECT_NE(run.output.find("not run     resolve host          needs QelConnect.xml\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("TerminalID      '16213' (the default: no Sales.ini here)\n"), std::string::npos)
        << run.output;
  }
}

// A Sales.ini that is there but cannot be read fails its step with the
// message a sale would stop with, instead of showing the default; a folder
// in its place is no file and gives the default.
TEST(CheckCommandTest, SalesIniThatASaleWouldRefuseFailsItsStep) {
  LoopbackServer server(httpResponse(200, "<ok/>"));
  ScratchDir dir;
  writeFile("QelConnect.xml", configFor(urlOf(server), "geheim"));
  writeFile("Sales.ini", "TerminalID=4711\r\n");
  std::filesystem::resize_file("Sales.ini", std::uintmax_t{1} << 30);
  CheckRun run = runCheck();
  EXPECT_FALSE(run.passed);
  EXPECT_NE(run.output.find("FAILED      read Sales.ini        File 'Sales.ini' exceeds 64 MiB\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("TerminalID "), std::string::npos) << run.output;

  std::filesystem::remove("Sales.ini");
  std::filesystem::create_directory("Sales.ini");
  run = runCheck();
  EXPECT_TRUE(run.passed) << run.output;
  EXPECT_NE(run.output.find("TerminalID      '16213' (the default: no Sales.ini here)\n"), std::string::npos)
      << run.output;
}

TEST(CheckCommandTest, UnreachableServerFailsWithTheOperatorsMessage) {
  ScratchDir dir;
  writeFile("QelConnect.xml", configFor("http://127.0.0.1:1/sap/kasse", ""));
  const CheckRun run = runCheck();
  EXPECT_FALSE(run.passed);
  EXPECT_NE(run.output.find("password        '' (the default: empty)\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("FAILED      connect               Couldn't connect to server: "), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("A step failed"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace qel
