// SPDX-License-Identifier: GPL-3.0-or-later
// What real services do in the pane: new windows, same-page address changes,
// downloads, logins, certificate warnings and permission requests, each on
// the real engine against a loopback server, with the identity rules kept.
#include "EngineFixture.h"

#include <chrono>
#include <thread>

#include "browser/EnginePage.h"
#include "platform/SaveDialog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QWebEnginePage>

namespace quorlane {
namespace {

using test::kXid;
using test::WaitUntil;

class WebBrowserServicesTest : public test::EngineFixture {};

// A #fragment change and history.pushState / replaceState move the address
// without a request: the address box follows, nothing is announced.
TEST_F(WebBrowserServicesTest, SamePageAddressChangesAreReportedWithoutARequest)
{
    server.Page("/app", "<html><body><p id='top'>app</p><p id='part'>part</p></body></html>");
    Go("/app");
    ASSERT_TRUE(Loaded("/app"));
    struct Case {
        const char *script;
        std::string address;
    };
    const Case cases[] = {
        {"location.hash = 'part'", server.Url("/app#part")},
        {"history.pushState({}, '', '/app/basket')", server.Url("/app/basket")},
        {"history.replaceState({}, '', '/app/checkout?step=2')", server.Url("/app/checkout?step=2")},
    };
    for (const Case &c : cases) {
        const std::size_t announcedBefore = announced.size();
        test::RunScript(*browser, QString::fromLatin1(c.script));
        ASSERT_TRUE(WaitUntil([&] { return host.address == c.address; })) << c.script << " " << host.address;
        EXPECT_EQ(announced.size(), announcedBefore) << c.script;
    }
    for (const auto &request : server.Requests())
        EXPECT_TRUE(request.path == "/app" || request.path == "/favicon.ico") << request.path;
    EXPECT_EQ(server.RequestsTo("/app").size(), 1u);
    EXPECT_TRUE(errors.All().empty());
}

// A page asking for a new window, by link or by script on a click: the
// address opens in the pane as a top-level navigation, announced, one
// request with the block and the opener as referrer, Back to the opener.
TEST_F(WebBrowserServicesTest, NewWindowRequestsOpenInThePane)
{
    struct Case {
        const char *name;
        std::string opener;
    };
    const Case cases[] = {
        {"window.open on a click",
         "<button id='go' onclick=\"window.open('/opened')\" style='display:block;height:60px'>x</button>"},
        {"link with target _blank", "<a id='go' target='_blank' href='/opened' style='display:block;height:60px'>x</a>"},
    };
    for (const Case &c : cases) {
        server.ClearRequests();
        completed.clear();
        server.Page("/opener", "<html><body style='margin:0'>" + c.opener + "</body></html>");
        server.Page("/opened", "<html><body>opened</body></html>");
        Go("/opener");
        ASSERT_TRUE(Loaded("/opener")) << c.name;
        completed.clear();
        test::ClickElement(*browser, "go");
        ASSERT_TRUE(Loaded("/opened")) << c.name;
        ExpectOneRequestWithBlock("/opened");
        EXPECT_EQ(server.RequestsTo("/opened")[0].Header("Referer"), server.Url("/opener")) << c.name;
        EXPECT_TRUE(std::any_of(announced.begin(), announced.end(),
                                [&](const Announced &a) { return a.url == server.Url("/opened") && a.topLevel; }))
            << c.name;

        ASSERT_EQ(browser->GoBack(), kS_OK) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return host.address == server.Url("/opener"); })) << c.name;
    }
    EXPECT_TRUE(errors.All().empty());
}

// Windows no user asked for, and blank windows a script would fill, are
// refused: the page goes on, nothing is requested, nothing breaks.
TEST_F(WebBrowserServicesTest, PopupsWithoutAUserActionAndScriptFilledWindowsAreRefused)
{
    server.Page("/opener", "<html><body style='margin:0'><button id='blank' style='display:block;height:60px' "
                           "onclick=\"var w = window.open('about:blank'); if (w) w.document.write('hi');\">x</button>"
                           "</body></html>");
    server.Page("/popup", "<html><body>popup</body></html>");
    Go("/opener");
    ASSERT_TRUE(Loaded("/opener"));
    test::RunScript(*browser, "window.open('/popup'); 1");
    test::ClickElement(*browser, "blank");
    QTest::qWait(1500);
    EXPECT_TRUE(server.RequestsTo("/popup").empty());
    EXPECT_EQ(browser->Page()->url().toString().toStdString(), server.Url("/opener"));
    EXPECT_EQ(test::RunScript(*browser, "document.body.innerText.trim()").toString(), "x");
}

