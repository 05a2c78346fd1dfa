/*
 * Maps one Qt key press to at most one LayerKey. layerKey tests the key code first, then Ctrl and
 * Alt, and only a press that passes both reads the event's text, which printableText strips of
 * control characters. That order matters: Qt gives Tab, Enter and Escape a text of their own,
 * which must not arrive as typing.
 */
#include "qtview/layer_key.h"

#include <QKeyEvent>

namespace kliche::qtview {

namespace {

LayerKey key(ui::Key k, bool shift = false) {
    LayerKey out;
    out.kind = LayerKey::Kind::Key;
    out.key = k;
    out.shift = shift;
    return out;
}

LayerKey character(char16_t ch) {
    LayerKey out;
    out.kind = LayerKey::Kind::Char;
    out.ch = ch;
    return out;
}

} // namespace

LayerKey layerKey(const QKeyEvent& ke) {
    const Qt::KeyboardModifiers mods = ke.modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    switch (ke.key()) {
    case Qt::Key_Tab:
        // Shift goes into the choice of key here, so the shift flag stays false for BackTab
        // whichever code Qt reports.
        return key(shift ? ui::Key::BackTab : ui::Key::Tab);
    case Qt::Key_Backtab:
        return key(ui::Key::BackTab);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return key(ui::Key::Enter);
    case Qt::Key_Escape:
        return key(ui::Key::Escape);
    case Qt::Key_Delete:
        return key(ui::Key::Delete, shift);
    case Qt::Key_Insert:
        return key(ui::Key::Insert, shift);
    case Qt::Key_Left:
        return key(ui::Key::Left, shift);
    case Qt::Key_Right:
        return key(ui::Key::Right, shift);
    case Qt::Key_Home:
        return key(ui::Key::Home, shift);
    case Qt::Key_End:
        return key(ui::Key::End, shift);
    case Qt::Key_Backspace:
        // Sent as a character, not a Key, so that the field's key handler sees it like typing.
        return character(8);
    default:
        break;
    }
    if (ctrl && !alt) {
        // Ctrl with a letter types its control character (Ctrl+V 0x16, Ctrl+C 0x03,
        // Ctrl+X 0x18, Ctrl+A 0x01); the field's key handler sees it first.
        if (ke.key() >= Qt::Key_A && ke.key() <= Qt::Key_Z)
            return character(static_cast<char16_t>(ke.key() - Qt::Key_A + 1));
        // Ctrl+5 ends here even though Qt may supply the text "5".
        return {};
    }
    if (alt) return {}; // Alt with a key is a menu key and types nothing
    LayerKey out;
    out.text = printableText(ke.text());
    // Text made up of control characters alone, such as 0x7F, filters down to empty and leaves the
    // kind None.
    if (!out.text.isEmpty()) out.kind = LayerKey::Kind::Text;
    return out;
}

QString printableText(const QString& text) {
    QString out;
    for (const QChar ch : text)
        if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F) out += ch;
    return out;
}

} // namespace kliche::qtview
