#include "widgets/application.h"

#include "convert/convert.h"

namespace kliche::ui {

Application::Application(std::u16string title, Host& host)
    : title_(std::move(title)), host_(&host) {}

Application::~Application() = default;

std::u16string Application::titleFromProgramPath(std::string_view path) {
    const auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::u16string title = fromUtf8(name);
    if (!title.empty()) {
        char16_t& c = title[0];
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        else if (c >= u'а' && c <= u'я')
            c = static_cast<char16_t>(c - u'а' + u'А');
        else if (c == u'ё')
            c = u'Ё';
    }
    for (std::size_t i = 1; i < title.size(); ++i) {
        char16_t& c = title[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        else if (c >= u'А' && c <= u'Я')
            c = static_cast<char16_t>(c - u'А' + u'а');
        else if (c == u'Ё')
            c = u'ё';
    }
    return title;
}

std::u16string Application::reportText(std::u16string text) {
    if (!text.empty() && text.back() > u'.') text.push_back(u'.');
    return text;
}

void Application::showException(const std::exception& error) {
    const std::u16string text = reportText(fromUtf8(error.what()));
    const auto* offering = dynamic_cast<const OfferingError*>(&error);
    if (!offering) {
        host_->messageBox(text, title_, MessageIcon::Error);
        return;
    }
    if (host_->messageBoxOffering(text, title_, MessageIcon::Error, offering->action) &&
        offering->act)
        dispatch(offering->act);
}

void Application::showMessage(const std::u16string& text) {
    host_->messageBox(text, title_, MessageIcon::None);
}

} // namespace kliche::ui