// --- Logins -----------------------------------------------------------------

// A server that wants Basic or Digest credentials (user "ann", password
// "secret") for a realm; a wrong or missing answer gets its 401 page.
void ServeLogin(test::TestHttpServer &server, const std::string &path, bool digest, const QString &realm)
{
    server.Handle(path, [digest, realm](const httplib::Request &request, httplib::Response &response) {
        const std::string authorization = request.get_header_value("Authorization");
        bool valid = false;
        if (!digest) {
            valid = authorization == "Basic " + QByteArray("ann:secret").toBase64().toStdString();
        } else if (authorization.rfind("Digest ", 0) == 0) {
            QMap<QString, QString> field;
            static const QRegularExpression pair(QStringLiteral("(\\w+)=(\"([^\"]*)\"|[^,\\s]+)"));
            for (auto it = pair.globalMatch(QString::fromStdString(authorization.substr(7))); it.hasNext();) {
                const auto match = it.next();
                field[match.captured(1)] = match.captured(3).isEmpty() ? match.captured(2) : match.captured(3);
            }
            const auto md5 = [](const QString &text) {
                return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
            };
            const QString ha1 = md5(QStringLiteral("ann:%1:secret").arg(realm));
            const QString ha2 = md5(QStringLiteral("GET:") + field["uri"]);
            const QString expected = md5(ha1 + u':' + field["nonce"] + u':' + field["nc"] + u':' + field["cnonce"] + u':'
                                         + field["qop"] + u':' + ha2);
            valid = field["username"] == u"ann" && field["nonce"] == u"n0nce" && field["response"] == expected;
        }
        if (valid) {
            response.set_content("<html><head><title>welcome</title></head><body>welcome</body></html>", "text/html");
            return;
        }
        response.status = 401;
        const QString challenge = digest ? QStringLiteral("Digest realm=\"%1\", qop=\"auth\", nonce=\"n0nce\", algorithm=MD5")
                                         : QStringLiteral("Basic realm=\"%1\"");
        response.set_header("WWW-Authenticate", challenge.arg(realm).toStdString());
        response.set_content("<html><body>denied by the server</body></html>", "text/html");
    });
}

TEST_F(WebBrowserServicesTest, LoginsAskForCredentialsNamingHostAndRealm)
{
    struct Case {
        const char *name;
        bool digest;
        std::optional<Credentials> answer;
    };
    const Case cases[] = {
        {"basic, accepted", false, Credentials{"ann", "secret"}},
        {"digest, accepted", true, Credentials{"ann", "secret"}},
        {"basic, cancelled", false, std::nullopt},
        {"digest, cancelled", true, std::nullopt},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A realm and folder of its own for each case: the engine keeps credentials for them through the run.
        const std::string path = "/area" + std::to_string(++n) + "/private";
        const QString realm = QStringLiteral("Shop %1").arg(n);
        ServeLogin(server, path, c.digest, realm);
        login.asked.clear();
        login.answer = c.answer;
        Go(path);
        ASSERT_TRUE(Loaded(path)) << c.name;
        ASSERT_EQ(login.asked.size(), 1u) << c.name;
        EXPECT_EQ(login.asked[0].host, "127.0.0.1") << c.name;
        EXPECT_EQ(login.asked[0].realm, realm) << c.name;
        EXPECT_FALSE(login.asked[0].proxy) << c.name;

        // Every request of the navigation, the one answering the challenge included, carries the block.
        const auto requests = server.RequestsTo(path);
        ASSERT_EQ(requests.size(), c.answer ? 2u : 1u) << c.name;
        for (const auto &request : requests) {
            EXPECT_EQ(request.Count("X-XID"), 1u) << c.name;
            EXPECT_EQ(request.Header("X-XID"), kXid) << c.name;
            EXPECT_EQ(request.Header("Accept-Language"), "en-us") << c.name;
        }
        EXPECT_EQ(requests.back().Has("Authorization"), c.answer.has_value()) << c.name;
        const QString shown = test::RunScript(*browser, "document.body.innerText").toString();
        EXPECT_EQ(shown.contains("welcome"), c.answer.has_value()) << c.name;
        EXPECT_EQ(shown.contains("denied by the server"), !c.answer) << c.name;
    }
    EXPECT_TRUE(errors.All().empty());
}

