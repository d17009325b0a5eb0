// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Com.h"
#include "platform/LibraryLoader.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quorlane::test {

// The COM shim and the built-in library loader, each call written into one
// shared log so that the order of start-up and shut-down can be read back.
class RecordingCom : public ComApi {
public:
    // Only a reference to the log is held, so the log must outlive this object.
    explicit RecordingCom(std::vector<std::string> &log) : log_(log) {}
    // The call is logged first and then passed to a real ComApartment, so the result and the
    // reference count are the apartment's.
    HRESULT CoInitialize(void *reserved) override
    {
        log_.push_back("CoInitialize");
        return apartment_.CoInitialize(reserved);
    }
    void CoUninitialize() override
    {
        log_.push_back("CoUninitialize");
        apartment_.CoUninitialize();
    }
    int References() const { return apartment_.References(); }

private:
    // RecordingCom and RecordingLoader share this log, so their entries interleave in the real
    // order of calls.
    std::vector<std::string> &log_;
    ComApartment apartment_;
};

class RecordingLoader : public LibraryLoader {
public:
    explicit RecordingLoader(std::vector<std::string> &log) : log_(log) {}
    // Each loader call is logged and then passed on to BuiltinLibraryLoader, whose results are
    // returned unchanged.
    ModuleHandle LoadLibraryA(const char *fileName) override
    {
        log_.push_back("LoadLibraryA");
        return loader_.LoadLibraryA(fileName);
    }
    ProcAddress GetProcAddress(ModuleHandle module, const char *procName) override
    {
        log_.push_back("GetProcAddress");
        return loader_.GetProcAddress(module, procName);
    }
    void FreeLibrary(ModuleHandle module) override
    {
        log_.push_back("FreeLibrary");
        loader_.FreeLibrary(module);
    }
    int LoadCount() const { return loader_.LoadCount(); }
    // Counts the log entries equal to `name`, across the whole shared log. For example,
    // {"LoadLibraryA", "CoInitialize", "LoadLibraryA"} gives 2 for "LoadLibraryA".
    long Calls(const std::string &name) const { return std::count(log_.begin(), log_.end(), name); }

private:
    std::vector<std::string> &log_;
    BuiltinLibraryLoader loader_;
};

} // namespace quorlane::test
