/*
 * Reads the two step lengths into a copy, checks their ranges and hands the copy over only when
 * there is no fault.
 */
#include "platform/scenedata/ProjectSettings.h"

#include <fmt/format.h>

#include "platform/data/JsonDocument.h"
#include "platform/data/JsonObjectReader.h"

namespace Engine {

std::vector<JsonError> ProjectSettings::Load(const std::filesystem::path& assetRoot,
                                             ProjectSettings& settings) {
    std::vector<JsonError> errors;
    JsonDocument file = JsonDocument::ReadFile(assetRoot / kFileName);
    if (!file.Ok()) {
        errors.push_back(file.Error());
        return errors;
    }
    // Starts from the caller's values, so a member absent from the file keeps what the caller
    // passed in.
    ProjectSettings read = settings;
    JsonObjectReader reader(file.Root(), errors);
    for (const std::string& name : file.Root().MemberNames()) {
        if (name.starts_with("//")) {
            reader.Accept(name);  // a comment
        }
    }
    const bool hasFixed = reader.Optional("fixedStep", read.fixedStep);
    const bool hasMaximum = reader.Optional("maximumStep", read.maximumStep);
    reader.Finish();
    // Ranges are checked only after a clean read, so a wrongly typed member does not bring a
    // second, misleading fault.
    if (errors.empty() && !(read.fixedStep >= kShortestStep && read.fixedStep <= kLongestStep)) {
        reader.Fault("fixedStep", fmt::format("the fixed step lies in {} to {} seconds, not {}",
                                              kShortestStep, kLongestStep, read.fixedStep));
    }
    if (errors.empty() && !(read.maximumStep >= read.fixedStep && read.maximumStep <= kLongestStep)) {
        // Blames the member the file did set: with only a fixedStep of 0.5, the maximum stays at
        // its default 0.333 and is too small, so the fault goes to fixedStep.
        reader.Fault(
            hasMaximum || !hasFixed ? "maximumStep" : "fixedStep",
            fmt::format("the maximum step ({}) is at least one fixed step ({}) and at most {} seconds",
                        read.maximumStep, read.fixedStep, kLongestStep));
    }
    if (errors.empty()) {
        settings = read;
    }
    return errors;
}

}  // namespace Engine
