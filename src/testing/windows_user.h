#pragma once
// What a case needs of the Windows user it runs as. On Windows every program reads its
// number settings and language from the user's regional settings (under Wine from its
// prefix, once for each process), whatever LC_ALL or LANG a test sets for a program it
// starts, and the Documents folder from the user's shell-folder keys; on other systems a
// test sets both for itself (locale variables, HOME). scripts/windows.sh runs the cases
// that need a Russian user, or change the user's settings, in a serial pass of their own,
// in a prefix of its own whose user is Russian; elsewhere they skip themselves with why.

#include <filesystem>
#include <string>

namespace kliche::testfiles {

// Whether the programs a test starts take their decimal and group separators from the
// user's regional settings (Windows) rather than from the locale the test gives them.
bool separatorsAreTheUsers();

// Empty when the user is a Russian one, as the cases that read and write Russian numbers
// need: language Russian, decimal symbol ",", digit grouping symbol U+202F (the narrow
// no-break space); otherwise what the user has instead, for the skip. Always empty on
// other systems.
std::string notARussianUser();

// Whether no other program runs in the Wine prefix beside this one (the serial pass of
// scripts/windows.sh, which sets KLICHE_WINE_SERIAL_PASS): only there may a case change the
// Windows user's settings for itself, as every program of the prefix sees them.
bool aloneInWinePrefix();

// The Windows user's Documents folder pointed at `folder` while this lives (the keys
// "Personal" of User Shell Folders and Shell Folders), and put back as it was after. Does
// nothing on other systems, where the tests name the folder through HOME.
class UserDocumentsFolder {
public:
    explicit UserDocumentsFolder(const std::filesystem::path& folder);
    ~UserDocumentsFolder();
    UserDocumentsFolder(const UserDocumentsFolder&) = delete;
    UserDocumentsFolder& operator=(const UserDocumentsFolder&) = delete;

private:
    struct Saved {
        bool present = false;
        unsigned long type = 0;
        std::wstring value;
    };
    Saved userShellFolders_, shellFolders_;
};

} // namespace kliche::testfiles
