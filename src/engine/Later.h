#pragma once
// A collaborator that is created after the subsystem that calls it. The composition root
// binds it once every subsystem exists; the subsystem calls it only from its handlers, never
// from its constructor.
#include <QtGlobal>

namespace engine {

template <class T>
class Later {
public:
    void bind(T &target) { target_ = &target; }
    bool bound() const { return target_ != nullptr; }
    T &operator*() const
    {
        Q_ASSERT_X(target_, "engine::Later", "called before the composition root bound it");
        return *target_;
    }
    T *operator->() const { return &**this; }

private:
    T *target_ = nullptr;
};

} // namespace engine
