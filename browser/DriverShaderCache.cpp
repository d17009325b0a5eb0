#include "DriverShaderCache.h"

#include "EngineHomeOwner.h"

#include <QFile>

#include <unistd.h>

namespace quorlane {
namespace {

bool UserChoseTheDriversCache()
{
    return qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE") || qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DIR");
}

} // namespace

DriverShaderCache::DriverShaderCache()
{
    if (UserChoseTheDriversCache())
        return;
    folder_.emplace(NewPrivateFolderTemplate());
    if (folder_->isValid())
        ownerLock_ = HoldEngineHome(folder_->path());
    if (ownerLock_ >= 0)
        qputenv("MESA_SHADER_CACHE_DIR", QFile::encodeName(folder_->path()));
    else
        qputenv("MESA_SHADER_CACHE_DISABLE", "true"); // no private place for it: no cache
}

DriverShaderCache::~DriverShaderCache()
{
    if (ownerLock_ < 0)
        return;
    qunsetenv("MESA_SHADER_CACHE_DIR");
    folder_->remove();
    ::close(ownerLock_);
}

} // namespace quorlane