// --- Permissions ------------------------------------------------------------

TEST_F(WebBrowserServicesTest, PermissionsAreAskedOnceAndARefusalReachesThePageAsItsError)
{
    server.Page("/geo", "<html><body><script>"
                        "navigator.geolocation.getCurrentPosition(function(){ fetch('/answer?geo=ok'); },"
                        " function(e){ fetch('/answer?geo=error' + e.code); });"
                        "Notification.requestPermission().then(function(r){ fetch('/answer?notify=' + r); });"
                        "</script></body></html>");
    for (int visit = 0; visit < 2; ++visit) {
        server.ClearRequests();
        completed.clear();
        Go("/geo");
        ASSERT_TRUE(Loaded("/geo"));
        ASSERT_TRUE(WaitUntil([&] { return server.RequestsTo("/answer").size() == 2; })) << "visit " << visit;
        std::vector<std::string> answers;
        for (const auto &request : server.RequestsTo("/answer")) {
            answers.push_back(request.path);
            EXPECT_FALSE(request.Has("X-XID"));
        }
        std::sort(answers.begin(), answers.end());
        EXPECT_EQ(answers, (std::vector<std::string>{"/answer?geo=error1", "/answer?notify=denied"}));
    }
    const QString origin = QString::fromStdString(server.Origin());
    std::vector<QString> asked = permission.asked;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<QString>{origin + "|notifications", origin + "|your location"}));
}

// --- Downloads --------------------------------------------------------------

class DownloadTest : public WebBrowserServicesTest {
protected:
    // GO to /start, whose link to /report (a file the save dialog puts in
    // the folder as saved.bin) has the attributes given and is followed by
    // `more`: the file's path.
    QString OpenPageLinkingToAReport(const std::string &attributes, const std::string &more)
    {
        ServeFile("/report", std::string(5000, 'r'), false);
        const QString target = folder.filePath("saved.bin");
        save.answer = target;
        server.Page("/start", "<html><body style='margin:0'><a id='link' " + attributes
                                  + " href='/report' style='display:block;height:60px'>report</a>" + more
                                  + "</body></html>");
        Go("/start");
        EXPECT_TRUE(Loaded("/start"));
        return target;
    }

    // A file the server sends as an attachment, optionally cut off midway.
    void ServeFile(const std::string &path, const std::string &body, bool cut)
    {
        server.Handle(path, [body, cut](const httplib::Request &, httplib::Response &response) {
            response.set_header("Content-Disposition", "attachment; filename=\"report.bin\"");
            if (!cut) {
                response.set_content(body, "application/octet-stream");
                return;
            }
            response.set_content_provider(body.size(), "application/octet-stream",
                                          [body](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                              if (offset > 0)
                                                  return false; // the connection drops
                                              sink.write(body.data(), body.size() / 2);
                                              return true;
                                          });
        });
    }

    QStringList FilesIn(const QTemporaryDir &dir) const { return QDir(dir.path()).entryList(QDir::Files); }

    QTemporaryDir folder;
    const QString userDownloads = DownloadsFolder(); // before the engine has a home of its own
};

TEST_F(DownloadTest, AnAcceptedDownloadIsSavedByteForByteWhereTheUserSaid)
{
    std::string body(300000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 7) % 256);
    ServeFile("/report", body, false);
    const QString target = folder.filePath("saved.bin");
    save.answer = target;
    server.Page("/start", test::PageWithLink("/report"));
    Go("/start");
    ASSERT_TRUE(Loaded("/start"));
    test::ClickElement(*browser, "link");

    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(target); }));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == QByteArray::fromStdString(body));
    EXPECT_EQ(FilesIn(folder), QStringList{"saved.bin"});
    ASSERT_EQ(save.proposed.size(), 1u);
    EXPECT_EQ(save.proposed[0], QDir(userDownloads).filePath("report.bin"));
    ExpectOneRequestWithBlock("/report");
    EXPECT_EQ(host.address, server.Url("/start")); // the page stays, and so does its address
    EXPECT_TRUE(errors.All().empty());
}

