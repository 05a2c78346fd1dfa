#pragma once
// The order window started from the sample workbook on real Qt widgets, for tests
// that drive it with real (simulated) input and look at what it draws.

#include "prices/price_loader.h"
#include "qtview/qt_host.h"
#include "qtview/tests/qt_test_support.h"
#include "windows/order_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include <filesystem>

namespace kliche {

class WindowGuiTest : public ::testing::Test {
protected:
    qtview::QtHost host;
    ui::Application app{u"Kliche", host};
    qtview::ModalWatchdog watchdog;
    Session session{app};
    TForm1* f = nullptr;
    qtview::FormView* view = nullptr;

    void SetUp() override {
        session.decimalSeparator = u',';
        session.priceLoader = [this](PriceList& prices,
                                     const std::function<void()>& sizeTextsRead) {
            loadPrices(std::filesystem::path(KLICHE_SAMPLE_DIR), prices, session.decimalSeparator,
                       sizeTextsRead);
        };
        f = &startUp(session);
        view = host.viewOf(*f);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }

    QWidget* widget(const char* name) const { return view->widgetFor(std::string(name)); }
    void click(const char* name) { qtview::clickWidget(widget(name)); }
    Qt::CheckState shown(const char* name) const {
        return static_cast<QCheckBox*>(widget(name))->checkState();
    }
    // An option box by its name: click(kMagnesium).
    QWidget* widget(int box) const { return view->widgetFor(f->optionBox(box).name()); }
    void click(int box) { qtview::clickWidget(widget(box)); }
    Qt::CheckState shown(int box) const {
        return static_cast<QCheckBox*>(widget(box))->checkState();
    }
};

} // namespace kliche
