// The rules of the transport as pure functions, and the pieces that need no server: hrefs, the
// multistatus reader, the request bodies, the account in the settings file.
#include "carddav/Account.h"
#include "carddav/DavBodies.h"
#include "carddav/Discovery.h"
#include "carddav/Href.h"
#include "carddav/Multistatus.h"
#include "carddav/TransportRules.h"
#include "settings/SettingsKey.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace carddav {
namespace {

using testing::HasSubstr;
using testing::Not;

Account accountAt(const char* server, bool plainHttpConfirmed = false) {
    Account account;
    account.serverUrl = QUrl(QString::fromLatin1(server));
    account.user = QStringLiteral("alice");
    account.addressBookUrl = QUrl(QStringLiteral("https://books.example.org/alice/contacts/"));
    account.plainHttpConfirmed = plainHttpConfirmed;
    return account;
}

struct PermissionCase {
    const char* name;
    const char* server;
    bool confirmed;
    const char* target;
    bool allowed;
    bool withCredentials;
    bool confirmationHelps = false;
};

class PermissionTest : public testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionTest, FollowsTheRules) {
    const PermissionCase& row = GetParam();
    const Permission permission =
        permissionFor(QUrl(QString::fromLatin1(row.target)), accountAt(row.server, row.confirmed));
    EXPECT_EQ(permission.allowed, row.allowed);
    EXPECT_EQ(permission.withCredentials, row.withCredentials);
    EXPECT_EQ(permission.refusal.isEmpty(), row.allowed);
    EXPECT_EQ(permission.confirmationHelps, row.confirmationHelps);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PermissionTest,
    testing::Values(PermissionCase{"HttpsToTheAccountsHost", "https://dav.example.org/", false,
                                   "https://dav.example.org/x/", true, true},
                    PermissionCase{"HttpsToTheChosenBooksHost", "https://dav.example.org/", false,
                                   "https://BOOKS.example.org/a", true, true},
                    PermissionCase{"HttpsToAnotherHostGoesWithoutCredentials", "https://dav.example.org/",
                                   false, "https://elsewhere.example.net/", true, false},
                    PermissionCase{"HttpToLoopbackV4", "http://127.0.0.1:5232/", false,
                                   "http://127.0.0.1:5232/alice/", true, true},
                    PermissionCase{"HttpToAnyLoopbackAddress", "http://127.0.0.1:5232/", false,
                                   "http://127.3.4.5/", true, false},
                    PermissionCase{"HttpToLoopbackV6", "http://[::1]:5232/", false,
                                   "http://[::1]:5232/alice/", true, true},
                    PermissionCase{"HttpToLocalhost", "http://localhost:5232/", false,
                                   "http://localhost:5232/", true, true},
                    PermissionCase{"HttpToAnotherMachineUnconfirmed", "http://nas.example.org/", false,
                                   "http://nas.example.org/dav/", false, false, true},
                    PermissionCase{"HttpToAnotherMachineConfirmed", "http://nas.example.org/", true,
                                   "http://nas.example.org/dav/", true, true},
                    PermissionCase{"ConfirmationCoversOnlyTheAccountsHost", "http://nas.example.org/", true,
                                   "http://nas2.example.org/", false, false},
                    PermissionCase{"HostThatOnlyLooksLikeLoopback", "http://127.0.0.1.example.org/", false,
                                   "http://127.0.0.1.example.org/", false, false, true},
                    PermissionCase{"OtherSchemes", "https://dav.example.org/", true, "ftp://dav.example.org/",
                                   false, false}),
    [](const testing::TestParamInfo<PermissionCase>& info) { return info.param.name; });

TEST(TransportRulesTest, RedirectsNeverGoFromHttpsToHttp) {
    EXPECT_THAT(redirectRefusal(QUrl("https://a.example/"), QUrl("http://a.example/")).toStdString(),
                HasSubstr("not encrypted"));
    EXPECT_TRUE(redirectRefusal(QUrl("https://a.example/"), QUrl("https://b.example/")).isEmpty());
    EXPECT_TRUE(redirectRefusal(QUrl("http://127.0.0.1/"), QUrl("https://a.example/")).isEmpty());
}

TEST(TransportRulesTest, FingerprintsCompareWithoutRegardToColonsAndCase) {
    EXPECT_TRUE(sameFingerprint("AB:CD:0F", "abcd0f"));
    EXPECT_TRUE(sameFingerprint("ab cd 0f", "AB:CD:0F"));
    EXPECT_FALSE(sameFingerprint("AB:CD:0F", "AB:CD:0E"));
    EXPECT_FALSE(sameFingerprint("", "")); // nothing pinned accepts nothing
}

