// SPDX-License-Identifier: GPL-3.0-or-later
// The save dialog in the user's home while the process's HOME names another
// folder (the engine's private one): `~` and the sidebar's home entry.
#include "platform/SaveDialog.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <unistd.h>

namespace quorlane {
namespace {

// A leading "~" alone or "~/" becomes the given home; "~bob", a tilde inside a name or after
// another folder, and the empty string stay as typed. For example, "~/report.bin" with home
// "/home/ann" gives "/home/ann/report.bin".
TEST(ExpandTildeTest, OnlyTheUsersOwnTildeIsWrittenOut)
{
    const QString home = QStringLiteral("/home/ann");
    const std::pair<const char *, const char *> cases[] = {
        {"~", "/home/ann"},
        {"~/report.bin", "/home/ann/report.bin"},
        {"~/Downloads/a b.bin", "/home/ann/Downloads/a b.bin"},
        {"~bob/report.bin", "~bob/report.bin"},
        {"report~.bin", "report~.bin"},
        {"/tmp/~/x", "/tmp/~/x"},
        {"", ""},
    };
    // Streaming `typed` into the check names the failing case in gtest's message.
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(ExpandTilde(QString::fromUtf8(typed), home).toStdString(), expected) << typed;
}

class SaveDialogTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so `user` already exists when HOME is pointed at
    // it. The value HOME had before is kept so the destructor can put it back.
    SaveDialogTest() : savedHome_(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(user.path())); }
    // The destructor body runs before the temporary folders are removed, so HOME is restored even
    // after a test that moved it elsewhere.
    ~SaveDialogTest() override { qputenv("HOME", savedHome_); }

    // Asks with the dialog made while HOME was the user's, after HOME has
    // moved to the engine's folder; `answer` works the dialog once it is up.
    std::optional<QString> Ask(const std::function<void(QFileDialog &)> &answer)
    {
        // The dialog is made while HOME still names `user`. HOME is moved to `engine` only after
        // that, so each check shows what the dialog kept from its construction.
        FileSaveDialog dialog;
        qputenv("HOME", QFile::encodeName(engine.path()));
        // AskPath runs the dialog modally and does not return until it closes. The zero-delay
        // timer queues `answer` to run inside that modal loop, once the dialog is the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!shown) {
                // The failure is recorded and `answer` is skipped.
                ADD_FAILURE() << "no save dialog";
                return;
            }
            answer(*shown);
        });
        // The proposed path names `user`'s Downloads folder and the file report.bin. The result is
        // whatever AskPath returns after `answer` has closed the dialog.
        return dialog.AskPath(QDir(user.path()).filePath(QStringLiteral("Downloads/report.bin")));
    }

    // `user` plays the person's home and `engine` the engine's private one. Both are temporary and
    // are deleted with the fixture.
    QTemporaryDir user, engine;

private:
    const QByteArray savedHome_;
};

TEST_F(SaveDialogTest, TildeAndTheHomeEntryAreTheUsersHome)
{
    // Downloads must exist for the dialog to open in it, which the directory check below compares
    // against.
    ASSERT_TRUE(QDir(user.path()).mkpath(QStringLiteral("Downloads")));
    const auto chosen = Ask([&](QFileDialog &shown) {
        EXPECT_TRUE(shown.sidebarUrls().contains(QUrl::fromLocalFile(user.path())));
        EXPECT_FALSE(shown.sidebarUrls().contains(QUrl::fromLocalFile(engine.path())));
        EXPECT_EQ(shown.directory().absolutePath(), QDir(user.path()).filePath(QStringLiteral("Downloads")));
        auto *name = shown.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // The proposed path is split: its folder becomes the dialog's directory and only the file
        // name goes into the field.
        EXPECT_EQ(name->text(), QStringLiteral("report.bin"));
        name->setText(QStringLiteral("~/tilde.bin"));
        static_cast<QDialog &>(shown).accept(); // as the Save button does
    });
    ASSERT_TRUE(chosen.has_value());
    // "~/tilde.bin" resolves in `user`, not in `engine`, although HOME names `engine` by the time
    // the dialog is up.
    EXPECT_EQ(*chosen, QDir(user.path()).filePath(QStringLiteral("tilde.bin")));
}

