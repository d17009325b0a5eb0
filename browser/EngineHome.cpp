#include "EngineHome.h"

#include "EngineHomeOwner.h"

#include <QDir>
#include <QSettings>

#include <unistd.h>

namespace quorlane {
namespace {

std::optional<QByteArray> Variable(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

// Where Qt keeps user settings when nothing else is said.
QString UserConfigurationFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    return xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : xdg;
}

void PointUserSettingsAt(const QString &folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

// Clears away what crashed runs left first (a member initialiser, so it
// comes before the folder is made).
QString FolderTemplate()
{
    RemoveAbandonedEngineHomes(QDir::tempPath(), ::geteuid());
    return QDir::tempPath() + QLatin1Char('/') + QString::fromLatin1(kEngineHomePrefix) + QStringLiteral("XXXXXX");
}

} // namespace

EngineHome::EngineHome()
    : folder_(FolderTemplate())
{
    if (!folder_.isValid())
        return;
    ownerLock_ = HoldEngineHome(folder_.path());
    KeepSessionFiles();
    const QDir home(folder_.path());
    const std::pair<const char *, const char *> xdgFolders[] = {{"XDG_CONFIG_HOME", "config"},
                                                                {"XDG_DATA_HOME", "data"},
                                                                {"XDG_CACHE_HOME", "cache"},
                                                                {"XDG_STATE_HOME", "state"}};
    for (const auto &[variable, name] : xdgFolders)
        Redirect(variable, QFile::encodeName(home.filePath(QString::fromLatin1(name))));
    Redirect("HOME", QFile::encodeName(folder_.path()));
    PointUserSettingsAt(home.filePath(QStringLiteral("config")));
}

// What the desktop session finds through HOME stays found: the X server's
// key and the sound server's cookie, for the engine's helper processes.
void EngineHome::KeepSessionFiles()
{
    if (!qEnvironmentVariableIsSet("HOME"))
        return;
    const QDir userHome(QDir::homePath());
    const QDir userConfiguration(UserConfigurationFolder());
    const std::pair<const char *, QString> sessionFiles[] = {
        {"XAUTHORITY", userHome.filePath(QStringLiteral(".Xauthority"))},
        {"PULSE_COOKIE", userConfiguration.filePath(QStringLiteral("pulse/cookie"))}};
    for (const auto &[variable, path] : sessionFiles) {
        if (!qEnvironmentVariableIsSet(variable) && QFile::exists(path))
            Redirect(variable, QFile::encodeName(path));
    }
}

void EngineHome::Redirect(const char *variable, const QByteArray &value)
{
    saved_.emplace_back(variable, Variable(variable));
    qputenv(variable, value);
}

EngineHome::~EngineHome()
{
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            qputenv(it->first, *it->second);
        else
            qunsetenv(it->first);
    }
    if (!saved_.empty())
        PointUserSettingsAt(UserConfigurationFolder());
    folder_.remove();
    if (ownerLock_ >= 0)
        ::close(ownerLock_);
}

} // namespace quorlane
