// Tests of HttpClient against a scripted HTTP server on 127.0.0.1.
#include "transport/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/socket.h"
#include "platform/platform.h"
#include "tests/support/server_loopback.h"
#include "tests/transport/vub_failure.h"

namespace qel {
namespace {

using test::httpResponse;
using test::LoopbackServer;
using test::ReceivedRequest;
using test::ServerConnection;
using test::vubFailure;

std::wstring curlText(CURLcode code) { return platform::ansiToWide(curl_easy_strerror(code)); }

// The flag that globalInit sets lives as long as the module, so the check
// runs in a fresh process of its own (a "threadsafe" death test re-executes
// the test program instead of forking it) where nothing has initialised yet.
TEST(HttpClientBeforeInit, PostWithoutGlobalInitFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HttpClient client;
        try {
          client.postForBytes(L"http://127.0.0.1:1/", "x");
        } catch (const VubException& e) {
          const bool expected = e.message() == L"Curl is not initialized. Call globalInit() first." && e.code() == 0;
          std::exit(expected ? 0 : 1);
        }
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { HttpClient::globalInit(); }

  static std::string post(const LoopbackServer& server, const char* body = "<a/>") {
    HttpClient client;
    client.setCredentials(L"user", L"pass");
    client.addHeader(L"Content-Type", L"application/soap+xml");
    return client.postForBytes(server.url(), body);
  }
};

TEST_F(HttpClientTest, AcceptsStatus200And201) {
  for (int status : {200, 201}) {
    LoopbackServer server(httpResponse(status, "<ok>\xC3\xBC</ok>"));
    EXPECT_EQ(post(server), "<ok>\xC3\xBC</ok>") << status;
  }
}

TEST_F(HttpClientTest, EmptyBodyOf200IsEmpty) {
  LoopbackServer server(httpResponse(200, ""));
  EXPECT_EQ(post(server), "");
}

TEST_F(HttpClientTest, OtherStatusCodesFailWithTheBodyAppended) {
  struct Case {
    std::string response;
    std::wstring message;
  };
  const Case cases[] = {
      {httpResponse(204, ""), L"Unexpected HTTP Status code 204"},
      // Redirections are never followed: the target would see the
      // credentials and the sale.
      {"HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 5\r\n"
       "Connection: close\r\n\r\nmoved",
       L"Unexpected HTTP Status code 302moved"},
      {httpResponse(500, "<?xml version=\"1.0\"?><env:Fault>Kaputt \xC3\xA4</env:Fault>"),
       L"Unexpected HTTP Status code 500<?xml version=\"1.0\"?><env:Fault>Kaputt \u00E4</env:Fault>"},
      {httpResponse(404, "nicht da"), L"Unexpected HTTP Status code 404nicht da"},
  };
  for (const Case& c : cases) {
    LoopbackServer server(c.response);
    const VubException e = vubFailure([&] { post(server); });
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.code(), 0);
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

// The whole request, byte for byte: one POST with the credentials as given
// (empty ones too), the added header and the body as it is.
TEST_F(HttpClientTest, SendsExactlyTheRequestAsked) {
  const struct {
    const char* name;
    std::optional<std::pair<std::wstring, std::wstring>> credentials;
    std::string body;
    std::string authorization;  // the header line, if any
  } rows[] = {
      // Base64 of the UTF-8 bytes of "kässe:päss:wort".
      {"credentials beyond ASCII", std::make_pair(L"k\u00E4sse", L"p\u00E4ss:wort"), "<a>\xC3\xBC\xE2\x82\xAC</a>",
       "Authorization: Basic a8Okc3NlOnDDpHNzOndvcnQ=\r\n"},
      {"empty credentials", std::make_pair(L"", L""), "x", "Authorization: Basic Og==\r\n"},
      {"no credentials", std::nullopt, "x", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoopbackServer server(httpResponse(200, "ok"));
    HttpClient client;
    if (row.credentials) client.setCredentials(row.credentials->first, row.credentials->second);
    client.addHeader(L"Content-Type", L"application/soap+xml");
    client.postForBytes(server.url(), row.body.c_str());

    const std::vector<ReceivedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].head, "POST /sap/kasse HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                    "\r\n" + row.authorization +
                                    "Accept: */*\r\nContent-Type: application/soap+xml\r\nContent-Length: " +
                                    std::to_string(row.body.size()) + "\r\n\r\n");
    EXPECT_EQ(requests[0].body, row.body);
  }
}

// Every successful post ends with libcurl's global clean-up; the next one
// relies on libcurl initialising itself again.
TEST_F(HttpClientTest, SecondPostAfterSuccessWorks) {
  LoopbackServer server(httpResponse(200, "again"));
  EXPECT_EQ(post(server), "again");
  HttpClient::globalInit();
  EXPECT_EQ(post(server), "again");
  EXPECT_EQ(server.requests().size(), 2u);
}

// A server that would keep the connection for another request: each post
// still closes its own when it is done, and the next comes on a new one, so
// that nothing of one transfer is left for the next.
TEST_F(HttpClientTest, EachPostClosesItsConnectionWhenDone) {
  std::uint16_t port = 0;
  const kit::Socket listener = kit::listenOnLoopback(port);
  std::vector<std::string> seen;  // per connection: what came after the answer
  std::thread server([&] {
    for (int i = 0; i < 2; ++i) {
      if (!kit::waitReadable(listener, 5000)) return;
      const kit::Socket connection = kit::acceptConnection(listener);
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\nx") == std::string::npos && kit::waitReadable(connection, 5000)) {
        const long got = kit::receiveSome(connection, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      kit::sendAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nkept");
      // The client's close arrives as the end of the stream; a request sent
      // on the same connection would arrive as bytes.
      std::string after = "open";
      if (kit::waitReadable(connection, 5000)) {
        const long got = kit::receiveSome(connection, buffer, sizeof buffer);
        after = got == 0 ? "closed" : std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
      }
      seen.push_back(after);
    }
  });
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(port) + L"/";
  for (int i = 0; i < 2; ++i) {
    HttpClient client;
    EXPECT_EQ(client.postForBytes(url, "x"), "kept");
    HttpClient::globalInit();
  }
  server.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"closed", "closed"}));
}

