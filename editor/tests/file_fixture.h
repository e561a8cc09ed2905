// A fixture for the tests of buffer files: a fresh folder per test, a
// message box and the questions of a file another program changed that
// record every question and answer from a script, and small helpers over
// files.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editor/buffer_file.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/peer_files.h"

struct AskedBox {
    std::string caption;
    std::string text;
};

inline std::vector<AskedBox>& asked_boxes() {
    static std::vector<AskedBox> boxes;
    return boxes;
}
// Answers for yes/no questions, in order; once empty, "no".
inline std::deque<int>& box_answers() {
    static std::deque<int> answers;
    return answers;
}

// Answers to the questions with buttons of their own (BUF_CONFLICT_*), in
// order; once empty, -1 (the box closed). The name a "save elsewhere"
// gets ("" cancels), and the notices shown.
inline std::deque<int>& choice_answers() {
    static std::deque<int> answers;
    return answers;
}
inline std::string& chosen_name() {
    static std::string name;
    return name;
}
inline std::vector<std::string>& notices() {
    static std::vector<std::string> shown;
    return shown;
}

class FileTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        std::string pattern = testing::TempDir() + "/buffile-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        char real[PATH_MAX];
        ASSERT_NE(realpath(name.data(), real), nullptr);
        dir_ = real;
        chmod(dir_.c_str(), 0777);
        asked_boxes().clear();
        box_answers().clear();
        buf_SetMessageBox([](const char* text, const char* caption, int yesno, int, int) {
            asked_boxes().push_back({caption, text});
            if (!yesno) return 1;
            if (box_answers().empty()) return 0;
            int answer = box_answers().front();
            box_answers().pop_front();
            return answer;
        });
        choice_answers().clear();
        chosen_name().clear();
        notices().clear();
        BufferQuestions questions{};
        questions.choose = [](const char* text, const char* caption, const char* const*, int) {
            asked_boxes().push_back({caption, text});
            if (choice_answers().empty()) return -1;
            int answer = choice_answers().front();
            choice_answers().pop_front();
            return answer;
        };
        questions.save_name = [](const char*, std::string* name) {
            *name = chosen_name();
            return !name->empty();
        };
        questions.notify = [](const char* text) { notices().push_back(text); };
        buf_SetQuestions(questions);
        saved_copies_ = buf_backupcopies;
    }
    void TearDown() override {
        buf_SetFileWriteHook(nullptr);
        buf_SetFileHooks(BufferFileHooks{nullptr, nullptr});
        buf_SetQuestions(BufferQuestions{});
        buf_backupcopies = saved_copies_;
        EditorTest::TearDown();
        std::system(("chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'").c_str());
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Loads a file and makes a real edit that leaves the text as it was.
    TextBuffer* load_touched(const std::string& file) {
        TextBuffer* b = buf_load(file.c_str());
        if (b) touch(b);
        return b;
    }
    static void touch(TextBuffer* b) {
        insert(b, 0, 0, "Z");
        buf_delete(b, 0, 0, 0, 1);
    }
    // Replaces the whole text of the buffer; a text without a final line
    // end, as the buffer of a file that has one holds it.
    static void set_text(TextBuffer* b, const std::string& text) {
        if (b->lines > 0) buf_delete(b, 0, 0, b->lines - 1, buf_line(b, b->lines - 1)->length);
        if (!text.empty()) insert(b, 0, 0, text);
    }

    static bool asked(const std::string& caption) {
        for (const AskedBox& box : asked_boxes())
            if (box.caption == caption) return true;
        return false;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> out;
        if (DIR* d = opendir(dir_.c_str())) {
            while (struct dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") out.push_back(n);
            }
            closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    static mode_t mode_of(const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    // Runs fn in a child process as the unprivileged user "nobody" (file
    // permissions bind root in no way); returns fn's result, or -1.
    static int as_nobody(const std::function<int()>& fn) {
        pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(200);
            _exit(fn());
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir_;  // the test's folder

private:
    int32_t saved_copies_ = 1000;
};
