// Tests of qelhost check in a scratch working folder, each comparing the
// whole output: the library's files read with the library's messages, every
// value quoted and the defaults named, the mistakes a sale forgives warned
// of, the password never shown, the credentials tried without an order, and
// the exit decision.
#include "tools/qelhost/check_command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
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

std::string urlOf(const LoopbackServer& server) {
  const std::wstring wide = server.url();
  return std::string(wide.begin(), wide.end());
}

struct CheckRun {
  bool passed;
  std::string output;
};

// The output with what changes from run to run named: the folder, the
// server's port, and the milliseconds in libcurl's texts.
CheckRun runCheck(const std::string& port = "") {
  std::ostringstream out;
  const bool passed = qelhost::runCheck(out);
  std::string text = out.str();
  const std::string folder = std::filesystem::current_path().u8string();
  for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "FOLDER");
  if (!port.empty()) text = std::regex_replace(text, std::regex("\\b" + port + "\\b"), "PORT");
  return {passed, std::regex_replace(text, std::regex("after [0-9]+ ms"), "after N ms")};
}

std::string portOf(const LoopbackServer& server) {
  const std::string url = urlOf(server);
  const std::size_t colon = url.rfind(':');
  return url.substr(colon + 1, url.find('/', colon) - colon - 1);
}

constexpr char kHeader[] =
    "Checking QelConnect's files in FOLDER and the connection to the cash register\n"
    "passed      read QelConnect.xml\n";
constexpr char kClosedPort[] =
    "passed      resolve host          127.0.0.1\n"
    "FAILED      connect               Couldn't connect to server: Failed to connect to 127.0.0.1 port 1 after N ms: "
    "Couldn't connect to server\n"
    "not needed  TLS handshake\n"
    "not run     credentials           needs a connection\n"
    "A step failed: a sale from this workstation would fail with the message above.\n";
constexpr char kNoConfig[] =
    "not run     resolve host          needs QelConnect.xml\n"
    "not run     connect               needs QelConnect.xml\n"
    "not run     TLS handshake         needs QelConnect.xml\n"
    "not run     credentials           needs QelConnect.xml\n"
    "A step failed: a sale from this workstation would fail with the message above.\n";
// The values of a QelConnect.xml that holds only a url, around it.
constexpr char kNoCredentials[] =
    "                username        '' (the default: empty)\n"
    "                password        '' (the default: empty)\n";
constexpr char kDefaultValues[] =
    "                caFile          (the default: the system's certificate store)\n"
    "                certSubject     (the default: none)\n"
    "                oldkasse        0 (the default)\n"
    "                oldkasseprefix  0 (the default)\n"
    "                trace           0 (the default)\n"
    "                traceBodies     0 (the default)\n";
constexpr char kClosedHttpsPort[] =
    "passed      resolve host          127.0.0.1\n"
    "FAILED      connect               Couldn't connect to server: Failed to connect to 127.0.0.1 port 1 after N ms: "
    "Couldn't connect to server\n"
    "not run     TLS handshake\n"
    "not run     credentials           needs a connection\n"
    "A step failed: a sale from this workstation would fail with the message above.\n";
constexpr char kDefaultTerminal[] =
    "passed      read Sales.ini\n"
    "                TerminalID      '16213' (the default: no Sales.ini here)\n"
    "warning     Sales.ini             no Sales.ini in this folder: every sale goes out as the default terminal "
    "16213\n";

TEST(CheckCommandTest, ReachableServerPassesAndShowsTheValuesWithoutThePassword) {
  LoopbackServer server(httpResponse(200, "<ok/>"));
  ScratchDir dir;
  writeFile("QelConnect.xml", configFor(urlOf(server), "s3cr\xC3\xA9t"));
  writeFile("Sales.ini", "[Kasse]\nTerminalID=4711\n");

  const CheckRun run = runCheck(portOf(server));
  EXPECT_TRUE(run.passed);
  EXPECT_EQ(run.output,
            std::string(kHeader) +
                "                username        'kasse'\n"
                "                password        ********\n"
                "                url             'http://127.0.0.1:PORT/sap/kasse'\n"
                "                caFile          (the default: the system's certificate store)\n"
                "                certSubject     (the default: none)\n"
                "                oldkasse        '1'\n"
                "                oldkasseprefix  '12'\n"
                "                trace           0 (the default)\n"
                "                traceBodies     0 (the default)\n"
                "passed      read Sales.ini\n"
                "                TerminalID      '4711'\n"
                "passed      resolve host          127.0.0.1\n"
                "passed      connect               127.0.0.1 port PORT\n"
                "not needed  TLS handshake\n"
                "passed      credentials           not refused: HTTP status 200 to a GET of url with them (401 or "
                "403 would mean refused); nothing was booked\n"
                "All steps passed: the cash register can be reached and did not refuse the credentials. No order was "
                "sent, so whether the path in url leads to the sales service only a test sale shows.\n");
  // The one request: a GET with the credentials as a sale sends them.
  const std::vector<test::ReceivedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].header("Authorization"), "Basic a2Fzc2U6czNjcsOpdA==");
}

