// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/UrlAutoComplete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlane {
namespace {

// The fixture points this at its own log, so the free entry point and the loader and COM doubles
// all append to one ordered sequence; it is null outside a fixture, so the scripted entry point
// may only be reached while a test runs.
std::vector<std::string> *g_calls = nullptr; // the scripted entry point has no context argument
// What the scripted entry point returns; the fixture resets it to kS_OK for every test, so a test
// that changes it does not carry over into the next.
HRESULT g_result = kS_OK;

// Logs the flags in decimal, so flags 6 appear as "SHAutoComplete(6)"; the window handle is
// ignored.
HRESULT ScriptedAutoComplete(WindowHandle, std::uint32_t flags)
{
    g_calls->push_back("SHAutoComplete(" + std::to_string(flags) + ")");
    return g_result;
}

// A loader and COM that record every call into one log.
class ScriptedPlatform : public LibraryLoader, public ComApi {
public:
    ModuleHandle LoadLibraryA(const char *name) override
    {
        calls.push_back(std::string("LoadLibraryA(") + name + ")");
        // The handle is the address of this object's own int, which lets FreeLibrary tell whether
        // the module hands back the handle it was given.
        return hasLibrary ? &library : nullptr;
    }
    ProcAddress GetProcAddress(ModuleHandle, const char *name) override
    {
        calls.push_back(std::string("GetProcAddress(") + name + ")");
        // The module calls through this pointer, so the call lands in ScriptedAutoComplete and is
        // logged after CoInitialize.
        return hasEntryPoint ? reinterpret_cast<ProcAddress>(&ScriptedAutoComplete) : nullptr;
    }
    void FreeLibrary(ModuleHandle module) override
    {
        // Any other handle is logged as "FreeLibrary(unknown)", which makes an exact log
        // comparison fail.
        calls.push_back(module == &library ? "FreeLibrary" : "FreeLibrary(unknown)");
    }
    HRESULT CoInitialize(void *) override
    {
        calls.push_back("CoInitialize");
        return comResult;
    }
    void CoUninitialize() override { calls.push_back("CoUninitialize"); }

