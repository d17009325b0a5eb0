// Mail, phone and text-message links go to the desktop's handler with the
// environment the program was started with; a missing or failing handler is
// reported, never silent.
#include "platform/DesktopLinks.h"

#include "support/Doubles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace quorlane {
namespace {

class DesktopLinksTest : public ::testing::Test {
protected:
    // A handler that writes its arguments and its HOME next to itself, then
    // ends with `code`.
    QString Opener(int code)
    {
        const QString path = folder.filePath(QStringLiteral("opener"));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/arguments'\n"
                                    "printf '%s\\n' \"$HOME\" > '%1/home'\nexit %2\n")
                         .arg(folder.path())
                         .arg(code)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString Written(const char *name) const
    {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QProcessEnvironment UserEnvironment() const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/ann"));
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        return environment;
    }

    QTemporaryDir folder;
    test::RecordingErrorDisplay errors;
};

TEST_F(DesktopLinksTest, EachSchemeReachesTheHandlerWithTheUsersEnvironmentAndNothingElse)
{
    const DesktopLinks links(errors, UserEnvironment(), Opener(0));
    for (const char *link : {"mailto:ann@example.com?subject=Hello%20there", "tel:+15550100", "sms:+15550101"}) {
        QFile::remove(folder.filePath(QStringLiteral("home")));
        ASSERT_TRUE(QDesktopServices::openUrl(QUrl(QString::fromLatin1(link)))) << link;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Written("home").isEmpty(); }, 10000)) << link;
        EXPECT_EQ(Written("arguments"), QString::fromLatin1(link) + QLatin1Char('\n'));
        EXPECT_EQ(Written("home"), QStringLiteral("/home/ann\n"));
    }
    QTest::qWait(100);
    EXPECT_TRUE(errors.All().empty());
}

TEST_F(DesktopLinksTest, AHandlerThatIsMissingOrFailsIsReported)
{
    struct Case {
        const char *what;
        bool present;
        const char *saying;
    };
    const Case cases[] = {{"fails", true, "exit code 3"}, {"is missing", false, "could not be started"}};
    for (const Case &c : cases) {
        test::RecordingErrorDisplay reported;
        const QString opener = c.present ? Opener(3) : folder.filePath(QStringLiteral("no such program"));
        const DesktopLinks links(reported, UserEnvironment(), opener);
        ASSERT_TRUE(QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:ann@example.com"))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.All().empty(); }, 10000)) << c.what;
        ASSERT_EQ(reported.All().size(), 1u) << c.what;
        const std::string message = reported.All()[0];
        EXPECT_NE(message.find("mailto:"), std::string::npos) << message;
        EXPECT_NE(message.find("ann@example.com"), std::string::npos) << message;
        EXPECT_NE(message.find(c.saying), std::string::npos) << message;
    }
}

} // namespace
} // namespace quorlane
