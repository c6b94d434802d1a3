#pragma once

#include <cstddef>
#include <vector>

namespace TheGame::Models {

class Model;

/// Every model that exists, in order of creation. A model enters when it is made and leaves when it
/// is destroyed; models are destroyed only when their controller is freed at the end of a frame, so
/// the list never changes under a walk of it.
class ModelRegistry {
public:
    void Add(Model& model) { models.push_back(&model); }
    void Remove(const Model& model);
    const std::vector<Model*>& All() const { return models; }
    std::size_t Count() const { return models.size(); }

private:
    std::vector<Model*> models;
};

}  // namespace TheGame::Models
