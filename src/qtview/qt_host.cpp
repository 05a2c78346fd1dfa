#include "qtview/qt_host.h"

#include "qtview/qt_convert.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace kliche::qtview {

QtHost::QtHost() = default;

QtHost::~QtHost() = default;

FormView* QtHost::viewOf(const ui::Form& form) const {
    const auto it = views_.find(&form);
    return it == views_.end() ? nullptr : it->second;
}

void QtHost::runModal(ui::Form& form) {
    // The window to give the keyboard back to when the dialog closes; without a
    // window manager nothing else would reactivate it.
    QPointer<QWidget> previous = QApplication::activeWindow();
    auto view = std::make_unique<FormView>(form, this);
    views_[&form] = view.get();
    // The dialog belongs to the window it was opened over (the main window when the
    // keyboard was elsewhere): kept above it, and not listed on a task bar of its own.
    QWidget* over = previous ? previous->window() : nullptr;
    if (!over)
        if (const ui::Form* main = form.application().mainForm(); main && main != &form)
            over = viewOf(*main);
    if (over && over != view.get()) {
        view->winId();
        over->winId();
        if (view->windowHandle() && over->windowHandle())
            view->windowHandle()->setTransientParent(over->windowHandle());
    }
    view->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    view->afterFormChange = [&form, &loop] {
        if (!form.isModal()) loop.quit();
    };
    view->showForm();
    if (form.isModal()) loop.exec(QEventLoop::DialogExec);
    view->afterFormChange = nullptr;
    view->hide();
    views_.erase(&form);
    if (previous && previous->isVisible()) previous->activateWindow();
}

QWidget* QtHost::shownWindow() const {
    for (const auto& [form, view] : ownedViews_)
        if (view && view->isVisible()) return view.get();
    return nullptr;
}

namespace {

// A message with no window of ours under it: a failure reported while the program starts,
// before the main window is shown. It is then the program's only window, and the program
// waits on it; so that it cannot wait unseen (behind another program's window, which the
// system may keep in front of a starting program), it stays above the other windows and
// asks for the keyboard once it is up. The toolkit centres it in the available area of
// the screen.
void standAlone(QMessageBox& box) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
}

// Runs a message box over the modal window or the active one, else over `mainWindow` (the
// main window, when another program holds the keyboard); true when the button captioned
// `action` was chosen.
bool runMessageBox(const std::u16string& text, const std::u16string& caption, ui::MessageIcon icon,
                   const std::u16string* action, QWidget* mainWindow) {
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    if (!parent) parent = mainWindow;
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    if (icon == ui::MessageIcon::Error) shown = QMessageBox::Critical;
    if (icon == ui::MessageIcon::Information) shown = QMessageBox::Information;
    QMessageBox box(shown, toQString(caption), toQString(text), QMessageBox::Ok, parent);
    QPushButton* offered =
        action ? box.addButton(toQString(*action), QMessageBox::ActionRole) : nullptr;
    if (!parent) standAlone(box);
    box.exec();
    return offered && box.clickedButton() == offered;
}

} // namespace

void QtHost::messageBox(const std::u16string& text, const std::u16string& caption,
                        ui::MessageIcon icon) {
    runMessageBox(text, caption, icon, nullptr, shownWindow());
}

bool QtHost::messageBoxOffering(const std::u16string& text, const std::u16string& caption,
                                ui::MessageIcon icon, const std::u16string& action) {
    return runMessageBox(text, caption, icon, &action, shownWindow());
}

void QtHost::formShown(ui::Form& form) {
    auto& owned = ownedViews_[&form];
    if (!owned) {
        owned = std::make_unique<FormView>(form, this);
        views_[&form] = owned.get();
    }
    owned->showForm();
}

ui::FrameMetrics QtHost::frameMetrics() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
    // The title bar we paint ourselves: the classic desktop's metrics at 96 dpi,
    // scaled with the screen; a border line stays one pixel.
    const auto scaled = [dpi](int pixels) { return (pixels * dpi + 48) / 96; };
    ui::FrameMetrics m;
    m.captionHeight = scaled(22);
    m.menuHeight = scaled(20);
    m.borderWidth = 1;
    m.dpi = dpi;
    return m;
}

std::u16string QtHost::clipboardText() {
    return QGuiApplication::clipboard()->text().toStdU16String();
}

void QtHost::setClipboardText(const std::u16string& text) {
    QGuiApplication::clipboard()->setText(toQString(text));
}

std::optional<std::u16string> QtHost::chooseFileToOpen(const ui::FileChoice& choice) {
    QStringList patterns;
    for (const std::u16string& p : choice.patterns)
        patterns << toQString(p);
    QString filter =
        toQString(choice.filterName) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    if (!choice.allFilesName.empty())
        filter += QStringLiteral(";;") + toQString(choice.allFilesName) + QStringLiteral(" (*)");
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    const QString chosen = QFileDialog::getOpenFileName(parent, toQString(choice.caption),
                                                        toQString(choice.folder), filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdU16String();
}

} // namespace kliche::qtview
