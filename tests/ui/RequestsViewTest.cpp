// SPDX-License-Identifier: GPL-3.0-or-later
// The Requests window as the user works it: a row copied as a curl command,
// from its menu or with the copy keys, is the command of that row's request,
// whatever the filter shows, and runs as that request in every common
// shell; Clear, with its button or its keys; the columns sorted by a click
// on their header.
#include "ui/RequestsModel.h"
#include "ui/RequestsView.h"

#include "browser/RequestStore.h"
#include "support/DialogDoubles.h"
#include "support/Doubles.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <map>

QT_BEGIN_NAMESPACE
// Rows are compared as the text the user reads: a failure shows it.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace quorlane {
namespace {

using Info = QWebEngineUrlRequestInfo;

RequestEvent Record(std::uint64_t id, std::uint64_t navigation, const char *method, const char *url,
                    Info::ResourceType type, std::vector<HeaderField> headers)
{
    RequestRecord record;
    record.id = id;
    record.navigation = navigation;
    record.method = method;
    record.url = QUrl(QString::fromLatin1(url));
    record.resourceType = type;
    record.kind = type == Info::ResourceTypeMainFrame ? RequestKind::Form : KindOfResource(type);
    record.identity = headers.empty() ? Identity::SubResource : Identity::Added;
    record.headersAdded = std::move(headers);
    return {RequestEvent::Type::Request, record};
}

// A loopback server that reads the head of each request and answers it
// with an empty page, as servers read a request that announces no body
// (cpp-httplib would wait for a POST's body all the same).
class RequestHeads : public QObject {
public:
    struct Head {
        std::string method, target;
        std::multimap<std::string, std::string> headers;
        std::size_t Count(const std::string &name) const { return headers.count(name); }
        bool Has(const std::string &name) const { return headers.count(name) > 0; }
        std::string Header(const std::string &name) const
        {
            const auto found = headers.find(name);
            return found == headers.end() ? std::string() : found->second;
        }
    };

    RequestHeads()
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, &RequestHeads::Accept);
    }
    std::string Url(const std::string &target) const
    {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + target;
    }
    std::vector<Head> heads;

private:
    void Accept()
    {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(*socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void Read(QTcpSocket &socket)
    {
        QByteArray &received = pending_[&socket];
        received += socket.readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QList<QByteArray> lines = received.left(end).split('\n');
        const QList<QByteArray> request = lines.takeFirst().trimmed().split(' ');
        Head head{request.value(0).toStdString(), request.value(1).toStdString(), {}};
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            head.headers.emplace(line.left(colon).trimmed().toStdString(), line.mid(colon + 1).trimmed().toStdString());
        }
        heads.push_back(head);
        pending_.remove(&socket);
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket.disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> pending_;
};

class RequestsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.Take({Record(1, 1, "POST", "http://h/submit", Info::ResourceTypeMainFrame,
                           {{"X-XID", "0123456789AB"}, {"Accept-Language", "en-us"}, {"Cache-Control", "max-age=0"}}),
                    Record(2, 1, "GET", "http://h/logo.png?v=1&w=2", Info::ResourceTypeImage, {}),
                    Record(3, 3, "GET", "http://h/next", Info::ResourceTypeMainFrame, {{"X-XID", "0123456789AB"}})});
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.Tree()->expandAll();
    }

    // Selects the row the view shows with this address, and gives the
    // keyboard to the list.
    void Select(const QString &address)
    {
        const QAbstractItemModel &shown = *view.Tree()->model();
        const QModelIndexList found = shown.match(shown.index(0, RequestsModel::Address), Qt::DisplayRole, address, 1,
                                                  Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << address.toStdString();
        view.Tree()->setCurrentIndex(found.front());
        view.Tree()->setFocus();
    }

    // Lists the addresses of the top-level rows as the window shows them.
    std::vector<QString> TopLevelShown() const
    {
        const QAbstractItemModel &shown = *view.Tree()->model();
        std::vector<QString> rows;
        for (int row = 0; row < shown.rowCount(); ++row)
            rows.push_back(shown.index(row, RequestsModel::Address).data().toString());
        return rows;
    }

    RequestStore store{nullptr, 5};
    test::ScriptedSaveDialog save;
    test::RecordingErrorDisplay errors;
    RequestsView view{store, save, errors};
};

