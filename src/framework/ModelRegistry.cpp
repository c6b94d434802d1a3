/*
 * Drops a model from the ordered list by address; an unlisted one leaves the version as it was.
 */
#include "framework/ModelRegistry.h"

#include <algorithm>

namespace TheGame::Models {

void ModelRegistry::Remove(const Model& model) {
    auto it = std::find(models.begin(), models.end(), &model);
    if (it != models.end()) {
        models.erase(it);
        ++version;
    }
}

}  // namespace TheGame::Models
