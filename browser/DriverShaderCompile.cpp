// SPDX-License-Identifier: GPL-3.0-or-later
#include "DriverShaderCompile.h"

#include <QByteArray>
#include <QtGlobal>

namespace quorlane {

void CompileDriverShadersQuickly()
{
    // A list of the driver's own switches: whatever the user put there is theirs.
    if (!qEnvironmentVariableIsSet("GALLIVM_PERF"))
        qputenv("GALLIVM_PERF", QByteArrayLiteral("nopt"));
}

} // namespace quorlane
