#pragma once
// What a key pressed in a window means to the widget layer. Pure: the view turns
// the answer into one call on the form, and tests check the mapping without a window.

#include "widgets/form.h"

#include <QString>

class QKeyEvent;

namespace kliche::qtview {

struct LayerKey {
    enum class Kind {
        None, // nothing reaches the layer (an Alt menu key, a key release's twin)
        Key,  // a key without a character: Form::userKey(key, shift)
        Char, // one character, control characters included: Form::userChar(ch)
        Text, // the key's printable text, unit by unit: Form::userChar for each
    };
    Kind kind = Kind::None;
    ui::Key key = ui::Key::Tab;
    bool shift = false;
    char16_t ch = 0;
    QString text;

    bool operator==(const LayerKey&) const = default;
};

LayerKey layerKey(const QKeyEvent& event);

// The printable units of typed text: control characters come only as keys.
QString printableText(const QString& text);

} // namespace kliche::qtview
