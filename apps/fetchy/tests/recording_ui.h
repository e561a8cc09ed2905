// A FetchyUi that records what the program would show and answers the
// questions as the test says.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "apps/fetchy/fetchy_ui.h"

namespace fetchy_test {

struct Box {
    std::string text;
    std::string caption;
};

// The recording methods take the mutex, while the answer fields (answer_yes, live_parent,
// post_succeeds) are plain settings for the test to fill in before the code under test asks.
class RecordingUi : public fetchy::FetchyUi {
public:
    void ShowProgress(int position, const std::string& text) override {
        std::lock_guard lock(mutex);
        positions.push_back(position);
        texts.push_back(text);
        // Runs after the push and with the mutex still held: the callback finds the new entry last
        // in the vectors, but must not lock the mutex or call a recording method, as std::mutex is
        // not recursive.
        if (on_progress)
            on_progress();
    }
    void ShowBox(const std::string& text, const std::string& caption) override {
        std::lock_guard lock(mutex);
        boxes.push_back({text, caption});
        if (on_box)
            on_box();
    }
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        std::lock_guard lock(mutex);
        questions.push_back({text, caption});
        return answer_yes;
    }
    bool IsParentWindow(std::uint32_t window) override { return window == live_parent; }
    bool PostToParent(std::uint32_t window, int id) override {
        std::lock_guard lock(mutex);
        // The post is recorded even when post_succeeds is false, so refused attempts can be
        // checked too.
        posts.push_back({window, id});
        return post_succeeds;
    }
    void CloseMainWindow() override { ++closes; }

    std::mutex mutex;
    std::vector<int> positions;
    std::vector<std::string> texts;
    std::vector<Box> boxes;
    std::vector<Box> questions;
    std::vector<std::pair<std::uint32_t, int>> posts;
    int closes = 0;
    bool answer_yes = false;
    std::uint32_t live_parent = 0;
    bool post_succeeds = true;
    std::function<void()> on_progress;
    std::function<void()> on_box;
};

}  // namespace fetchy_test
