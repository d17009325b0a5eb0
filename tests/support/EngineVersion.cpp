// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the Qt and browser engine versions the tests run against.
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <cstdio>

int main()
{
    std::printf("Qt %s, Qt WebEngine %s, Chromium %s\n", qVersion(), qWebEngineVersion(), qWebEngineChromiumVersion());
    return 0;
}
