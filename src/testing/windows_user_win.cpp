// The Windows user's regional settings, asked of the system as the program asks them
// (convert/user_locale_win.cpp), and the shell-folder keys that SHGetKnownFolderPath, and
// so Qt's QStandardPaths, reads the Documents folder from on every call.

#include "testing/windows_user.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

namespace kliche::testfiles {

namespace {

// Returns an empty string when the query fails, which includes a setting longer than 15
// characters, since the buffer also needs room for the terminator.
std::wstring localeSetting(LCTYPE item) {
    wchar_t setting[16]{};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, setting, 16) < 1) return {};
    return setting;
}

// A setting as the skip shows it, in quotes: printable ASCII as it is, any other
// character as its code point, which every console reads.
std::string shown(const std::wstring& text) {
    std::string out = "\"";
    for (const wchar_t c : text) {
        // The narrow no-break space, for example, comes out as the six characters U+202F, so the
        // skip message tells it from an ordinary space.
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        char point[16];
        std::snprintf(point, sizeof point, "U+%04X", static_cast<unsigned>(c));
        out += point;
    }
    return out + "\"";
}

constexpr const wchar_t* kUserShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const wchar_t* kShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const wchar_t* kDocuments = L"Personal";

// Opens the key, creating it when it is absent. On failure it records a test failure and returns
// null, so callers must check; a key that is returned is theirs to close.
HKEY openKey(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "the registry key HKCU\\" << shown(name) << " does not open";
        return nullptr;
    }
    return key;
}

void setString(const wchar_t* keyName, DWORD type, const std::wstring& value) {
    const HKEY key = openKey(keyName);
    if (!key) return;
    // The registry wants the size in bytes with the terminator counted: 10 characters of two bytes
    // each give 22.
    const LONG set =
        RegSetValueExW(key, kDocuments, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(set, ERROR_SUCCESS) << "the Documents folder's key is not written";
    RegCloseKey(key);
}

} // namespace

bool separatorsAreTheUsers() {
    return true;
}

std::string notARussianUser() {
    const std::wstring language = localeSetting(LOCALE_SISO639LANGNAME);
    const std::wstring decimal = localeSetting(LOCALE_SDECIMAL);
    const std::wstring group = localeSetting(LOCALE_STHOUSAND);
    // All three settings must match. A failed query yields an empty string, so it counts as a
    // mismatch and is shown as "" in the message.
    if (language == L"ru" && decimal == L"," && group == L"\u202F") return {};
    return "the Windows user's regional settings are not a Russian user's (language " +
           shown(language) + ", decimal symbol " + shown(decimal) + ", digit grouping symbol " +
           shown(group) +
           "): under Wine the case runs in the Russian user's serial pass of "
           "scripts/windows.sh";
}

bool aloneInWinePrefix() {
    const char* serial = std::getenv("KLICHE_WINE_SERIAL_PASS");
    // Only the exact value "1" counts; an unset variable or any other text means other programs
    // may be running.
    return serial != nullptr && std::strcmp(serial, "1") == 0;
}

UserDocumentsFolder::UserDocumentsFolder(const std::filesystem::path& folder) {
    // Both old values are saved before either is changed. A key that does not open ends the
    // constructor with nothing written.
    for (auto [keyName, saved] : {std::pair{kUserShellFolders, &userShellFolders_},
                                  std::pair{kShellFolders, &shellFolders_}}) {
        const HKEY key = openKey(keyName);
        if (!key) return;
        DWORD type = 0, size = 0;
        // The first query asks only for the size in bytes, the second fetches the data. A missing
        // value fails the first one, leaving `present` false for the destructor to act on.
        if (RegQueryValueExW(key, kDocuments, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            // Stored strings need not end in a null, so one more character is reserved. 10 bytes
            // give 5 + 1 = 6 characters, the last of them zero whatever was stored.
            std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
            size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
            if (RegQueryValueExW(key, kDocuments, nullptr, &type,
                                 reinterpret_cast<BYTE*>(value.data()), &size) == ERROR_SUCCESS) {
                // Cuts the text at its first null, as setString() adds a terminator of its own
                // when the value is written back.
                value.resize(std::wcslen(value.c_str()));
                *saved = {true, type, value};
            }
        }
        RegCloseKey(key);
    }
    // The two keys get different types: the first an expandable string, the second a plain one.
    // The destructor writes back whichever type was saved, not these.
    setString(kUserShellFolders, REG_EXPAND_SZ, folder.wstring());
    setString(kShellFolders, REG_SZ, folder.wstring());
}

UserDocumentsFolder::~UserDocumentsFolder() {
    for (auto [keyName, saved] : {std::pair{kUserShellFolders, &userShellFolders_},
                                  std::pair{kShellFolders, &shellFolders_}}) {
        // A value that was there returns with its old type and text. One that was absent is
        // deleted, because an empty string in its place would still be a value that readers find.
        if (saved->present) {
            setString(keyName, saved->type, saved->value);
        } else if (const HKEY key = openKey(keyName)) {
            RegDeleteValueW(key, kDocuments);
            RegCloseKey(key);
        }
    }
}

} // namespace kliche::testfiles