TEST_F(RequestsViewTest, TheCopyKeysPutTheSelectedRowOnTheClipboardAsACurlCommand)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("http://h/submit"),
         QStringLiteral("curl -X POST http://h/submit -H 'X-XID: 0123456789AB' -H 'Accept-Language: en-us' "
                        "-H 'Cache-Control: max-age=0'")},
        {QStringLiteral("http://h/logo.png?v=1&w=2"), QStringLiteral("curl 'http://h/logo.png?v=1&w=2'")},
        {QStringLiteral("http://h/next"), QStringLiteral("curl http://h/next -H 'X-XID: 0123456789AB'")},
    };
    for (const auto &[address, command] : rows) {
        QGuiApplication::clipboard()->clear();
        Select(address);
        QTest::keyClick(view.Tree(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), command.toStdString());
    }
}

// The row's menu offers it; with a search that leaves fewer rows, the row
// copied is still the one selected.
TEST_F(RequestsViewTest, TheRowsMenuCopiesTheRowSelectedUnderASearch)
{
    EXPECT_EQ(view.Tree()->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_TRUE(view.Tree()->actions().contains(view.CopyAsCurlAction()));
    EXPECT_EQ(view.CopyAsCurlAction()->text(), u"Copy as cURL");
    view.findChild<QLineEdit *>()->setText(QStringLiteral("next"));
    ASSERT_EQ(view.Tree()->model()->rowCount(), 1);
    Select(QStringLiteral("http://h/next"));
    QGuiApplication::clipboard()->clear();
    view.CopyAsCurlAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "curl http://h/next -H 'X-XID: 0123456789AB'");
}

// The clipboard holds the command alone; that the body is missing is said
// in the window, as the command is copied.
TEST_F(RequestsViewTest, CopyingAPostSaysInTheWindowThatItsBodyIsNotInTheCommand)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("http://h/submit"),
         QStringLiteral("Copied request 1 as a curl command, without its body: the engine never shows the simulator a "
                        "request's body, so the command sends the POST with none.")},
        {QStringLiteral("http://h/next"), QStringLiteral("Copied request 3 as a curl command.")},
    };
    for (const auto &[address, said] : rows) {
        Select(address);
        QTest::keyClick(view.Tree(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(view.StatusLine()->text().toStdString(), said.toStdString());
        EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(u'#'));
    }
}

// Clear, with its button or its keys, empties the list, the line of the
// requests no longer held, and what Save as HAR saves; what comes after
// is listed as usual.
TEST_F(RequestsViewTest, ClearEmptiesTheListAndWhatAHarFileHolds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"the button", [this] { QTest::mouseClick(view.ClearButton(), Qt::LeftButton); }},
        {"Ctrl+L", [this] { QTest::keyClick(view.Tree(), Qt::Key_L, Qt::ControlModifier); }},
    };
    std::uint64_t id = 10;
    for (const auto &[way, clear] : ways) {
        for (int i = 0; i < 6; ++i, ++id)
            store.Take({Record(id, id, "GET", "http://h/more", Info::ResourceTypeMainFrame, {{"X-XID", "0123456789AB"}})});
        ASSERT_TRUE(view.DroppedLine()->isVisible()) << way;
        ASSERT_GT(view.Tree()->model()->rowCount(), 0) << way;
        clear();
        EXPECT_EQ(view.Tree()->model()->rowCount(), 0) << way;
        EXPECT_FALSE(view.DroppedLine()->isVisible()) << way;
        EXPECT_EQ(view.StatusLine()->text(), u"Cleared: the list and a HAR file saved now start from here.") << way;

        save.answer = folder.filePath(QStringLiteral("cleared.har"));
        view.SaveHar();
        QFile file(*save.answer);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << way;
        const QJsonObject log = QJsonDocument::fromJson(file.readAll()).object()[u"log"].toObject();
        EXPECT_TRUE(log[u"entries"].toArray().isEmpty()) << way;
        EXPECT_TRUE(log[u"pages"].toArray().isEmpty()) << way;
        EXPECT_EQ(log[u"_droppedRequests"].toInt(-1), 0) << way;

        store.Take({Record(id, id, "GET", "http://h/after", Info::ResourceTypeMainFrame, {})});
        ++id;
        EXPECT_EQ(TopLevelShown(), std::vector<QString>{QStringLiteral("http://h/after")}) << way;
    }
    EXPECT_TRUE(errors.All().empty());
}

