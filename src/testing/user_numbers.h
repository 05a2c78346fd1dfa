#pragma once
// The decimal separator that the programs a test starts take for the user's, while the
// object lives. A POSIX program takes it from its locale, which the test names in the
// child's environment (LC_ALL), so nothing is set here. A Windows program takes it from the
// user's regional settings, which Wine and Windows keep for the user, not for one process:
// they are set here, and given back as they were when the object goes.

namespace kliche::testfiles {

class UserDecimalSeparator {
public:
    explicit UserDecimalSeparator(char16_t separator);
    ~UserDecimalSeparator();
    UserDecimalSeparator(const UserDecimalSeparator&) = delete;
    UserDecimalSeparator& operator=(const UserDecimalSeparator&) = delete;

private:
    char16_t previous_ = 0; // 0: nothing was set
};

} // namespace kliche::testfiles
