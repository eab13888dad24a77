#pragma once
// The pages of the main window as a subsystem may ask to show them (the shell implements it).
namespace engine {

class MainPages {
public:
    virtual ~MainPages() = default;
    // Shows the first page of the main page control.
    virtual void ShowFirstPage() = 0;
};

} // namespace engine
