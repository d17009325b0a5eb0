#include "EngineHome.h"

#include <QDir>

namespace quorlane {

EngineHome::EngineHome()
    : folder_(QDir::tempPath() + QStringLiteral("/quorlane-engine-XXXXXX"))
    , userHome_(qgetenv("HOME"))
    , hadHome_(qEnvironmentVariableIsSet("HOME"))
{
    if (folder_.isValid())
        qputenv("HOME", QFile::encodeName(folder_.path()));
}

EngineHome::~EngineHome()
{
    if (hadHome_)
        qputenv("HOME", userHome_);
    else
        qunsetenv("HOME");
}

} // namespace quorlane
