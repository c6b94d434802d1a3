#pragma once

#include <memory>

namespace TheGame::Models {

/// A reference to a model kept outside its controller (a closest target, a carried body): it reads
/// as null once the model is gone. Two references are equal when they name the same model, even
/// after it is gone; an empty reference equals only another empty one.
template <typename T>
class ModelRef {
public:
    ModelRef() = default;
    ModelRef(const std::shared_ptr<T>& model)  // NOLINT(google-explicit-constructor)
        : target(model), raw(model.get()) {}
    /// From a model that is owned by a shared pointer (every model a controller made is).
    explicit ModelRef(T* model) {
        if (model != nullptr) {
            target = std::static_pointer_cast<T>(model->shared_from_this());
            raw = model;
        }
    }

    /// Models live and go on the main thread only, so a reference that has not expired names a
    /// live model, without taking a share of it (which costs two atomic updates a call).
    T* Get() const { return target.expired() ? nullptr : raw; }
    std::shared_ptr<T> Lock() const { return target.lock(); }
    bool Empty() const {
        return !target.owner_before(std::weak_ptr<T>{}) && !std::weak_ptr<T>{}.owner_before(target);
    }
    explicit operator bool() const { return Get() != nullptr; }

    bool operator==(const ModelRef& other) const {
        return !target.owner_before(other.target) && !other.target.owner_before(target);
    }

private:
    std::weak_ptr<T> target;
    T* raw = nullptr;
};

}  // namespace TheGame::Models
