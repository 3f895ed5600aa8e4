// A machine the tests play in place of the system: the files it shows its state
// in (/proc, the cgroup mounts) are the test's, and so are its processors where
// the test sets them. Everything else (mapping memory, the program's path) is the
// real system's.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/System.h"

class CPlayedMachine : public CSystem {
public:
    std::map<std::string, std::string> files;
    std::optional<unsigned> processors;
    std::optional<int> affinity;
    std::optional<std::uint64_t> physicalBytes;

    bool ReadText(const std::string& strPath, std::string& text) const override {
        const auto it = files.find(strPath);
        if (it == files.end())
            return false;
        text = it->second;
        return true;
    }
    unsigned Processors() const override { return processors ? *processors : CSystem::Processors(); }
    int AffinityProcessors() const override { return affinity ? *affinity : CSystem::AffinityProcessors(); }
    std::uint64_t PhysicalMemory() const override {
        return physicalBytes ? *physicalBytes : CSystem::PhysicalMemory();
    }
};
