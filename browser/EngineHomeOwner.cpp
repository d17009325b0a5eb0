#include "EngineHomeOwner.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlane {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool OwnedFolder(const QByteArray &path, uid_t user)
{
    struct stat status = {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == user;
}

} // namespace

int HoldEngineHome(const QString &folder)
{
    // Locked before it takes its name: a lock file under its name is always
    // one a live process holds, or held until that process ended.
    const QByteArray making = QFile::encodeName(QDir(folder).filePath(QStringLiteral("owner.lock.new")));
    const QByteArray lock = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kOwnerLockName)));
    const int fd = ::open(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(making.constData(), lock.constData()) != 0) {
        ::close(fd);
        ::unlink(making.constData());
        return -1;
    }
    return fd;
}

void RemoveAbandonedEngineHomes(const QString &tempFolder, uid_t user)
{
    const QDir temp(tempFolder);
    const QStringList names = temp.entryList({QString::fromLatin1(kEngineHomePrefix) + QLatin1Char('*')},
                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString folder = temp.filePath(name);
        if (!OwnedFolder(QFile::encodeName(folder), user))
            continue;
        const QByteArray lock = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kOwnerLockName)));
        const Descriptor fd(::open(lock.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        QDir(folder).removeRecursively();
    }
}

} // namespace quorlane
