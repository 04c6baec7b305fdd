#include "net/proxy_settings.h"

#include <gtest/gtest.h>

namespace lumar::net {
namespace {

TEST(ProxySettings, ChoosesAsCurlDoes) {
    const Environment env = {{"https_proxy", "http://user:p%40ss@proxy.lan:3128/"},
                             {"HTTPS_PROXY", "ignored:1"},
                             {"HTTP_PROXY", "ignored:2"},
                             {"no_proxy", "example.org, .corp.lan 10.0.0.0/8,[::1] 192.168.1.5"}};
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
        {"https://www.example.org/", {}, ""},
        {"https://notexample.org/", {}, "proxy.lan:3128 Basic dXNlcjpwQHNz"},
        {"https://a.corp.lan/", {}, ""},
        {"https://corp.lan/", {}, ""},
        {"https://10.1.2.3/", {}, ""},
        {"https://11.1.2.3/", {}, "proxy.lan:3128 Basic dXNlcjpwQHNz"},
        {"https://[::1]/", {}, ""},
        {"https://192.168.1.5/", {}, ""},
        {"https://imgur.example/", manual, ""},
        {"http://imgur.example/", manualSome, "proxy.lan:1080 "},
        {"https://x.intra.lan/", manualSome, ""},
    };
    for (const auto& c : cases) {
        const ProxyChoice choice = ChooseProxy(*ParseHttpUrl(c.url).url, c.settings, env);
        EXPECT_EQ(choice.error, "") << c.url;
        const std::string got = choice.proxy ? choice.proxy->host + ":" +
                                                   std::to_string(choice.proxy->port) + " " +
                                                   choice.proxy->authorization
                                             : "";
        EXPECT_EQ(got, c.proxy) << c.url;
    }
    const Environment upper = {{"HTTPS_PROXY", "socks5://p:1"}, {"NO_PROXY", "other"}};
    EXPECT_EQ(ChooseProxy(*ParseHttpUrl("https://a/").url, {}, upper).error,
              "proxy scheme not supported: socks5");
    EXPECT_EQ(ParseProxy("http://[::1]:8080").proxy->host, "::1");
    EXPECT_EQ(ParseProxy("proxy.lan?x").proxy->port, 1080);
    EXPECT_EQ(ParseProxy("bad host:1").error, "bad proxy: bad host:1");
}

}  // namespace
}  // namespace lumar::net
