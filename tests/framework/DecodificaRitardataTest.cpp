#include <QLineEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "framework/DecodificaRitardata.h"
#include "support/ScriptedDialogs.h"

namespace {

TEST(DecodificaRitardataTest, DecodesOnceAfterTheLastChangeOrAtOnceWhenCompleted)
{
    QLineEdit edit;
    QStringList decoded;
    DecodificaRitardata decoder(&edit, 50, [&] { decoded << edit.text(); });
    QTest::keyClicks(&edit, "ABC");
    EXPECT_TRUE(decoded.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !decoded.isEmpty(); }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(decoded, QStringList {"ABC"});

    // A save reads the description before the tick: it is decoded then, once.
    QTest::keyClicks(&edit, "D");
    decoder.Completa();
    decoder.Completa();
    QTest::qWait(100);
    EXPECT_EQ(decoded, QStringList({"ABC", "ABCD"}));

    // A failing decoding is shown, never thrown out of the timer.
    ScriptedDialogs dialogs;
    DecodificaRitardata failing(&edit, 10, [] { throw std::runtime_error("codice illeggibile"); });
    dialogs.ExpectMessage("codice illeggibile", MessageKind::Error);
    edit.setText("X");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.Shown().isEmpty(); }, 30000));
}

} // namespace
