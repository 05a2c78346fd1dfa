/*
 * Plays the user while a test drives windows: scripts and file answers are taken from the front of
 * their queues, and modal windows, messages and file dialogs are recorded as they come. A request
 * with no answer is a non-fatal failure followed by a close or a cancel, so the test runs on to
 * its end. The destructor reports what is still queued.
 */
#include "widgets/tests/test_host.h"

#include "convert/convert.h"

#include <gtest/gtest.h>

namespace kliche::ui {

TestHost::~TestHost() {
    if (!scripts.empty())
        ADD_FAILURE() << scripts.size()
                      << " answer(s) queued for a modal window never used: the window did not open";
    if (!fileAnswers.empty())
        ADD_FAILURE() << fileAnswers.size()
                      << " answer(s) queued for a file dialog never used: the dialog did not open";
}

void TestHost::runModal(Form& form) {
    modalsOpened.push_back(form.name());
    std::function<void(Form&)> script;
    if (!scripts.empty()) {
        // The script leaves the queue before it runs, so a modal window opened from inside it
        // takes the next one.
        script = std::move(scripts.front());
        scripts.pop_front();
    } else {
        script = defaultModal;
    }
    if (!script) {
        ADD_FAILURE() << "unexpected modal window " << form.name();
        form.close();
        return;
    }
    script(form);
    if (form.isModal()) {
        ADD_FAILURE() << "modal window " << form.name() << " left open by its script";
        form.close();
    }
}

void TestHost::messageBox(const std::u16string& text, const std::u16string& caption,
                          MessageIcon icon) {
    messages.push_back({text, caption, icon, {}});
}

std::optional<std::u16string> TestHost::chooseFileToOpen(const FileChoice& choice) {
    fileDialogs.push_back(choice);
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog " << toUtf8(choice.caption);
        return std::nullopt;
    }
    auto answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    return answer;
}

} // namespace kliche::ui
