#include "EngineHome.h"

#include <QDir>

#include <utility>

namespace quorlane {

EngineHome::EngineHome()
    : folder_(QDir::tempPath() + QStringLiteral("/quorlane-engine-XXXXXX"))
    , userHome_(qgetenv("HOME"))
    , hadHome_(qEnvironmentVariableIsSet("HOME"))
{
    if (!folder_.isValid())
        return;
    // What the desktop session finds through HOME stays found: the X server's
    // key and the sound server's cookie, for the engine's helper processes.
    const QDir userHome(QFile::decodeName(userHome_));
    const std::pair<const char *, const char *> sessionFiles[] = {{"XAUTHORITY", ".Xauthority"},
                                                                  {"PULSE_COOKIE", ".config/pulse/cookie"}};
    for (const auto &[variable, file] : sessionFiles) {
        const QString path = userHome.filePath(QString::fromLatin1(file));
        if (hadHome_ && !qEnvironmentVariableIsSet(variable) && QFile::exists(path)) {
            qputenv(variable, QFile::encodeName(path));
            kept_.push_back(variable);
        }
    }
    qputenv("HOME", QFile::encodeName(folder_.path()));
}

EngineHome::~EngineHome()
{
    for (const char *variable : kept_)
        qunsetenv(variable);
    if (hadHome_)
        qputenv("HOME", userHome_);
    else
        qunsetenv("HOME");
}

} // namespace quorlane
