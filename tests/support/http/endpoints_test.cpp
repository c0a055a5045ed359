/*
 * Checks how the program picks the scheme and host for each Service, and where it finds an extra
 * CA file: the built-in defaults, override text applied directly, an override file read under the
 * INI rules, and the choice between a file named by the PRICEWREN_ENDPOINTS environment variable
 * and one passed in by the caller. Overrides are global state, so every test starts and ends by
 * resetting endpoints and clearing the variable. The expected hosts show the rules the override
 * code keeps: a default port is left out, a port can be added to the default host, and a host
 * containing a path, a scheme other than http or https, or a port out of range is refused without
 * affecting other sections.
 */
#include "support/http/endpoints.h"
#include "tools/demo_store/test_ca.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace pricewren {
namespace {

class EndpointsTest : public ::testing::Test {
protected:
    // The variable is cleared before and after each test so that a value set in the shell or by an
    // earlier test cannot pick the override file.
    void SetUp() override {
        resetEndpoints();
        ::unsetenv("PRICEWREN_ENDPOINTS");
    }
    void TearDown() override {
        resetEndpoints();
        ::unsetenv("PRICEWREN_ENDPOINTS");
    }
};

// Maker has no default endpoint, there is no extra CA by default, and url joins scheme, host and
// path.
TEST_F(EndpointsTest, Defaults) {
    const std::tuple<Service, const char*, const char*> cases[] = {
        {Service::StoreApi, "https", "api1.origin.com"},
        {Service::StoreWeb, "https", "www.origin.com"},
        {Service::Rate123Cha, "https", "www.123cha.com"},
        {Service::RateIp138, "http", "www.ip138.com"},
        {Service::Rate91Guzhi, "https", "www.91guzhi.com"},
        {Service::Rate55Cha, "http", "www.55cha.com"},
        {Service::RateEcb, "https", "www.ecb.europa.eu"},
    };
    for (const auto& [service, scheme, host] : cases) {
        EXPECT_EQ(endpoint(service).scheme, scheme);
        EXPECT_EQ(endpoint(service).host, host);
    }
    EXPECT_TRUE(endpoint(Service::Maker).empty());
    EXPECT_EQ(extraCaFile(), "");
    EXPECT_EQ(endpoint(Service::StoreApi).url("/supercat/x"), "https://api1.origin.com/supercat/x");
}

TEST_F(EndpointsTest, OverrideTextSetsHostPortSchemeAndAuthority) {
    const char* text = "; demo\r\n"
                       "[store_api]\r\n"
                       "scheme = https\r\n"
                       "host = 127.0.0.1\r\n"
                       "port = 8443\r\n"
                       "[RATE_IP138]\n"
                       "host=localhost\n"
                       "port=80\n"
                       "[rate_123cha]\n"
                       "port = 9000\n"
                       "[maker]\n"
                       "host = 127.0.0.1\n"
                       "port = 8443\n"
                       "[store_web]\n"
                       "host = evil.test/path@x\n"
                       "[rate_91guzhi]\n"
                       "scheme = ftp\n"
                       "host = 127.0.0.1\n"
                       "[rate_55cha]\n"
                       "host = 127.0.0.1\n"
                       "port = 70000\n"
                       "[Rate_ECB]\n"
                       "host = 127.0.0.1\n"
                       "port = 8443\n"
                       "[tls]\n"
                       "ca_file = certs/ca.pem\n";
    // Section names match in any case and lines may end in CR LF or LF; ca_file is relative, so it
    // is joined to the base directory, giving /etc/demo/certs/ca.pem.
    ASSERT_TRUE(applyEndpointOverrides(text, "/etc/demo/"));
    const std::tuple<Service, const char*, const char*> cases[] = {
        {Service::StoreApi, "https", "127.0.0.1:8443"},
        {Service::RateIp138, "http", "localhost"},             // default port left out
        {Service::Rate123Cha, "https", "www.123cha.com:9000"}, // host kept, port added
        {Service::Maker, "https", "127.0.0.1:8443"},
        {Service::StoreWeb, "https", "www.origin.com"},     // a host with a path is refused
        {Service::Rate91Guzhi, "https", "www.91guzhi.com"}, // only http and https
        {Service::Rate55Cha, "http", "www.55cha.com"},      // port out of range
        {Service::RateEcb, "https", "127.0.0.1:8443"},
    };
    for (const auto& [service, scheme, host] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(endpoint(service).scheme, scheme);
        EXPECT_EQ(endpoint(service).host, host);
    }
    EXPECT_EQ(extraCaFile(), "/etc/demo/certs/ca.pem");
}

// A file named by the environment variable wins over the path the caller passes; a missing file
// returns false.
TEST_F(EndpointsTest, EnvironmentNamesTheFileBeforeTheProgramFolder) {
    const std::string dir = ::testing::TempDir();
    const std::string fromEnv = dir + "pricewren_env_endpoints.ini";
    const std::string beside = dir + "pricewren_beside_endpoints.ini";
    writeTextFile(fromEnv, "[store_api]\nhost = 127.0.0.2\n");
    writeTextFile(beside, "[store_api]\nhost = 127.0.0.3\n");

    EXPECT_TRUE(loadEndpointOverrides(beside));
    EXPECT_EQ(endpoint(Service::StoreApi).host, "127.0.0.3");

    ::setenv("PRICEWREN_ENDPOINTS", fromEnv.c_str(), 1);
    EXPECT_TRUE(loadEndpointOverrides(beside));
    EXPECT_EQ(endpoint(Service::StoreApi).host, "127.0.0.2");

    ::unsetenv("PRICEWREN_ENDPOINTS");
    // Endpoints are reset first so that the host check after a failed load proves the defaults
    // stay in place.
    resetEndpoints();
    EXPECT_FALSE(loadEndpointOverrides(dir + "pricewren_no_such_file.ini"));
    EXPECT_EQ(endpoint(Service::StoreApi).host, "api1.origin.com");
}

TEST_F(EndpointsTest, TheFileIsReadUnderTheProfileRules) {
    // The endpoints file goes through the program's one INI reader, as Tarn.ini does: a byte
    // order mark, tabs around names and values, names in any case, comments and CR LF lines.
    const std::string dir = ::testing::TempDir();
    const std::string file = dir + "pricewren_profile_rules_endpoints.ini";
    writeTextFile(file, "\xEF\xBB\xBF[Store_API]\r\n"
                        "\tHOST\t=\t127.0.0.4\t\r\n"
                        "; port = 1\r\n"
                        "# port = 2\r\n"
                        "Port = 8443\r\n"
                        "[ rate_ip138 ] ; the plain one\r\n"
                        "host=127.0.0.5\r\n"
                        "[rate_ip138]\r\n"
                        "port=8080\r\n"
                        "[TLS]\r\n"
                        "CA_File = ca.pem\r\n");
    ASSERT_TRUE(readEndpointOverrideFile(file));
    // The port 1 and port 2 lines are commented out with ; and #, so only Port = 8443 takes
    // effect.
    const std::tuple<Service, const char*, const char*> cases[] = {
        {Service::StoreApi, "https", "127.0.0.4:8443"},
        // A section given twice gathers the keys of both.
        {Service::RateIp138, "http", "127.0.0.5:8080"},
        {Service::Rate123Cha, "https", "www.123cha.com"},
    };
    for (const auto& [service, scheme, host] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(endpoint(service).scheme, scheme);
        EXPECT_EQ(endpoint(service).host, host);
    }
    // A relative ca_file resolves against the folder that holds the file.
    EXPECT_EQ(extraCaFile(), dir + "ca.pem");
}

} // namespace
} // namespace pricewren