// What QelConnect.xml and Sales.ini hold, shown as read against a closed
// port: defaults named whether the element is missing or gives the default,
// quotes around values, control characters escaped, the url without its user
// information, a protected password, and every mistake a sale forgives
// warned of on its line.
TEST(CheckCommandTest, ShowsTheFilesAsReadAndWarnsOfTheirMistakes) {
  const struct {
    const char* name;
    std::string config;
    const char* salesIni;  // nullptr: no file
    std::string shown;
  } cases[] = {
      {"defaults",
       "<endpoint><url>http://127.0.0.1:1/sap/kasse </url><username></username></endpoint>"
       "<compatibility><oldkasse>0</oldkasse><oldkasseprefix>0</oldkasseprefix></compatibility>",
       "[Kasse]\nTerminal=4711\n",
       "                username        '' (the default: empty)\n"
       "                password        '' (the default: empty)\n"
       "                url             'http://127.0.0.1:1/sap/kasse '\n"
       "                caFile          (the default: the system's certificate store)\n"
       "                certSubject     (the default: none)\n"
       "                oldkasse        '0' (the default)\n"
       "                oldkasseprefix  '0' (the default)\n"
       "                trace           0 (the default)\n"
       "                traceBodies     0 (the default)\n"
       "passed      read Sales.ini\n"
       "                TerminalID      '16213' (the default: Sales.ini gives no TerminalID)\n"
       "warning     Sales.ini             no TerminalID in Sales.ini: every sale goes out as the default terminal "
       "16213\n"},
      {"misspelt key, control characters, user information",
       "<endpoint>\n<url>https://kasse:geheim@127.0.0.1:1/\x1b[2J</url>\n<username>k\x07\xC2\x9B</username>"
       "<caFile>ca.pem</caFile><certSubject/></endpoint>\n"
       "<compatibility><oldkasse>yes\x01</oldkasse><oldkasseprefix>-7x</oldkasseprefix></compatibility>"
       "<diagnostics><trace>1</trace><traceBodies>1</traceBodies></diagnostics>",
       "[Kasse]\r\nTerminalId=4711\r\n TerminalID =4712\r\n",
       "                username        'k\\x07\\x9b'\n"
       "                password        '' (the default: empty)\n"
       "                url             '127.0.0.1:1/\\x1b[2J'\n"
       "                caFile          'ca.pem'\n"
       "                certSubject     ''\n"
       "                oldkasse        'yes\\x01' (read as 0, the default)\n"
       "                oldkasseprefix  '-7x' (read as -7)\n"
       "                trace           '1' (QelConnect.trace is written)\n"
       "                traceBodies     '1' (with the bodies)\n"
       "warning     QelConnect.xml        line 2: <url> holds a user name or password before an '@', which is never "
       "sent: the cash register gets <username> and <password>\n"
       "warning     QelConnect.xml        line 4: <oldkasse> 'yes\\x01' is neither 0 nor 1: read as 0\n"
       "warning     QelConnect.xml        line 4: <oldkasseprefix> '-7x' is read only up to its first non-digit, "
       "as -7\n"
       "passed      read Sales.ini\n"
       "                TerminalID      '16213' (the default: Sales.ini gives no TerminalID)\n"
       "warning     Sales.ini             no TerminalID in Sales.ini: every sale goes out as the default terminal "
       "16213\n"
       "warning     Sales.ini             line 2: TerminalId= is not read: the key is TerminalID, in this letter "
       "case, without blanks\n"
       "warning     Sales.ini             line 3:  TerminalID = is not read: the key is TerminalID, in this letter "
       "case, without blanks\n"},
      {"sections mixed up, no Sales.ini",
       "<endpoint><url>http://0.0.0.0:1/</url><username>k</username><compatibility/></endpoint>\n<compatibility>"
       "<caFile>ca.pem</caFile></compatibility>\n<traceBodies>1</traceBodies>",
       nullptr,
       "                username        'k'\n"
       "                password        '' (the default: empty)\n"
       "                url             'http://0.0.0.0:1/'\n"
       "                caFile          (the default: the system's certificate store)\n"
       "                certSubject     (the default: none)\n"
       "                oldkasse        0 (the default)\n"
       "                oldkasseprefix  0 (the default)\n"
       "                trace           0 (the default)\n"
       "                traceBodies     0 (the default)\n"
       "warning     QelConnect.xml        line 1: element <compatibility> in <endpoint> is ignored: it belongs at "
       "the top level\n"
       "warning     QelConnect.xml        line 1: <url> starts with http://: the user name and password go over "
       "the network unencrypted; use https://\n"
       "warning     QelConnect.xml        line 2: element <caFile> in <compatibility> is ignored: it belongs in "
       "<endpoint>\n"
       "warning     QelConnect.xml        line 3: element <traceBodies> is ignored: it belongs in <diagnostics>\n" +
           std::string(kDefaultTerminal)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    writeFile("QelConnect.xml", c.config);
    if (c.salesIni != nullptr) writeFile("Sales.ini", c.salesIni);
    const CheckRun run = runCheck();
    EXPECT_FALSE(run.passed);
    // What follows depends on the url; the tests below cover it.
    const std::size_t resolve = run.output.rfind('\n', run.output.find(" resolve host")) + 1;
    EXPECT_EQ(run.output.substr(0, resolve), kHeader + c.shown);
  }
}

// A file saved in the ANSI code page is read in it value by value, and check
// says so.
TEST(CheckCommandTest, ValuesThatAreNotUtf8AreReadInTheAnsiCodePageWithANote) {
  for (const char* username : {"J\xFCrgen", "J\xC3\xBCrgen"}) {
    SCOPED_TRACE(username);
    ScratchDir dir;
    writeFile("QelConnect.xml",
              "<endpoint><username>" + std::string(username) + "</username><url>http://127.0.0.1:1/</url></endpoint>");
    const std::string note = username[1] == '\xFC'
                                 ? "note        read QelConnect.xml   the file is not UTF-8 throughout: the values "
                                   "that are not were read in the ANSI code page\n"
                                 : "";
    EXPECT_EQ(runCheck().output, kHeader + note +
                                     "                username        'J\xC3\xBCrgen'\n"
                                     "                password        '' (the default: empty)\n"
                                     "                url             'http://127.0.0.1:1/'\n"
                                     "                caFile          (the default: the system's certificate store)\n"
                                     "                certSubject     (the default: none)\n"
                                     "                oldkasse        0 (the default)\n"
                                     "                oldkasseprefix  0 (the default)\n"
                                     "                trace           0 (the default)\n"
                                     "                traceBodies     0 (the default)\n" +
                                     kDefaultTerminal + kClosedPort);
  }
}

// The url is shown as a transfer reads it, without its user information.
TEST(CheckCommandTest, UrlIsShownWithoutUserInformation) {
  constexpr char kUserInUrl[] =
      "warning     QelConnect.xml        line 1: <url> holds a user name or password before an '@', which is never "
      "sent: the cash register gets <username> and <password>\n";
  const struct {
    const char* configured;
    const char* shown;
    bool warned;
  } cases[] = {
      {"http://kasse:geheim@127.0.0.1:1/sap/kasse", "http://127.0.0.1:1/sap/kasse", true},
      {"http://geheim@127.0.0.1:1/", "http://127.0.0.1:1/", true},
      {"kasse:geheim@127.0.0.1:1/sap?back=http://x", "127.0.0.1:1/sap?back=http://x", true},
      {"http://kasse:ge@heim@127.0.0.1:1/", "127.0.0.1:1/", true},
      {"HTTP://Kasse.invalid:1/a?b=kasse@heim#c", "HTTP://Kasse.invalid:1/a?b=kasse@heim#c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    ScratchDir dir;
    writeFile("QelConnect.xml", "<endpoint><url>" + std::string(c.configured) + "</url></endpoint>");
    const CheckRun run = runCheck();
    // What follows depends on the url; the tests above cover it.
    const std::size_t resolve = run.output.rfind('\n', run.output.find(" resolve host")) + 1;
    EXPECT_EQ(run.output.substr(0, resolve), kHeader + std::string(kNoCredentials) +
                                                 "                url             '" + c.shown + "'\n" +
                                                 kDefaultValues + (c.warned ? kUserInUrl : "") + kDefaultTerminal);
    EXPECT_EQ(run.output.find("geheim"), std::string::npos) << run.output;
  }
}

// Only 401 and 403 count as refused credentials: a 404 or 500 to the GET
// says nothing about them.
TEST(CheckCommandTest, CredentialsAreJudgedOnlyOnTheirRefusal) {
  const struct {
    int status;
    bool passed;
    std::string last;
  } cases[] = {
      {401, false,
       "FAILED      credentials           refused: HTTP status 401 to a GET of url with them; a sale would fail with "
       "\"Unexpected HTTP Status code 401...\"\n"
       "A step failed: a sale from this workstation would fail with the message above.\n"},
      {403, false,
       "FAILED      credentials           refused: HTTP status 403 to a GET of url with them; a sale would fail with "
       "\"Unexpected HTTP Status code 403...\"\n"
       "A step failed: a sale from this workstation would fail with the message above.\n"},
      {404, true,
       "passed      credentials           not refused: HTTP status 404 to a GET of url with them (401 or 403 would "
       "mean refused); nothing was booked\n"
       "All steps passed: the cash register can be reached and did not refuse the credentials. No order was sent, so "
       "whether the path in url leads to the sales service only a test sale shows.\n"},
      {500, true,
       "passed      credentials           not refused: HTTP status 500 to a GET of url with them (401 or 403 would "
       "mean refused); nothing was booked\n"
       "All steps passed: the cash register can be reached and did not refuse the credentials. No order was sent, so "
       "whether the path in url leads to the sales service only a test sale shows.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    LoopbackServer server(httpResponse(c.status, "<no/>", "text/html"));
    ScratchDir dir;
    writeFile("QelConnect.xml", configFor(urlOf(server), "falsch"));
    writeFile("Sales.ini", "TerminalID=1\n");
    const CheckRun run = runCheck(portOf(server));
    EXPECT_EQ(run.passed, c.passed);
    const std::string tail =
        "passed      connect               127.0.0.1 port PORT\nnot needed  TLS handshake\n" + c.last;
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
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
       "Could not load configuration file 'QelConnect.xml'. It must be installed in the folder "
       "[pathto]/Quendal/Sales/"},
      {"mismatched tag", "<endpoint><url>x</uri></endpoint>", "Parsing error in configuration file 'QelConnect.xml'."},
      {"empty", "", "Unknown error in configuration file 'QelConnect.xml'. tinyxml2::XML_ERROR-Code: 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.config != nullptr) writeFile("QelConnect.xml", c.config);
    const CheckRun run = runCheck();
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(run.output,
              "Checking QelConnect's files in FOLDER and the connection to the cash register\n"
              "FAILED      read QelConnect.xml   " +
                  c.message + "\n" + kDefaultTerminal + kNoConfig);
  }
}

// A Sales.ini that is there but cannot be read fails its step with the
// message a sale would stop with, instead of showing the default; a folder
// in its place is no file and gives the default.
TEST(CheckCommandTest, SalesIniThatASaleWouldRefuseFailsItsStep) {
  ScratchDir dir;
  writeFile("QelConnect.xml", "<endpoint><url>https://127.0.0.1:1/</url></endpoint>");
  writeFile("Sales.ini", "TerminalID=4711\r\n");
  std::filesystem::resize_file("Sales.ini", std::uintmax_t{1} << 30);
  const std::string values = kHeader + std::string(kNoCredentials) +
                             "                url             'https://127.0.0.1:1/'\n" + kDefaultValues;
  CheckRun run = runCheck();
  EXPECT_FALSE(run.passed);
  EXPECT_EQ(run.output,
            values + "FAILED      read Sales.ini        File 'Sales.ini' exceeds 64 MiB\n" + kClosedHttpsPort);

  std::filesystem::remove("Sales.ini");
  std::filesystem::create_directory("Sales.ini");
  run = runCheck();
  EXPECT_FALSE(run.passed);
  EXPECT_EQ(run.output, values + kDefaultTerminal + kClosedHttpsPort);
}

}  // namespace
}  // namespace qel