// A click on a column's header sorts the rows by it, a second the other
// way, a third comes back to the order the requests went out.
TEST_F(RequestsViewTest, AClickOnAColumnsHeaderSortsTheRowsByIt)
{
    store.Take({Record(4, 4, "GET", "http://h/zz", Info::ResourceTypeMainFrame, {})});
    const std::vector<QString> asTheyWentOut{QStringLiteral("http://h/submit"), QStringLiteral("http://h/next"),
                                             QStringLiteral("http://h/zz")};
    ASSERT_EQ(TopLevelShown(), asTheyWentOut);
    QHeaderView *header = view.Tree()->header();
    const QPoint address(header->sectionViewportPosition(RequestsModel::Address) + 10, header->height() / 2);
    const std::vector<QString> expected[] = {
        {QStringLiteral("http://h/next"), QStringLiteral("http://h/submit"), QStringLiteral("http://h/zz")},
        {QStringLiteral("http://h/zz"), QStringLiteral("http://h/submit"), QStringLiteral("http://h/next")},
        asTheyWentOut,
    };
    for (const std::vector<QString> &rows : expected) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, address);
        EXPECT_EQ(TopLevelShown(), rows);
    }
}

// The copied command, pasted into an interactive shell as a user pastes it,
// sends the request as the pane sent it (its body aside): its method, its
// address and the headers the pane set, and nothing more.
TEST_F(RequestsViewTest, TheCopiedCommandRunsInEveryCommonShellAsTheRequestWentOut)
{
    RequestHeads server;
    store.Clear();
    const std::string query = "/next?a=1&b=it's%20here";
    store.Take({Record(20, 20, "POST", server.Url("/submit").c_str(), Info::ResourceTypeMainFrame,
                       {{"X-XID", "0123456789AB"}, {"Accept-Language", "en-us"}, {"Cache-Control", "max-age=0"}}),
                Record(21, 21, "GET", server.Url(query).c_str(), Info::ResourceTypeMainFrame,
                       {{"X-XID", "0123456789AB"}})});
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *proxy : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.remove(QString::fromLatin1(proxy));
    // Nothing of the shells' own (history, settings) is left in the user's folders.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("HISTFILE"), home.filePath(QStringLiteral("history")));
    const std::pair<const char *, QStringList> shells[] = {
        {"bash", {"/bin/bash", "--norc", "--noprofile", "-i"}},
        {"zsh as set up by default", {"/usr/bin/zsh", "-f", "-i"}},
        {"dash", {"/bin/dash", "-i"}},
        {"fish", {"/usr/bin/fish", "--no-config", "-i"}},
    };
    struct Sent {
        QString address; // as the window shows it
        std::string method, target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::vector<std::string> absent;
    };
    const Sent requests[] = {
        {QString::fromStdString(server.Url("/submit")), "POST", "/submit",
         {{"X-XID", "0123456789AB"}, {"Accept-Language", "en-us"}, {"Cache-Control", "max-age=0"}}, {}},
        {QUrl(QString::fromStdString(server.Url(query))).toString(), "GET", query, {{"X-XID", "0123456789AB"}},
         {"Accept-Language", "Cache-Control"}},
    };
    for (const auto &[shell, argv] : shells) {
        for (const Sent &sent : requests) {
            server.heads.clear();
            Select(sent.address);
            QTest::keyClick(view.Tree(), Qt::Key_C, Qt::ControlModifier);
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(argv.front(), argv.mid(1));
            ASSERT_TRUE(process.waitForStarted()) << shell;
            process.write(QGuiApplication::clipboard()->text().toUtf8() + '\n');
            process.closeWriteChannel();
            // The server answers on this thread meanwhile.
            ASSERT_TRUE(QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 60000))
                << shell;
            const std::vector<RequestHeads::Head> &received = server.heads;
            ASSERT_EQ(received.size(), 1u) << shell << ": " << sent.target << "\n"
                                           << process.readAllStandardError().toStdString();
            EXPECT_EQ(received.front().method, sent.method) << shell;
            EXPECT_EQ(received.front().target, sent.target) << shell;
            for (const auto &[name, value] : sent.headers) {
                EXPECT_EQ(received.front().Count(name), 1u) << shell << " " << name;
                EXPECT_EQ(received.front().Header(name), value) << shell << " " << name;
            }
            for (const std::string &name : sent.absent)
                EXPECT_FALSE(received.front().Has(name)) << shell << " " << name;
        }
    }
}

} // namespace
} // namespace quorlane
