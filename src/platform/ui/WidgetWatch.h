#pragma once

// Lets a tool hear what the screen shows as it changes (the runner's trace of the tutor text and the
// progress bar) without the game knowing of it.
#include <functional>
#include <utility>
#include <vector>

namespace Engine {

class Image;
class TextLabel;

/// The context's watchers of widget changes (`context.Service<WidgetWatch>()`): told of every
/// change of a label's text and of an image's fill amount, after it happened, in the order they were
/// added; a set that changes nothing tells nobody.
class WidgetWatch {
public:
    using TextWatcher = std::function<void(const TextLabel& label)>;
    using FillWatcher = std::function<void(const Image& image)>;

    void AddTextWatcher(TextWatcher watcher) { textWatchers.push_back(std::move(watcher)); }
    void AddFillWatcher(FillWatcher watcher) { fillWatchers.push_back(std::move(watcher)); }

    void TellText(const TextLabel& label) const {
        for (const TextWatcher& watcher : textWatchers) {
            watcher(label);
        }
    }
    void TellFill(const Image& image) const {
        for (const FillWatcher& watcher : fillWatchers) {
            watcher(image);
        }
    }

private:
    std::vector<TextWatcher> textWatchers;
    std::vector<FillWatcher> fillWatchers;
};

}  // namespace Engine
