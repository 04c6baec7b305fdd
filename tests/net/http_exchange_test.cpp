#include "net/http_exchange.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "net/exchange_runner.h"
#include "net/proxy_settings.h"
#include "net/redirect.h"
#include "net/tls_stream.h"
#include "shell/reason_text.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "support/test_proxy.h"
#include "support/tls_test_pki.h"

namespace lumar::net {
namespace {

using test::TestAnswer;

std::string Answer(const std::string& head, const std::string& body) {
    return "HTTP/1.1 " + head + "\r\n\r\n" + body;
}

// Each path asks the test servers for one kind of answer; "/r/N" redirects N times before
// answering with the request line that reached it.
TestAnswer Route(const std::string& request, const std::string& plainUrl) {
    const std::string line = request.substr(0, request.find("\r\n"));
    const std::string path = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
    if (path == "/ok") return {Answer("200 OK\r\nContent-Length: 5", "hello")};
    if (path == "/cut") return {Answer("200 OK\r\nContent-Length: 10", "hello"), false};
    if (path == "/close") return {Answer("200 OK", "hello"), false};  // ends without close-notify
    if (path == "/to-http")
        return {Answer("302 Found\r\nLocation: " + plainUrl + "\r\nContent-Length: 0", "")};
    if (path == "/r/0")
        return {Answer("200 OK\r\nContent-Length: " + std::to_string(line.size()), line)};
    if (path.starts_with("/r/")) {
        const int left = std::stoi(path.substr(3)) - 1;
        return {Answer(std::string(left % 2 ? "303 See Other" : "302 Found") + "\r\nLocation: /r/" +
                           std::to_string(left) + "\r\nContent-Length: 0",
                       "")};
    }
    return {Answer("404 Not Found\r\nContent-Length: 0", "")};
}

class HttpExchangeTest : public ::testing::Test {
  protected:
    const test::TestPki pki;
    const test::TempDir dir;
    const std::string caFile = dir.write("ca.pem", pki.Ca().certificatePem);
    const test::TestCertificate certificate = pki.Leaf({"localhost", "127.0.0.1", "::1"});
    const test::TestHandler routed = [this](const std::string& r) {
        return Route(r, plain.Url("/ok"));
    };
    const test::TestHttpServer plain{routed}, tls{routed, {&certificate}};
};

struct Outcome {
    ExchangeError error;
    std::string reason, body;  // the exchange's reason, or the redirect error, in English
};

Outcome Post(const std::string& url, const ExchangeOptions& options) {
    static const UiStrings english = LoadUiStrings(LUMAR_SOURCE_DIR "/data/lang/en.ini", "");
    const ExchangeRequest request{"POST", ParseHttpUrl(url).Value(), {}, nullptr};
    const FollowedExchange done =
        RunFollowingRedirects(request, [&](const HttpUrl&) { return options; });
    return {done.exchange->Error(),
            ReasonText(done.error ? *done.error : done.exchange->Reason(), english),
            done.exchange->Response().Body()};
}

TEST_F(HttpExchangeTest, ReachesLoopbackServersDirectlyThroughProxiesAndRedirects) {
    const test::TestHttpServer proxy(nullptr, test::ProxyOptions());
    const test::TestHttpServer refusing([](const std::string&) {
        return TestAnswer{Answer("403 Forbidden\r\nContent-Length: 0", "")};
    });
    const std::uint16_t tlsPort = static_cast<std::uint16_t>(tls.Port());
    const std::string viaName = "https://localhost:" + std::to_string(tlsPort) + "/ok";
    ExchangeOptions base;
    base.caFile = caFile;
    base.connectTimeout = base.idleTimeout = std::chrono::seconds(10);
    // `base` with the name resolving to `hosts`, or going through `through` as its proxy.
    const auto resolving = [&](std::vector<std::string> hosts) {
        ExchangeOptions o = base;
        o.lookup = [hosts](const std::string&, std::uint16_t port) {
            std::vector<SocketAddress> out;
            for (const std::string& h : hosts) out.push_back(*NumericAddress(h, port));
            return out;
        };
        return o;
    };
    const auto proxied = [&](const test::TestHttpServer& through) {
        ExchangeOptions o = base;
        o.proxy = {"localhost", static_cast<std::uint16_t>(through.Port()), "Basic dTpw"};
        return o;
    };
    // Answers a byte at a time, each well within the idle time-out, until the client leaves.
    const test::TestHttpServer trickling(
        nullptr, {.raw = [](int fd, const auto&) {
            char request[4096];
            (void)::recv(fd, request, sizeof request, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nX-Slow: ";
            if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
            pollfd closed{fd, POLLIN, 0};
            for (int i = 0; i < 600 && ::poll(&closed, 1, 100) == 0; ++i)
                if (::send(fd, "x", 1, MSG_NOSIGNAL) != 1) return;
        }});
    ExchangeOptions oneSecond = base;
    oneSecond.idleTimeout = std::chrono::seconds(1);
    ExchangeOptions refusedEverywhere = resolving({"127.0.0.1", "::1"});
    refusedEverywhere.connectPort = 1;
    using E = ExchangeError;
    const struct {
        std::string url;
        ExchangeOptions options;
        ExchangeError error;
        std::string reason, body;
    } cases[] = {
        {tls.Url("/cut"), base, E::kBadAnswer, "bad answer: answer cut off", "hello"},
        {tls.Url("/close"), base, E::kBadAnswer, "answer cut off (no TLS close-notify)", "hello"},
        {trickling.Url(), oneSecond, E::kTimeout, "timed out waiting for the answer", ""},
        // The first of two addresses refuses.
        {viaName, resolving({"::1", "127.0.0.1"}), E::kNone, "", "hello"},
        {"http://localhost/ok", refusedEverywhere, E::kConnectFailed,
         "could not connect to [::1]:1: Connection refused", ""},
        {"http://nowhere.invalid/", resolving({}), E::kHostNotFound,
         "host not found: nowhere.invalid", ""},
        // Redirects: a chain turning POST into GET, one too many, and https to http.
        {tls.Url("/r/5"), base, E::kNone, "", "GET /r/0 HTTP/1.1"},
        {tls.Url("/r/6"), base, E::kNone, "more than 5 redirects", ""},
        {tls.Url("/to-http"), base, E::kNone,
         "refused a redirect from https to http: " + plain.Url("/ok"), ""},
        // Through a proxy: plain, tunnelled, and refused.
        {plain.Url("/r/0"), proxied(proxy), E::kNone, "", "POST /r/0 HTTP/1.1"},
        {tls.Url("/ok"), proxied(proxy), E::kNone, "", "hello"},
        {tls.Url("/ok"), proxied(refusing), E::kProxyRefused,
         "proxy refused the tunnel: HTTP 403 Forbidden", ""},
    };
    for (const auto& c : cases) {
        const Outcome out = Post(c.url, c.options);
        EXPECT_EQ(out.error, c.error) << c.url << ": " << out.reason;
        EXPECT_EQ(out.reason + "|" + out.body, c.reason + "|" + c.body) << c.url;
    }
    const std::vector<std::string> heads = proxy.Requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_TRUE(
        heads[1].starts_with("CONNECT 127.0.0.1:" + std::to_string(tlsPort) + " HTTP/1.1\r\n"));
    EXPECT_NE(heads[1].find("\r\nProxy-Authorization: Basic dTpw\r\n"), std::string::npos);
}

TEST_F(HttpExchangeTest, ReadsARefusalThatComesBeforeTheWholeRequest) {
    const test::TestHttpServer refusing(
        [](const std::string&) {
            return TestAnswer{Answer("413 Too Large\r\nContent-Length: 3", "big")};
        },
        {.answerAfterHead = true});
    const std::string image(8 * 1024 * 1024, 'x');
    const RequestBody body = BuildRawBody(image, "image/jpeg").Value();
    HttpExchange exchange({"POST", ParseHttpUrl(refusing.Url()).Value(), {}, &body}, {});
    RunExchange(exchange);
    EXPECT_EQ(exchange.Reason(), lumar::Reason());
    EXPECT_EQ(exchange.Response().Status(), 413);
}

// Credentials stay with the origin they were meant for; 307 and 308 keep the method and body,
// and a request carrying a key is repeated on its own host only.
TEST(Redirect, DecidesTheNextRequest) {
    const RequestBody body = BuildRawBody("x", "").Value();
    ExchangeRequest sent{"POST", ParseHttpUrl("https://a.example/up").Value(), {}, &body};
    sent.headers = {
        {"Authorization", "Bearer k"}, {"Cookie", "c=1"}, {"X-API-Key", "k"}, {"Accept", "*/*"}};
    ExchangeRequest keyed = sent;
    keyed.carriesKey = true;
    keyed.url = ParseHttpUrl("http://a.example/up").Value();
    const struct {
        const ExchangeRequest& sent;
        int status;
        const char* location;
        const char* next;  // method, address, header count and body of the next request
    } cases[] = {
        {sent, 307, "/b", "POST https://a.example/b 4 body"},
        {sent, 308, "https://b.example/c", "POST https://b.example/c 1 body"},
        {sent, 307, "https://a.example:444/c", "POST https://a.example:444/c 1 body"},
        {sent, 303, "/d", "GET https://a.example/d 4"},
        {sent, 302, "http://a.example/b", "none"},  // never from https down to http
        {sent, 304, "/b", "none"},
        {keyed, 308, "https://a.example/c", "POST https://a.example/c 1 body"},
        {keyed, 307, "http://b.example/c", "refused: b.example"},
        {keyed, 303, "http://b.example/c", "GET http://b.example/c 1"},
    };
    for (const auto& c : cases) {
        HttpResponseReader answer;
        answer.Feed("HTTP/1.1 " + std::to_string(c.status) + " X\r\nLocation: " + c.location +
                    "\r\nContent-Length: 0\r\n\r\n");
        const RedirectDecision decision = FollowRedirect(c.sent, answer, {"x-api-key"});
        const std::optional<ExchangeRequest>& next = decision.next;
        EXPECT_EQ(!decision.keyRefusedHost.empty() ? "refused: " + decision.keyRefusedHost
                  : !next                          ? "none"
                          : next->method + " " + next->url.ToString() + " " +
                                std::to_string(next->headers.size()) + (next->body ? " body" : ""),
                  c.next);
    }
}

TEST(ProxySettings, ChoosesAsCurlDoes) {
    const Environment env = {{"https_proxy", "http://user:p%40ss@proxy.lan:3128/"},
                             {"HTTPS_PROXY", "ignored:1"},
                             {"HTTP_PROXY", "ignored:2"},
                             {"no_proxy", "example.org, .corp.lan 10.0.0.0/8,[::1]"}};
    const ProxySettings manual{false, "[fd00::1]", "*"};
    const ProxySettings manualSome{false, "proxy.lan", "intra.lan"};
    const struct {
        const char* url;
        ProxySettings settings;
        const char* proxy;  // "host:port authorization", empty: direct
    } cases[] = {
        {"https://imgur.example/up", {}, "proxy.lan:3128 Basic dXNlcjpwQHNz"},
        {"http://imgur.example/up", {}, ""},  // HTTP_PROXY is never read
        {"https://example.org/", {}, ""},
        {"https://notexample.org/", {}, "proxy.lan:3128 Basic dXNlcjpwQHNz"},
        {"https://a.corp.lan/", {}, ""},
        {"https://10.1.2.3/", {}, ""},
        {"https://11.1.2.3/", {}, "proxy.lan:3128 Basic dXNlcjpwQHNz"},
        {"https://[::1]/", {}, ""},
        {"https://imgur.example/", manual, ""},
        {"http://imgur.example/", manualSome, "proxy.lan:1080 "},
        {"https://x.intra.lan/", manualSome, ""},
    };
    for (const auto& c : cases) {
        const ProxyChoice choice = ChooseProxy(ParseHttpUrl(c.url).Value(), c.settings, env);
        EXPECT_FALSE(choice.error) << c.url;
        const std::string got = choice.proxy ? choice.proxy->host + ":" +
                                                   std::to_string(choice.proxy->port) + " " +
                                                   choice.proxy->authorization
                                             : "";
        EXPECT_EQ(got, c.proxy) << c.url;
    }
    const Environment upper = {{"HTTPS_PROXY", "socks5://p:1"}, {"NO_PROXY", "other"}};
    EXPECT_EQ(ChooseProxy(ParseHttpUrl("https://a/").Value(), {}, upper).error,
              lumar::Reason(ReasonCode::kProxyScheme, {"socks5"}));
    EXPECT_EQ(ParseProxy("http://[::1]:8080").proxy->host, "::1");
    EXPECT_EQ(ParseProxy("bad host:1").error, lumar::Reason(ReasonCode::kBadProxy, {"bad host:1"}));
}

using test::TestCertificate;
using test::TestPki;

const std::string kAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

struct Fetched {
    std::string error;  // the TLS library's words
    std::string answer;
    bool resumed = false;
};

// The stream as the transport drives it, inside an exchange.
Fetched Fetch(int port, const std::string& serverName, const std::string& caFile) {
    ExchangeRequest request;
    request.url = ParseHttpUrl("https://" + serverName + ":" + std::to_string(port) + "/").Value();
    ExchangeOptions options;
    options.caFile = caFile;
    options.connectHost = "127.0.0.1";
    HttpExchange exchange(request, options);
    RunExchange(exchange);
    return {exchange.Reason().Arg(0), exchange.Response().Body(), exchange.ResumedTls()};
}

TEST(TlsStream, VerifiesTheServerAndNamesEachRefusal) {
    const TestPki pki;
    const test::TempDir dir;
    const std::string caFile = dir.write("ca.pem", pki.Ca().certificatePem);
    const TestCertificate valid = pki.Leaf({"localhost", "127.0.0.1"});
    const TestCertificate expired = pki.Leaf({"localhost"}, -86400 * 2, -86400);
    const TestCertificate selfSigned = pki.Leaf({"localhost"}, -3600, 86400, true);
    const TestCertificate otherName = pki.Leaf({"other.example"});
    const struct {
        const char* name;
        TestCertificate certificate;
        bool closeNotify;
        int onlyVersion;  // 0: any
        const char* serverName;
        std::string caFile;
        const char* error;
    } cases[] = {
        {"valid", valid, true, 0, "localhost", caFile, ""},
        {"valid address", valid, true, 0, "127.0.0.1", caFile, ""},
        {"no close-notify after the whole length", valid, false, 0, "localhost", caFile, ""},
        {"expired", expired, true, 0, "localhost", caFile, "certificate has expired"},
        {"wrong name", otherName, true, 0, "localhost", caFile, "hostname mismatch"},
        {"wrong address", valid, true, 0, "127.0.0.2", caFile, "IP address mismatch"},
        {"self-signed", selfSigned, true, 0, "localhost", caFile, "self-signed certificate"},
        {"untrusted CA", valid, true, 0, "localhost", "", "unable to get local issuer certificate"},
        {"TLS 1.0", valid, true, TLS1_VERSION, "localhost", caFile, "tlsv1 alert protocol version"},
    };
    for (const auto& c : cases) {
        const test::TestHttpServer server(
            [&](const std::string&) {
                return test::TestAnswer{kAnswer, c.closeNotify};
            },
            {&c.certificate, c.onlyVersion});
        const Fetched fetched = Fetch(server.Port(), c.serverName, c.caFile);
        EXPECT_EQ(fetched.error, c.error) << c.name;
        EXPECT_EQ(fetched.answer, *c.error ? "" : "ok") << c.name;
        if (!*c.error && c.closeNotify) {
            EXPECT_TRUE(Fetch(server.Port(), c.serverName, c.caFile).resumed) << c.name;
        }
    }
    // A FIFO in the CA file's place has no writer: it must be refused, not waited on.
    ASSERT_EQ(::mkfifo(dir.file("fifo.pem").c_str(), 0600), 0);
    for (const std::string& unusable : {dir.file("missing.pem"), dir.file("fifo.pem")}) {
        TlsStream noCa(-1, "localhost", unusable);
        EXPECT_EQ(noCa.Handshake(), TlsStatus::kFailed);
        EXPECT_EQ(noCa.Error(), "CA file not readable: " + unusable);
    }
}

// The system's certificates are where SSL_CERT_DIR and SSL_CERT_FILE put them: a folder of
// hashed names, and a bundle that is read once a chain needs it. Each fetch names a file of
// an unrelated certificate as its extra CA (under a name of its own, for a context of its
// own), so only the system's certificates can vouch for the server.
TEST(TlsStream, TrustsTheSystemsHashedFolderAndBundle) {
    const TestPki pki;
    const test::TempDir dir;
    const TestCertificate valid = pki.Leaf({"localhost"});
    const std::string unrelated = TestPki().Leaf({"unrelated.example"}).certificatePem;
    const test::TestHttpServer server(
        [](const std::string&) {
            return test::TestAnswer{kAnswer, true};
        },
        {&valid, 0});
    char hashed[16];
    std::snprintf(hashed, sizeof hashed, "%08lx.0",
                  X509_NAME_hash_ex(X509_get_subject_name(pki.Ca().certificate.get()), nullptr,
                                    nullptr, nullptr));
    dir.write("hashed/" + std::string(hashed), pki.Ca().certificatePem);
    dir.write("empty/.keep", "");
    dir.write("bundle.pem", unrelated + pki.Ca().certificatePem);
    const struct {
        const char* folder;
        const char* bundle;
        const char* error;
    } cases[] = {
        {"hashed", "missing.pem", ""},
        {"empty", "bundle.pem", ""},
        {"empty", "missing.pem", "unable to get local issuer certificate"},
    };
    int n = 0;
    for (const auto& c : cases) {
        ::setenv("SSL_CERT_DIR", dir.file(c.folder).c_str(), 1);
        ::setenv("SSL_CERT_FILE", dir.file(c.bundle).c_str(), 1);
        const std::string extra = dir.write("extra" + std::to_string(++n) + ".pem", unrelated);
        const Fetched fetched = Fetch(server.Port(), "localhost", extra);
        EXPECT_EQ(fetched.error, c.error) << c.folder << " " << c.bundle;
        EXPECT_EQ(fetched.answer, *c.error ? "" : "ok") << c.folder << " " << c.bundle;
    }
    ::unsetenv("SSL_CERT_DIR");
    ::unsetenv("SSL_CERT_FILE");
}

}  // namespace
}  // namespace lumar::net
