// A POSIX build never runs under Wine.

#include "testing/wine.h"

namespace kliche::testfiles {

bool underWine() {
    return false;
}

} // namespace kliche::testfiles
