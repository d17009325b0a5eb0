// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up with a main window that cannot be created, for the
// end-to-end check of the failure box as the window system shows it.
#include "app/Startup.h"

#include "browser/DriverShaderCache.h"
#include "core/Exception.h"
#include "platform/Com.h"
#include "platform/LibraryLoader.h"
#include "ui/UnitMain.h"
#include "ui/UrlAutoComplete.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const quorlane::DriverShaderCache shaderCache;
    quorlane::PrepareProcessForApplication();
    QApplication application(argc, argv);
    quorlane::ComApartment com;
    quorlane::BuiltinLibraryLoader loader;
    quorlane::UrlAutoComplete autoComplete(loader, com);
    return quorlane::RunApplication(
        com, autoComplete,
        []() -> std::unique_ptr<quorlane::TFormMain> { throw quorlane::Exception("Class not registered"); },
        quorlane::ShowStartupFailure);
}
