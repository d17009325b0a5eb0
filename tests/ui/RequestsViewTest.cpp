// SPDX-License-Identifier: GPL-3.0-or-later
// The Requests window as the user works it: a row copied as a curl command,
// from its menu or with the copy keys, is the command of that row's request,
// whatever the filter shows.
#include "ui/RequestsModel.h"
#include "ui/RequestsView.h"

#include "support/DialogDoubles.h"
#include "support/Doubles.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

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

class RequestsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.Take({Record(1, 1, "POST", "http://h/submit", Info::ResourceTypeMainFrame,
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

    RequestsModel model;
    test::ScriptedSaveDialog save;
    test::RecordingErrorDisplay errors;
    RequestsView view{model, save, errors};
};

TEST_F(RequestsViewTest, TheCopyKeysPutTheSelectedRowOnTheClipboardAsACurlCommand)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("http://h/submit"),
         QStringLiteral("curl -X POST http://h/submit -H 'X-XID: 0123456789AB' -H 'Accept-Language: en-us' "
                        "-H 'Cache-Control: max-age=0' # its body, if it had one, is not here: the engine never "
                        "shows the simulator a request's body")},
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

} // namespace
} // namespace quorlane