TEST_F(SaveDialogTest, ACancelledDialogChoosesNothing)
{
    EXPECT_EQ(Ask([](QFileDialog &shown) { shown.reject(); }), std::nullopt);
}

TEST_F(SaveDialogTest, TheHomeKeyAndTheCompletionOfTildeLeadToTheUsersHome)
{
    // One file is made in each home, with different first letters. Only the user's file starts
    // with "u", so a completion of "u" appears only if the user's home is the folder being listed.
    for (const auto &[folder, file] : {std::pair{&user, "users-file.txt"}, std::pair{&engine, "engines-file.txt"}}) {
        QFile touched(QDir(folder->path()).filePath(QString::fromLatin1(file)));
        // Opening write-only creates the empty file; the QFile closes it as it goes out of scope
        // at the end of each pass.
        ASSERT_TRUE(touched.open(QIODevice::WriteOnly));
    }
    const auto chosen = Ask([&](QFileDialog &shown) {
        QAction *goHome = nullptr;
        // The home action is found by its Ctrl+Shift+H shortcut; if several actions carry it, the
        // last one wins.
        for (QAction *action : shown.actions()) {
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H))
                goHome = action;
        }
        ASSERT_NE(goHome, nullptr);
        goHome->trigger(); // as Ctrl+Shift+H does
        EXPECT_EQ(shown.directory().absolutePath(), user.path());

        auto *name = shown.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->clear();
        QTest::keyClicks(name, QStringLiteral("~/"));
        // "~/" typed into the field is written out at once as the user's folder plus a slash.
        EXPECT_EQ(name->text(), user.path() + QLatin1Char('/'));
        QTest::keyClicks(name, QStringLiteral("u"));
        // The completion lists what is in the user's home, never the engine's.
        QCompleter *completion = name->completer();
        ASSERT_NE(completion, nullptr);
        // Completions load asynchronously, so this polls for up to five seconds for at least one
        // entry.
        EXPECT_TRUE(QTest::qWaitFor([&] { return completion->completionCount() > 0; }, 5000));
        EXPECT_EQ(completion->currentCompletion(), QStringLiteral("users-file.txt"));
        // Rejecting leaves nothing chosen, as the final check expects.
        shown.reject();
    });
    EXPECT_EQ(chosen, std::nullopt);
}

TEST_F(SaveDialogTest, WithoutHomeTheAccountsHomeIsTheUsers)
{
    // The fixture's HOME (the `user` folder) is kept so it can be put back after the test unsets
    // HOME.
    const QByteArray kept = qgetenv("HOME");
    qunsetenv("HOME");
    // getpwuid gives the effective user's account entry; pw_dir is its home folder, decoded from
    // local 8-bit form.
    const QString accounts = QFile::decodeName(::getpwuid(::geteuid())->pw_dir);
    EXPECT_EQ(UserHome(), QDir::cleanPath(accounts));
    // With HOME unset, both UserHome and DownloadsFolder are expected to equal the account's home
    // after cleanPath.
    EXPECT_EQ(DownloadsFolder(), QDir::cleanPath(accounts));
    {
        FileSaveDialog dialog; // made without HOME: `~` is the account's home
        qputenv("HOME", QFile::encodeName(engine.path()));
        QTimer::singleShot(0, [&] {
            auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Inside this void lambda, ASSERT_NE only returns from the lambda and does not end the
            // test.
            ASSERT_NE(shown, nullptr);
            shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("~/saved.bin"));
            static_cast<QDialog *>(shown)->accept();
        });
        const auto chosen = dialog.AskPath(QDir(accounts).filePath(QStringLiteral("report.bin")));
        ASSERT_TRUE(chosen.has_value());
        // The account's home is cleaned before the name is joined, so both sides of the comparison
        // agree on its form.
        EXPECT_EQ(*chosen, QDir(QDir::cleanPath(accounts)).filePath(QStringLiteral("saved.bin")));
    }
    // If an ASSERT above ends the test early, this line is skipped; the fixture's destructor still
    // restores the original HOME.
    qputenv("HOME", kept);
}

} // namespace
} // namespace quorlane