TEST(TransportRulesTest, TypedAddressesGetASchemeAndLoseTheirPassword) {
    EXPECT_EQ(Discovery::urlFromInput(" dav.example.org "), QUrl("https://dav.example.org"));
    EXPECT_EQ(Discovery::urlFromInput("dav.example.org/remote.php/dav"),
              QUrl("https://dav.example.org/remote.php/dav"));
    EXPECT_EQ(Discovery::urlFromInput("localhost:5232"), QUrl("http://localhost:5232"));
    EXPECT_EQ(Discovery::urlFromInput("127.0.0.1:5232/alice/"), QUrl("http://127.0.0.1:5232/alice/"));
    EXPECT_EQ(Discovery::urlFromInput("http://nas.example.org:5232/"), QUrl("http://nas.example.org:5232/"));
    EXPECT_EQ(Discovery::urlFromInput("https://alice:secret@dav.example.org/"),
              QUrl("https://dav.example.org/"));
    EXPECT_TRUE(Discovery::urlFromInput("  ").isEmpty());
}

TEST(HrefTest, HrefsAreAbsolutePathsOfTheSameServer) {
    const QUrl base("http://127.0.0.1:5232/alice/contacts/");
    EXPECT_EQ(cardHref(base, "/alice/contacts/a%40b.vcf"), "/alice/contacts/a%40b.vcf"); // as written
    EXPECT_EQ(cardHref(base, "a.vcf"), "/alice/contacts/a.vcf");
    EXPECT_EQ(cardHref(base, " http://127.0.0.1:5232/alice/contacts/b.vcf\n"), "/alice/contacts/b.vcf");
    EXPECT_EQ(cardHref(QUrl("https://dav.example/c/"), "https://dav.example:443/c/d.vcf"), "/c/d.vcf");
    EXPECT_EQ(cardHref(base, "http://evil.example/alice/contacts/x.vcf"), std::nullopt);
    EXPECT_EQ(cardHref(base, "//evil.example/x.vcf"), std::nullopt);
    EXPECT_EQ(cardHref(base, "https://127.0.0.1:5232/alice/contacts/x.vcf"), std::nullopt);
}

TEST(HrefTest, KeysIgnoreHowAPathIsEncodedButNotItsStructure) {
    EXPECT_EQ(hrefKey(std::string("/c/a%40b.vcf")), hrefKey(std::string("/c/a@b.vcf")));
    EXPECT_EQ(hrefKey(std::string("/c/J%c3%bcrgen.vcf")), hrefKey(std::string("/c/J\xC3\xBCrgen.vcf")));
    EXPECT_EQ(hrefKey(std::string("/c/a%20b.vcf")), hrefKey(std::string("/c/a b.vcf")));
    EXPECT_EQ(hrefKey(std::string("/c/a%2fb.vcf")), hrefKey(std::string("/c/a%2Fb.vcf")));
    EXPECT_NE(hrefKey(std::string("/c/a%2Fb.vcf")), hrefKey(std::string("/c/a/b.vcf")));
    EXPECT_NE(hrefKey(std::string("/c/a%2540.vcf")), hrefKey(std::string("/c/a%40.vcf")));
    EXPECT_EQ(hrefKey(QUrl("http://dav.example.org/c/a%40b.vcf")), hrefKey(std::string("/c/a@b.vcf")));
}

// How Xandikos writes it: prefixes of its own, the status before the properties, a 404 propstat.
constexpr char Listing[] =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    R"(<ns0:multistatus xmlns:ns0="DAV:" xmlns:ns1="urn:ietf:params:xml:ns:carddav">)"
    R"(<ns0:response><ns0:href>/user/contacts/addressbook/</ns0:href><ns0:propstat>)"
    R"(<ns0:status>HTTP/1.1 200 OK</ns0:status><ns0:prop><ns0:resourcetype><ns0:collection/><ns1:addressbook/>)"
    R"(</ns0:resourcetype><ns0:displayname>Kontakte &amp; Co</ns0:displayname><ns0:supported-report-set>)"
    R"(<ns0:supported-report><ns0:sync-collection/></ns0:supported-report></ns0:supported-report-set>)"
    R"(</ns0:prop></ns0:propstat></ns0:response>)"
    R"(<ns0:response><ns0:href>a.vcf</ns0:href><ns0:propstat><ns0:prop><ns0:getetag>"e1"</ns0:getetag>)"
    R"(<ns1:address-data>BEGIN:VCARD&#13;
FN:J&#252;rgen&#13;
END:VCARD&#13;
</ns1:address-data></ns0:prop><ns0:status>HTTP/1.1 200 OK</ns0:status></ns0:propstat><ns0:propstat><ns0:prop>)"
    R"(<ns0:displayname>not this</ns0:displayname></ns0:prop><ns0:status>HTTP/1.1 404 Not Found</ns0:status>)"
    R"(</ns0:propstat></ns0:response>)"
    R"(<ns0:response><ns0:href>/gone.vcf</ns0:href><ns0:status>HTTP/1.1 404 Not Found</ns0:status></ns0:response>)"
    R"(<ns0:sync-token>http://dav.example.org/ns/sync/7</ns0:sync-token></ns0:multistatus>)";

