// The links' widgets in-process: they follow their models, carry the hints, and a click on
// a LED or its label opens its connection dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

#include "LedWidget.h"
#include "LinkControls.h"
#include "LinkOptions.h"
#include "support/FindWidget.h"
#include "support/WindowTest.h"

namespace {

// Fixture that builds the link controls and the link options over form->links and shows them as
// top-level windows; widget(in, name) searches within the panel it is given.
class LinkWidgets : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        startWindow();
        controls = std::make_unique<LinkControls>(form->links);
        options = std::make_unique<LinkOptions>(form->links);
        controls->show();
        options->show();
    }

    void TearDown() override
    {
        // Both panels go before the base fixture tears down, since they were built over
        // form->links.
        controls.reset();
        options.reset();
        WindowTest::TearDown();
    }

    template <typename W> W *widget(QWidget *in, const QString &name) const
    {
        return testsupport::FindWidget<W>(in, name);
    }

    std::unique_ptr<LinkControls> controls;
    std::unique_ptr<LinkOptions> options;
};

TEST_F(LinkWidgets, OptionsFollowTheirModelsWithTheirHints)
{
    auto *synchro = widget<QCheckBox>(options.get(), "cbSynchro");
    ASSERT_NE(synchro, nullptr);
    EXPECT_EQ(synchro->text(), "Resynchro auto");
    EXPECT_TRUE(synchro->isChecked());
    EXPECT_EQ(widget<QCheckBox>(options.get(), "cbLogDev")->toolTip(), "trames détaillées + compteur");
    EXPECT_EQ(widget<QCheckBox>(options.get(), "cbLogDev2")->toolTip(), "trames partielles");
    // These three options start unchecked, while "Resynchro auto" starts checked.
    for (const char *name : {"cbLogChrono", "cbAutoAdj", "cbPing"})
        EXPECT_FALSE(widget<QCheckBox>(options.get(), name)->isChecked()) << name;

    // The communication timeout starts at 1250 ms within 100 to 10000, and the UDP timeout steps
    // by 2.
    auto *timeout = widget<QSpinBox>(options.get(), "jvComTimeOut");
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(timeout->value(), 1250);
    EXPECT_EQ(timeout->minimum(), 100);
    EXPECT_EQ(timeout->maximum(), 10000);
    EXPECT_EQ(timeout->toolTip(), "timeout com° (ms)");
    EXPECT_EQ(widget<QSpinBox>(options.get(), "jvUDPTimeOut")->singleStep(), 2);
    EXPECT_EQ(widget<QSpinBox>(options.get(), "eWait1")->toolTip(),
              "Délai apres le FD pour les envois en COM");

    // AutoAdjust writes the pauses: the spin boxes show them.
    form->links.eWait2.setValue(3);
    EXPECT_EQ(widget<QSpinBox>(options.get(), "eWait2")->value(), 3);
    // And the user's value reaches the model.
    widget<QSpinBox>(options.get(), "eWait3")->setValue(27);
    EXPECT_EQ(form->links.eWait3.value(), 27);
    // Clicking "Resynchro auto" runs its handler (a pending resynchronisation is cancelled).
    form->links.StartResynchronisation();
    QTest::mouseClick(synchro, Qt::LeftButton, {}, QPoint(5, synchro->height() / 2));
    EXPECT_FALSE(form->links.cbSynchro.checked());
    EXPECT_FALSE(dm->TimerReSynch.enabled());
}

TEST_F(LinkWidgets, LedsShowTheLinkAndOpenTheConnectionDialogs)
{
    auto *ledIp = widget<LedWidget>(controls.get(), "JvLED4");
    auto *ledCom = widget<LedWidget>(controls.get(), "JvLED5");
    ASSERT_NE(ledIp, nullptr);
    ASSERT_NE(ledCom, nullptr);
    EXPECT_FALSE(ledIp->isLit());
    // Active state and hint set on the IP LED model light the widget and become its tooltip.
    form->links.ipLed.setActive(true);
    form->links.ipLed.setHint("Socket on 127.0.0.2 connected");
    EXPECT_TRUE(ledIp->isLit());
    EXPECT_EQ(ledIp->toolTip(), "Socket on 127.0.0.2 connected");

    // Cancel is queued before each click, so the connection dialog it opens closes without
    // connecting.
    dialogs.answerCancel();
    QTest::mouseClick(ledIp, Qt::LeftButton);
    // Clicking the IP LED opens one InputQuery asking for the reader's IP.
    ASSERT_EQ(dialogs.count(ui::DialogCall::Type::InputQuery), 1);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::InputQuery)->text, "Ip lecteur:");

    dialogs.answerCancel();
    auto *label = widget<QLabel>(controls.get(), "lLectCOM");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Lect. COM");
    // Clicking the COM label opens a second InputQuery, for the COM port; since it was cancelled,
    // the COM LED stays unlit.
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(dialogs.count(ui::DialogCall::Type::InputQuery), 2);
    EXPECT_EQ(dialogs.last(ui::DialogCall::Type::InputQuery)->text, "com lecteur:");
    EXPECT_FALSE(ledCom->isLit());
}

TEST_F(LinkWidgets, ReaderFieldsButtonsAndResponseTime)
{
    auto *address = widget<QLineEdit>(controls.get(), "eAddrIpLect");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), "192.168.111.111");
    EXPECT_EQ(address->toolTip(), "Adresse du lecteur (connexion)");
    // The typed digit is appended to the number already in the field, so the model then reads
    // "19".
    QTest::keyClicks(widget<QLineEdit>(controls.get(), "eNumLect"), "9");
    EXPECT_EQ(form->links.eNumLect.text(), "19");
    EXPECT_EQ(widget<QPushButton>(controls.get(), "btn2")->toolTip(), "Connexion à l'antenne 129");
    EXPECT_EQ(widget<QPushButton>(controls.get(), "bRefreshUSB")->text(), "RefreshUSB");
    // A caption set on the model shows at once in the label.
    form->links.lChrono.setCaption("12 ms");
    EXPECT_EQ(widget<QLabel>(controls.get(), "lChrono")->text(), "12 ms");
    // The picture of the widgets is not empty.
    EXPECT_FALSE(controls->grab().toImage().isNull());
    EXPECT_FALSE(options->grab().toImage().isNull());
}

} // namespace