// A file aimed at a new window makes no page there: the pane stays on the
// page that linked to it, and the file is saved as from the page itself.
TEST_F(DownloadTest, AFileOpenedInANewWindowLeavesThePaneOnItsPage)
{
    const QString target = OpenPageLinkingToAReport("target='_blank'", "<p id='still'>start</p>");
    ASSERT_FALSE(HasFailure());
    test::ClickElement(*browser, "link");

    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(target); }));
    ExpectOneRequestWithBlock("/report");
    ASSERT_TRUE(WaitUntil([&] { return browser->Page()->url().toString().toStdString() == server.Url("/start"); }));
    EXPECT_EQ(test::RunScript(*browser, "document.getElementById('still').textContent").toString(), "start");
    EXPECT_EQ(host.address, server.Url("/start"));
    EXPECT_TRUE(errors.All().empty());
}

// Save link in the pane's menu is the user's own request for the
// document, made at the top level: it carries the block, as following the
// plain link would; the image and the page's other requests never do.
TEST_F(DownloadTest, ALinkSavedFromThePanesMenuCarriesTheBlock)
{
    const QString target = OpenPageLinkingToAReport("", "<img src='/pixel.png'>");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(test::SaveLinkFromPanesMenu(*browser, QPoint(40, 30)));

    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(target); }));
    ExpectOneRequestWithBlock("/report");
    for (const auto &request : server.Requests()) {
        if (request.path != "/start" && request.path != "/report") {
            EXPECT_FALSE(request.Has("X-XID")) << request.path;
        }
    }
    EXPECT_TRUE(errors.All().empty());
}

TEST_F(DownloadTest, ARefusedDownloadWritesNothing)
{
    ServeFile("/report", std::string(5000, 'x'), false);
    save.answer = std::nullopt;
    Go("/report");
    ASSERT_TRUE(WaitUntil([&] { return !save.proposed.empty(); }));
    QTest::qWait(1000);
    EXPECT_TRUE(FilesIn(folder).isEmpty());
    EXPECT_TRUE(errors.All().empty());
}

TEST_F(DownloadTest, AFolderThatCannotTakeTheFileIsReportedAndNothingIsWritten)
{
    ServeFile("/report", std::string(5000, 'x'), false);
    save.answer = folder.filePath("no such folder/saved.bin");
    Go("/report");
    ASSERT_TRUE(WaitUntil([&] { return !errors.shownLater.empty(); }));
    EXPECT_EQ(errors.shownLater[0].rfind("The download of saved.bin failed: the folder ", 0), 0u) << errors.shownLater[0];
    QTest::qWait(500);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A download that takes more than a moment shows its progress until it ends.
TEST_F(DownloadTest, ASlowDownloadShowsItsProgressUntilItEnds)
{
    const std::string body(64 * 1024, 'z');
    server.Handle("/slow", [body](const httplib::Request &, httplib::Response &response) {
        response.set_header("Content-Disposition", "attachment; filename=\"slow.bin\"");
        response.set_content_provider(body.size(), "application/octet-stream",
                                      [body](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(250));
                                          sink.write(body.data() + offset, std::min<std::size_t>(4096, body.size() - offset));
                                          return true;
                                      });
    });
    const QString target = folder.filePath("slow.bin");
    save.answer = target;
    Go("/slow");
    const auto progressShown = [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog *>(window) && window->isVisible())
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(progressShown));
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(target); }, 30000));
    EXPECT_TRUE(WaitUntil([&] { return !progressShown(); }));
    EXPECT_EQ(QFileInfo(target).size(), static_cast<qint64>(body.size()));

    // Closed while a download runs: nothing of it is left, under any name,
    // and a file of the user's under the first partial name stays as it was.
    QFile users(folder.filePath("unfinished.bin.part"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write("the user's");
    users.close();
    save.answer = folder.filePath("unfinished.bin");
    Go("/slow");
    ASSERT_TRUE(WaitUntil([&] { return FilesIn(folder).size() == 3; }));
    EXPECT_TRUE(FilesIn(folder).contains("unfinished.bin.1.part.download")) << FilesIn(folder).join(u',').toStdString();
    browser.reset();
    EXPECT_EQ(FilesIn(folder), (QStringList{"slow.bin", "unfinished.bin.part"}))
        << FilesIn(folder).join(u',').toStdString();
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    EXPECT_EQ(users.readAll(), QByteArray("the user's"));
}

// A second download is never given the name a first one, still running, will
// take: the one finishing last would replace the other's file.
TEST_F(DownloadTest, TwoDownloadsInProgressNeverTakeOneName)
{
    const std::string body(4096, 'z');
    server.Handle("/endless", [body](const httplib::Request &, httplib::Response &response) {
        response.set_header("Content-Disposition", "attachment; filename=\"report.bin\"");
        response.set_content_provider(1 << 30, "application/octet-stream",
                                      [body](std::size_t, std::size_t, httplib::DataSink &sink) {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                          sink.write(body.data(), body.size());
                                          return true;
                                      });
    });
    ServeFile("/report", std::string(5000, 'x'), false);
    const QString first = folder.filePath("report.bin");
    save.answer = first;
    Go("/endless");
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(first + ".part.download"); }));

    // Another name is saved next to it, as usual.
    save.answer = folder.filePath("second.bin");
    Go("/report");
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(folder.filePath("second.bin")); }));
    EXPECT_TRUE(errors.All().empty());

    // The first one's name is refused with a message, and nothing of it written.
    save.answer = first;
    Go("/report");
    ASSERT_TRUE(WaitUntil([&] { return !errors.shownLater.empty(); }));
    EXPECT_NE(errors.shownLater[0].find("another download is being saved as"), std::string::npos)
        << errors.shownLater[0];
    QTest::qWait(500);
    EXPECT_EQ(FilesIn(folder), (QStringList{"report.bin.part.download", "second.bin"}))
        << FilesIn(folder).join(u',').toStdString();
    browser.reset(); // the first one is cancelled: nothing of it is left
    EXPECT_EQ(FilesIn(folder), QStringList{"second.bin"});
}

