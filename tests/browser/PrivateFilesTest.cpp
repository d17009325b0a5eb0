// The files the program makes for itself next to the user's: a download's
// partial file, and the engine's private folder in the temp folder. Neither
// may take or remove a file that is not the program's own.
#include "browser/EngineHomeOwner.h"
#include "browser/PartialFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace quorlane {
namespace {

void Touch(const QString &path, const QByteArray &content = "the user's")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

std::set<std::string> Names(const QString &folder)
{
    std::set<std::string> names;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        names.insert(name.toStdString());
    return names;
}

TEST(PartialFilesTest, ThePartialNameIsOneNeitherTheUserNorTheEngineNorAnotherDownloadHas)
{
    struct Case {
        std::set<std::string> existing; // files already in the folder
        std::set<std::string> taken;    // partial names of other downloads running
        std::string expected;
    };
    const Case cases[] = {
        {{}, {}, "report.bin.part"},
        {{"report.bin"}, {}, "report.bin.part"},
        {{"report.bin.part"}, {}, "report.bin.1.part"},
        {{"report.bin.part.download"}, {}, "report.bin.1.part"},
        {{"report.bin.part", "report.bin.1.part.download"}, {}, "report.bin.2.part"},
        {{}, {"report.bin.part"}, "report.bin.1.part"},
        {{"report.bin.part"}, {"report.bin.1.part"}, "report.bin.2.part"},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        for (const std::string &name : c.existing)
            Touch(dir.filePath(QString::fromStdString(name)));
        QSet<QString> taken;
        for (const std::string &name : c.taken)
            taken.insert(dir.filePath(QString::fromStdString(name)));
        EXPECT_EQ(FreePartialName(dir.filePath(QStringLiteral("report.bin")), taken),
                  dir.filePath(QString::fromStdString(c.expected)))
            << c.expected;
        EXPECT_EQ(Names(folder.path()), c.existing) << "nothing is made while a name is found";
    }
}

TEST(PartialFilesTest, RemovingAPartialFileTakesTheEnginesToo)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    for (const char *name : {"a.bin.1.part", "a.bin.1.part.download", "a.bin.part", "a.bin", "a.bin.2.part"})
        Touch(dir.filePath(QString::fromLatin1(name)));
    RemovePartialFiles(dir.filePath(QStringLiteral("a.bin.1.part")));
    EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"a.bin", "a.bin.2.part", "a.bin.part"}));
}

class AbandonedEngineHomesTest : public ::testing::Test {
protected:
    // An engine folder as a run makes it; `held` keeps its lock as a live run does.
    QString Folder(const char *name, bool withLock = true)
    {
        const QString path = QDir(temp.path()).filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/data/fonts")));
        Touch(path + QStringLiteral("/data/cert9.db"));
        if (withLock)
            Touch(QDir(path).filePath(QString::fromLatin1(kOwnerLockName)));
        return path;
    }

    QTemporaryDir temp;
};

TEST_F(AbandonedEngineHomesTest, OnlyTheUsersFoldersNoProcessHoldsAreRemoved)
{
    QTemporaryDir outside; // what a link inside a folder points at
    Touch(QDir(outside.path()).filePath(QStringLiteral("font.ttf")));

    const QString abandoned = Folder("quorlane-engine-abc123");
    ASSERT_TRUE(QFile::link(outside.path(), abandoned + QStringLiteral("/linked")));
    const QString live = QDir(temp.path()).filePath(QStringLiteral("quorlane-engine-live01"));
    ASSERT_TRUE(QDir().mkpath(live));
    const int liveLock = HoldEngineHome(live);
    ASSERT_GE(liveLock, 0);
    Folder("quorlane-engine-nolock", false);
    Folder("other-program-abc123");
    const QString target = Folder("elsewhere");
    ASSERT_TRUE(QFile::link(target, QDir(temp.path()).filePath(QStringLiteral("quorlane-engine-symlnk"))));

    // Another user's folders: all of these are ours, so none is removed.
    RemoveAbandonedEngineHomes(temp.path(), ::geteuid() + 1);
    EXPECT_EQ(Names(temp.path()),
              (std::set<std::string>{"elsewhere", "other-program-abc123", "quorlane-engine-abc123",
                                     "quorlane-engine-live01", "quorlane-engine-nolock", "quorlane-engine-symlnk"}));

    RemoveAbandonedEngineHomes(temp.path(), ::geteuid());
    EXPECT_EQ(Names(temp.path()),
              (std::set<std::string>{"elsewhere", "other-program-abc123", "quorlane-engine-live01",
                                     "quorlane-engine-nolock", "quorlane-engine-symlnk"}));
    EXPECT_EQ(Names(live), (std::set<std::string>{kOwnerLockName}));
    EXPECT_EQ(Names(outside.path()), (std::set<std::string>{"font.ttf"})) << "a link is removed, not followed";
    EXPECT_EQ(Names(target), (std::set<std::string>{"data", kOwnerLockName}));

    ::close(liveLock); // the run ends without removing its folder: the next start does
    RemoveAbandonedEngineHomes(temp.path(), ::geteuid());
    EXPECT_EQ(Names(temp.path()).count("quorlane-engine-live01"), 0u);
}

} // namespace
} // namespace quorlane
