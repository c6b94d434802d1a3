#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TheGame::Models {

class Model;

/// Every model that exists, in order of creation. A model enters when it is made and leaves when it
/// is destroyed; models are destroyed only when their controller is freed at the end of a frame, so
/// the list never changes under a walk of it.
class ModelRegistry {
public:
    void Add(Model& model) {
        models.push_back(&model);
        ++version;
    }
    void Remove(const Model& model);
    const std::vector<Model*>& All() const { return models; }
    std::size_t Count() const { return models.size(); }
    /// Grows whenever a model enters or leaves, so that what is kept about the list can tell it
    /// still holds.
    std::uint64_t Version() const { return version; }

private:
    std::vector<Model*> models;
    std::uint64_t version = 0;
};

}  // namespace TheGame::Models
