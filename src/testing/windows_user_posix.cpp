// Other systems: a test gives each program it starts its locale, and the Documents folder
// follows HOME.

#include "testing/windows_user.h"

namespace kliche::testfiles {

bool separatorsAreTheUsers() {
    return false;
}

std::string notARussianUser() {
    return {};
}

bool aloneInWinePrefix() {
    return false;
}

UserDocumentsFolder::UserDocumentsFolder(const std::filesystem::path&) {}

UserDocumentsFolder::~UserDocumentsFolder() = default;

} // namespace kliche::testfiles
