#pragma once
// The calls one subsystem makes of another (or of the shell) through a narrow engine
// interface, as the composition root wires them: each forwards to the function it is given,
// so that a subsystem created early (the links) may be handed one that calls a subsystem
// created after it (the network setup).
#include <functional>

#include "engine/MainPages.h"
#include "engine/ReaderRestart.h"
#include "engine/UdpSynchronisation.h"

namespace shell {

class UdpSynchronisationCall final : public engine::UdpSynchronisation {
public:
    explicit UdpSynchronisationCall(std::function<engine::Answer(int)> call) : call_(std::move(call)) {}
    engine::Answer SynchroniseOverUdp(int reader) override { return call_(reader); }

private:
    std::function<engine::Answer(int)> call_;
};

class MainPagesCall final : public engine::MainPages {
public:
    explicit MainPagesCall(std::function<void()> showFirst) : showFirst_(std::move(showFirst)) {}
    void ShowFirstPage() override { showFirst_(); }

private:
    std::function<void()> showFirst_;
};

class ReaderRestartCall final : public engine::ReaderRestart {
public:
    explicit ReaderRestartCall(std::function<bool()> restart) : restart_(std::move(restart)) {}
    bool RestartReader() override { return restart_(); }

private:
    std::function<bool()> restart_;
};

} // namespace shell
