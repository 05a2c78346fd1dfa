#pragma once
// A host for driving windows in tests: modal windows run a script that the test
// queued (the "user" answering the dialog), message boxes are recorded and
// dismissed. A modal window that opens with no script queued, or that a script
// leaves open, fails the test instead of hanging it; so does an answer queued for a
// modal window or a file dialog that never opened, when the host goes at the end of
// the test.

#include "widgets/application.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kliche::ui {

class TestHost : public Host {
public:
    // Fails the test for every queued answer left unused: the dialog it was for did not open.
    ~TestHost() override;

    struct Message {
        std::u16string text;
        std::u16string caption;
        MessageIcon icon;
        std::u16string offered; // the button besides OK, if any
    };

    void runModal(Form& form) override;
    void messageBox(const std::u16string& text, const std::u16string& caption,
                    MessageIcon icon) override;
    // Records the message with its button; chooses it when `chooseOffered` says so.
    bool messageBoxOffering(const std::u16string& text, const std::u16string& caption,
                            MessageIcon icon, const std::u16string& action) override {
        messages.push_back({text, caption, icon, action});
        return chooseOffered;
    }
    std::u16string clipboardText() override { return clipboard; }
    void setClipboardText(const std::u16string& text) override { clipboard = text; }
    // Records the dialog and gives the next queued answer; a dialog with no answer
    // queued fails the test.
    std::optional<std::u16string> chooseFileToOpen(const FileChoice& choice) override;

    // Queues what the user does in the next modal window.
    void expectModal(std::function<void(Form&)> script) { scripts.push_back(std::move(script)); }

    std::vector<Message> messages;
    std::vector<std::string> modalsOpened; // form names, in opening order
    std::deque<std::function<void(Form&)>> scripts;
    // Used when no script is queued; empty means an unexpected modal fails the test.
    std::function<void(Form&)> defaultModal;
    std::u16string clipboard;
    bool chooseOffered = false;
    // The file dialogs opened, and what the user picks in the next ones (nothing: cancel).
    std::vector<FileChoice> fileDialogs;
    std::deque<std::optional<std::u16string>> fileAnswers;
};

} // namespace kliche::ui