TEST_F(DownloadTest, ADownloadCutMidwayIsReportedAndLeavesNoFile)
{
    ServeFile("/report", std::string(200000, 'y'), true);
    const QString target = folder.filePath("saved.bin");
    save.answer = target;
    Go("/report");
    ASSERT_TRUE(WaitUntil([&] { return !errors.shownLater.empty(); }));
    EXPECT_EQ(errors.shownLater.size(), 1u);
    EXPECT_EQ(errors.shownLater[0].rfind("The download of saved.bin failed: ", 0), 0u) << errors.shownLater[0];
    QTest::qWait(300);
    EXPECT_TRUE(FilesIn(folder).isEmpty()) << FilesIn(folder).join(",").toStdString();
}

// --- Certificates -----------------------------------------------------------

class CertificateTest : public WebBrowserServicesTest {
protected:
    void GoSecure(const std::string &path)
    {
        completed.clear();
        GoTo(secure.Url(path));
    }

    test::SelfSignedCertificate tlsFiles; // made now, never stored
    test::TestHttpServer secure{&tlsFiles.Files()};
};

TEST_F(CertificateTest, AnUntrustedCertificateIsRefusedOrAcceptedForTheRunAsTheUserSays)
{
    secure.Page("/shop", "<html><body>secure shop</body></html>");

    certificate.answer = false;
    GoSecure("/shop");
    ASSERT_TRUE(LoadedAt(secure.Url("/shop"))); // the engine's error page, at the address asked for
    ASSERT_EQ(certificate.asked.size(), 1u);
    EXPECT_TRUE(certificate.asked[0].startsWith("127.0.0.1|")) << certificate.asked[0].toStdString();
    EXPECT_GT(certificate.asked[0].size(), 11) << "no description of the problem";
    EXPECT_TRUE(secure.RequestsTo("/shop").empty());

    certificate.answer = true;
    GoSecure("/shop");
    ASSERT_TRUE(LoadedAt(secure.Url("/shop")));
    EXPECT_EQ(certificate.asked.size(), 2u);
    EXPECT_TRUE(test::RunScript(*browser, "document.body.innerText").toString().contains("secure shop"));

    GoSecure("/shop"); // the same certificate of the same host: no second question this run
    ASSERT_TRUE(LoadedAt(secure.Url("/shop")));
    EXPECT_EQ(certificate.asked.size(), 2u);

    const auto requests = secure.RequestsTo("/shop");
    ASSERT_EQ(requests.size(), 2u);
    for (const auto &request : requests) {
        EXPECT_EQ(request.Count("X-XID"), 1u);
        EXPECT_EQ(request.Header("X-XID"), kXid);
    }
    EXPECT_TRUE(errors.All().empty());
}

} // namespace
} // namespace quorlane