TEST_F(HttpClientTest, ConnectionRefusedGivesLibcurlsTextAndCode) {
  HttpClient client;
  const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(test::unusedLoopbackPort()) + L"/";
  const VubException e = vubFailure([&] { client.postForBytes(url, "x"); });
  EXPECT_EQ(e.code(), CURLE_COULDNT_CONNECT);
  EXPECT_EQ(e.message().rfind(curlText(CURLE_COULDNT_CONNECT) + L": ", 0), 0u) << e.message();
}

TEST_F(HttpClientTest, UrlIsUsedAsWrittenAndFailsOnlyWhenSent) {
  HttpClient client;
  const VubException e = vubFailure([&] { client.postForBytes(L"htp:/kasse", "x"); });
  EXPECT_EQ(e.code(), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(e.message().rfind(curlText(CURLE_UNSUPPORTED_PROTOCOL) + L": ", 0), 0u) << e.message();
}

// The one slow test: the whole transfer is bounded by six seconds.
TEST_F(HttpClientTest, ServerThatNeverAnswersTimesOutAfterSixSeconds) {
  LoopbackServer server([](const ReceivedRequest&, ServerConnection& connection) { connection.holdUntilStopped(); });
  const auto start = std::chrono::steady_clock::now();
  const VubException e = vubFailure([&] { post(server); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(e.code(), CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(e.message().rfind(curlText(CURLE_OPERATION_TIMEDOUT) + L": ", 0), 0u) << e.message();
  EXPECT_GT(e.message().size(), curlText(CURLE_OPERATION_TIMEDOUT).size() + 2) << "error buffer is empty";
  EXPECT_GE(elapsed, std::chrono::milliseconds(5900));
  EXPECT_LT(elapsed, std::chrono::seconds(9));
}

TEST_F(HttpClientTest, ResponseIsLimitedToEightMebibytes) {
  const std::string limit(HttpClient::kMaxResponseBytes, 'x');
  {
    LoopbackServer server(httpResponse(200, limit, "text/plain"));
    EXPECT_EQ(post(server).size(), HttpClient::kMaxResponseBytes);
  }
  {
    LoopbackServer server(httpResponse(200, limit + "y", "text/plain"));
    const VubException e = vubFailure([&] { post(server); });
    EXPECT_EQ(e.message(), L"Response of SAP Kasse exceeds 8 MiB");
    EXPECT_EQ(e.code(), 0);
  }
}

// The limit also holds when the server does not announce a length.
TEST_F(HttpClientTest, ResponseWithoutLengthIsLimitedToo) {
  LoopbackServer server([](const ReceivedRequest&, ServerConnection& connection) {
    connection.send("HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n");
    const std::string block(1024 * 1024, 'z');
    for (int i = 0; i < 9 && connection.send(block); ++i) {
    }
  });
  const VubException e = vubFailure([&] { post(server); });
  EXPECT_EQ(e.message(), L"Response of SAP Kasse exceeds 8 MiB");
}

// A character split between two network reads must still arrive whole.
TEST_F(HttpClientTest, Utf8CharacterSplitBetweenReadsArrivesWhole) {
  const std::string body = "Ung\xC3\xBCltige Belegnummer";
  LoopbackServer server([&](const ReceivedRequest&, ServerConnection& connection) {
    const std::string response = httpResponse(200, body, "text/plain");
    const std::size_t split = response.size() - body.size() + 4;  // after the 0xC3
    connection.send(response.substr(0, split));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    connection.send(response.substr(split));
  });
  EXPECT_EQ(post(server), body);
}

// A body that is not UTF-8 is returned as it arrived, and shown in a
// message read with the ANSI code page (Windows-1252 here).
TEST_F(HttpClientTest, BodyThatIsNotUtf8IsReadAsAnsi) {
  {
    LoopbackServer server(httpResponse(200, "Ung\xFCltig \x80", "text/plain"));
    EXPECT_EQ(post(server), "Ung\xFCltig \x80");
  }
  {
    LoopbackServer server(httpResponse(500, "Ung\xFCltig", "text/plain"));
    EXPECT_EQ(vubFailure([&] { post(server); }).message(), L"Unexpected HTTP Status code 500Ung\u00FCltig");
  }
}

}  // namespace
}  // namespace qel
