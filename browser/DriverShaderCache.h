// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTemporaryDir>

#include <optional>

namespace quorlane {

// The OpenGL driver (Mesa) compiles the shaders each of its contexts draws
// with: the window's, the view's, the engine's compositor, most of them the
// same ones. Through its shader cache a context takes what an earlier one
// compiled, which on a machine without a GPU saves tens of milliseconds
// before the first page shows. The driver would keep that cache under the
// user's cache folder, where the program stores nothing: each run gives it a
// private folder in the temp folder instead, removed when the run ends, or
// by the next start after a crash, as the engine's own. Made before the
// application object, whose shared context loads the driver; a user who has
// chosen where the driver's cache goes, or that there be none, keeps that.
class DriverShaderCache {
public:
    DriverShaderCache();
    ~DriverShaderCache();
    DriverShaderCache(const DriverShaderCache &) = delete;
    DriverShaderCache &operator=(const DriverShaderCache &) = delete;

    // Removes the folder now, with the driver's contexts still alive (they
    // then neither find nor keep anything): the program's event loop has
    // ended, and a shut-down cut short by its deadline leaves nothing.
    void Remove();

private:
    std::optional<QTemporaryDir> folder_;
    int ownerLock_ = -1; // held while the folder is in use
    bool cacheNamed_ = false; // MESA_SHADER_CACHE_DIR names the folder
};

} // namespace quorlane