    bool hasLibrary = true;
    bool hasEntryPoint = true;
    HRESULT comResult = kS_OK;
    int library = 0;
    std::vector<std::string> calls;
};

class UrlAutoCompleteTest : public ::testing::Test {
protected:
    UrlAutoCompleteTest() { g_calls = &platform.calls; g_result = kS_OK; }
    ~UrlAutoCompleteTest() override { g_calls = nullptr; }
    ScriptedPlatform platform;
    using Calls = std::vector<std::string>;
};

// COM is initialised after the lookup and just before the call, and cleanup runs in reverse:
// CoUninitialize before FreeLibrary.
TEST_F(UrlAutoCompleteTest, AttachesOnceLoadedAndCleansUpComThenLibrary)
{
    UrlAutoComplete module(platform, platform);
    EXPECT_TRUE(module.EnableUrlAutoComplete(nullptr, 6));
    module.ExitCleanup();
    EXPECT_EQ(platform.calls, (Calls{"LoadLibraryA(Shlwapi.dll)", "GetProcAddress(SHAutoComplete)", "CoInitialize",
                                     "SHAutoComplete(6)", "CoUninitialize", "FreeLibrary"}));
}

// A failed load is not remembered, so each call loads again, and ExitCleanup then has nothing to
// release.
TEST_F(UrlAutoCompleteTest, WithoutTheLibraryNothingElseHappensAndTheNextCallTriesAgain)
{
    platform.hasLibrary = false;
    UrlAutoComplete module(platform, platform);
    EXPECT_FALSE(module.EnableUrlAutoComplete(nullptr, 6));
    EXPECT_FALSE(module.EnableUrlAutoComplete(nullptr, 6));
    module.ExitCleanup();
    EXPECT_EQ(platform.calls, (Calls{"LoadLibraryA(Shlwapi.dll)", "LoadLibraryA(Shlwapi.dll)"}));
}

// The library was loaded, so it is freed, but CoInitialize never ran, so there is no
// CoUninitialize either.
TEST_F(UrlAutoCompleteTest, WithoutTheEntryPointComIsUntouchedAndOnlyTheLibraryIsFreed)
{
    platform.hasEntryPoint = false;
    UrlAutoComplete module(platform, platform);
    EXPECT_FALSE(module.EnableUrlAutoComplete(nullptr, 6));
    module.ExitCleanup();
    EXPECT_EQ(platform.calls,
              (Calls{"LoadLibraryA(Shlwapi.dll)", "GetProcAddress(SHAutoComplete)", "FreeLibrary"}));
}

// The library stays loaded and COM stays initialised between calls, while the entry point is
// looked up afresh on each call.
TEST_F(UrlAutoCompleteTest, TwoCallsLoadOnceLookUpTwiceAndInitialiseComOnce)
{
    UrlAutoComplete module(platform, platform);
    EXPECT_TRUE(module.EnableUrlAutoComplete(nullptr, 6));
    EXPECT_TRUE(module.EnableUrlAutoComplete(nullptr, 2));
    EXPECT_EQ(platform.calls, (Calls{"LoadLibraryA(Shlwapi.dll)", "GetProcAddress(SHAutoComplete)", "CoInitialize",
                                     "SHAutoComplete(6)", "GetProcAddress(SHAutoComplete)", "SHAutoComplete(2)"}));
}

// kS_FALSE and HRESULT{2} are success codes by the COM sign convention, yet the module still
// reports false for them.
TEST_F(UrlAutoCompleteTest, OnlyExactlySOkCountsAsSuccess)
{
    UrlAutoComplete module(platform, platform);
    for (const HRESULT result : {kS_FALSE, HRESULT{2}, kE_FAIL, kE_NOTIMPL}) {
        g_result = result;
        EXPECT_FALSE(module.EnableUrlAutoComplete(nullptr, 6)) << result;
    }
}

// The CoInitialize result is not examined: the call proceeds, and cleanup still pairs it with
// CoUninitialize before FreeLibrary.
TEST_F(UrlAutoCompleteTest, AFailingCoInitializeIsNotChecked)
{
    platform.comResult = kE_UNEXPECTED;
    UrlAutoComplete module(platform, platform);
    EXPECT_TRUE(module.EnableUrlAutoComplete(nullptr, 6));
    module.ExitCleanup();
    EXPECT_EQ(platform.calls.back(), "FreeLibrary");
    EXPECT_EQ(platform.calls[platform.calls.size() - 2], "CoUninitialize");
}

TEST_F(UrlAutoCompleteTest, CleanupWithoutAnyCallDoesNothing)
{
    UrlAutoComplete module(platform, platform);
    module.ExitCleanup();
    EXPECT_TRUE(platform.calls.empty());
}

// The uppercase name is accepted, another DLL name is refused, and only the exact export name
// resolves. LoadCount returning to 0 shows that one free balances one load.
TEST(BuiltinLibraryLoaderTest, ProvidesTheShellLibraryByNameOnly)
{
    BuiltinLibraryLoader loader;
    EXPECT_EQ(loader.LoadLibraryA("kernel32.dll"), nullptr);
    const ModuleHandle shell = loader.LoadLibraryA("SHLWAPI.DLL");
    ASSERT_NE(shell, nullptr);
    EXPECT_NE(loader.GetProcAddress(shell, "SHAutoComplete"), nullptr);
    EXPECT_EQ(loader.GetProcAddress(shell, "SHAutoCompleteW"), nullptr);
    EXPECT_EQ(ShellAutoComplete(nullptr, 6), kE_INVALIDARG); // not an edit box
    loader.FreeLibrary(shell);
    EXPECT_EQ(loader.LoadCount(), 0);
}

} // namespace
} // namespace quorlane
