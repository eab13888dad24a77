#pragma once
// Asking the reader discovery for a Listage of the links checked (a link box was checked, a
// serial adapter arrived): it runs now, or when the running one ends. The links are given
// it as a constructor reference.
namespace engine {

class ListageRequests {
public:
    virtual ~ListageRequests() = default;
    virtual void RequestListage() = 0;
};

} // namespace engine
