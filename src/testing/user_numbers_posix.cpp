// On the POSIX systems a child's decimal separator comes from its locale (LC_ALL), which
// the test sets in the child's environment: nothing to set for the user.

#include "testing/user_numbers.h"

namespace kliche::testfiles {

UserDecimalSeparator::UserDecimalSeparator(char16_t) {}

UserDecimalSeparator::~UserDecimalSeparator() = default;

} // namespace kliche::testfiles
