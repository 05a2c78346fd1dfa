#pragma once
// The application object: its title, the windows it owns, the default error report
// and the simple message box. Whatever actually puts a window on screen (the Qt
// view, or a test) plugs in as the Host.

#include "widgets/form.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kliche::ui {

enum class MessageIcon { None, Error, Information };

// What a file dialog for opening one file offers.
struct FileChoice {
    std::u16string caption;               // the dialog's title
    std::u16string folder;                // where it opens
    std::u16string filterName;            // "Книги цен"
    std::vector<std::u16string> patterns; // "*.xlsx", "*.ods", ...
    // A second filter that shows every file ("Все файлы"); empty: none.
    std::u16string allFilesName;
};

// What the window system tells about its frames, in pixels.
struct FrameMetrics {
    int captionHeight = 22; // height of a title bar
    int menuHeight = 20;    // height of a one-line menu bar
    int borderWidth = 1;    // width of a window border line
    int dpi = 96;           // pixels per inch of the screen
};

class Host {
public:
    virtual ~Host() = default;
    // Shows the form and returns once form.close() has been called.
    virtual void runModal(Form& form) = 0;
    // A message box with one OK button; returns when it is dismissed.
    virtual void messageBox(const std::u16string& text, const std::u16string& caption,
                            MessageIcon icon) = 0;
    // A message box with OK and one more button, captioned `action`; true when that
    // button was chosen. A host without one shows the plain box.
    virtual bool messageBoxOffering(const std::u16string& text, const std::u16string& caption,
                                    MessageIcon icon, const std::u16string& /*action*/) {
        messageBox(text, caption, icon);
        return false;
    }
    // A form was shown without a modal loop (the main window).
    virtual void formShown(Form&) {}
    virtual FrameMetrics frameMetrics() { return {}; }
    virtual std::u16string clipboardText() { return {}; }
    virtual void setClipboardText(const std::u16string&) {}
    // A file dialog for opening one file: the path chosen, or nothing when it was cancelled.
    virtual std::optional<std::u16string> chooseFileToOpen(const FileChoice&) { return {}; }
};

// A failure whose report offers one thing to do about it besides OK: the report shows
// a button captioned `action` ("Открыть книгу цен…"), and choosing it runs `act`.
class OfferingError : public std::runtime_error {
public:
    OfferingError(const std::string& what, std::u16string action, std::function<void()> act)
        : std::runtime_error(what), action(std::move(action)), act(std::move(act)) {}
    std::u16string action;
    std::function<void()> act;
};

class Application {
public:
    Application(std::u16string title, Host& host);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // "kliche" and "/usr/bin/kliche.bin" both give "Kliche": the file name up to its
    // first full stop, the first letter in upper case and the rest in lower case.
    static std::u16string titleFromProgramPath(std::string_view path);

    const std::u16string& title() const { return title_; }
    Host& host() const { return *host_; }
    void setHost(Host& host) { host_ = &host; }

    // Creates a window owned by the application; it lives until the application ends.
    template <class T, class... Args> T& createForm(Args&&... args) {
        auto form = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& ref = *form;
        forms_.push_back(std::move(form));
        return ref;
    }
    int formCount() const { return static_cast<int>(forms_.size()); }
    // The first window created is the main window.
    Form* mainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // The default error report: the failure's text (with a full stop added when its
    // last character sorts above "."), the title as caption, an error icon, one OK; an
    // OfferingError adds its button, and what it offers runs as user input would.
    void showException(const std::exception& error);
    static std::u16string reportText(std::u16string text);
    // The simple message box: the text, the title as caption, one OK.
    void showMessage(const std::u16string& text);

    // Runs one piece of user input the way the message loop does: a failure that
    // escapes a handler is reported and the loop goes on.
    template <class F> void dispatch(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            showException(e);
        }
    }

private:
    std::u16string title_;
    Host* host_;
    std::vector<std::unique_ptr<Form>> forms_;
};

} // namespace kliche::ui
