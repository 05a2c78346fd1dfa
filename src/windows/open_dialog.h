#pragma once
// How every dialog of the calculator is opened: the count dialogs and the error dialog
// alike. Each opening is a new instance in its design state, owned by the application
// and made the session's current one, given the dialog colour and shown modally; the
// caller resumes once it has closed. Nothing refers to an earlier instance again.

#include "widgets/application.h"
#include "windows/session.h"

#include <functional>

namespace kliche {

// The colour every opening gives a dialog.
inline constexpr ui::Color kDialogColor = 8160655;

// `prepare` runs after the colour is set and before the dialog is shown.
template <class Dialog>
void openDialog(Session& session, Dialog*& current,
                const std::function<void(Dialog&)>& prepare = {}) {
    auto& dialog = session.app.createForm<Dialog>(session);
    current = &dialog;
    dialog.setColor(kDialogColor);
    if (prepare) prepare(dialog);
    dialog.showModal();
}

} // namespace kliche