std::vector<DavResource> readInPieces(const QByteArray& body, qsizetype piece, QString* error,
                                      QString* token) {
    std::vector<DavResource> resources;
    MultistatusReader reader(
        [&resources](DavResource&& resource) { resources.push_back(std::move(resource)); });
    for (qsizetype at = 0; at < body.size(); at += piece) {
        reader.feed(body.mid(at, piece));
    }
    *error = reader.finish();
    *token = reader.syncToken();
    return resources;
}

TEST(MultistatusTest, ReadsTheSameInAnyPieces) {
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(100000)}) {
        QString error;
        QString token;
        const std::vector<DavResource> resources = readInPieces(Listing, piece, &error, &token);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(token, "http://dav.example.org/ns/sync/7");
        ASSERT_EQ(resources.size(), 3u);
        EXPECT_TRUE(resources[0].isCollection && resources[0].isAddressBook &&
                    resources[0].offersSyncCollection);
        EXPECT_EQ(resources[0].displayName, "Kontakte & Co");
        EXPECT_EQ(resources[1].href, "a.vcf");
        EXPECT_EQ(resources[1].etag, "\"e1\"");
        EXPECT_EQ(resources[1].addressData, "BEGIN:VCARD\r\nFN:J\xC3\xBCrgen\r\nEND:VCARD\r\n");
        EXPECT_TRUE(resources[1].displayName.isEmpty()); // from the 404 propstat
        EXPECT_FALSE(resources[1].isCollection);
        EXPECT_EQ(resources[2].status, 404);
    }
}

TEST(MultistatusTest, WhatIsNotOneWholeMultistatusIsAnError) {
    QString error;
    QString token;
    EXPECT_THAT(readInPieces("<html><body>Login</body></html>", 5, &error, &token), testing::IsEmpty());
    EXPECT_THAT(error.toStdString(), HasSubstr("not a WebDAV multistatus"));
    readInPieces(QByteArray(Listing).left(700), 50, &error, &token);
    EXPECT_THAT(error.toStdString(), HasSubstr("ended before its end"));
    readInPieces(R"(<d:multistatus xmlns:d="DAV:"><d:response></d:multistatus>)", 9, &error, &token);
    EXPECT_FALSE(error.isEmpty());
}

TEST(DavBodiesTest, HrefsAndTokensAreEscaped) {
    const std::vector<std::string> hrefs{"/c/a&b.vcf", "/c/<x>.vcf", "/c/skipped.vcf"};
    const QByteArray multiget = bodies::multiget(hrefs, 0, 2);
    EXPECT_THAT(multiget.toStdString(),
                HasSubstr("<d:href>/c/a&amp;b.vcf</d:href><d:href>/c/&lt;x&gt;.vcf</d:href>"));
    EXPECT_THAT(multiget.toStdString(), Not(HasSubstr("skipped")));
    EXPECT_THAT(bodies::syncCollection("a<b").toStdString(),
                HasSubstr("<d:sync-token>a&lt;b</d:sync-token>"));
}

TEST(AccountTest, LivesInItsOwnKeyBesideTheWindowsValues) {
    const testsupport::TempFolder folder;
    const std::filesystem::path file = folder / "user.reg";
    const std::string window = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\OBXNUMBERWELL\\VALUE]\r\n"
                               "\"left\"=dword:00000010\r\n\"g1\"=hex:00,00,00,00,00,00,24,40\r\n\r\n";
    testsupport::writeBytes(file, window);
    EXPECT_EQ(readAccount(file), std::nullopt);

    Account account = accountAt("https://alice:secret@dav.example.org/");
    account.pinnedFingerprint = QStringLiteral("AB:CD");
    account.plainHttpConfirmed = true;
    writeAccount(file, account);

    account.serverUrl = QUrl("https://dav.example.org/");
    EXPECT_EQ(readAccount(file), account);
    const std::string written = testsupport::readBytes(file);
    EXPECT_TRUE(written.starts_with(window));
    EXPECT_THAT(written, Not(HasSubstr("secret")));
    EXPECT_THAT(written, HasSubstr("[HKEY_CURRENT_USER\\SOFTWARE\\OBXNUMBERWELL\\SYNC]\r\n"
                                   "\"url\"=\"https://dav.example.org/\"\r\n\"user\"=\"alice\"\r\n"));
    EXPECT_EQ(settings::SettingsReader::open(file)->readInteger("left"), 16);
}

} // namespace
} // namespace carddav
